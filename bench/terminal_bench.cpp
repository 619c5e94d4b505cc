// The terminal back end's costs on a real pty: the share of a core used
// while the program waits for a key, and the bytes and write() calls that
// one changed cell and a full-screen change cost; then the writer and the
// key parser alone.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/status_indicators.h"
#include "platform/machine.h"
#include "platform/terminal/key_parser.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_backend.h"

namespace {

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reads the terminal's side of the pty so the program's writes never block,
// and types one key when asked.
class TerminalSide {
 public:
  explicit TerminalSide(int master) : master_(master), thread_([this] { Run(); }) {}
  ~TerminalSide() {
    stop_ = true;
    thread_.join();
  }
  void TypeAfter(std::chrono::milliseconds delay, char key) {
    key_at_ = std::chrono::steady_clock::now() + delay;
    key_ = key;
    armed_ = true;
  }

 private:
  void Run() {
    char buffer[8192];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
        if (read(master_, buffer, sizeof buffer) <= 0) return;
      }
      if (armed_ && std::chrono::steady_clock::now() >= key_at_) {
        armed_ = false;
        [[maybe_unused]] ssize_t n = write(master_, &key_, 1);
      }
    }
  }
  int master_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> armed_{false};
  std::chrono::steady_clock::time_point key_at_;
  char key_ = 0;
  std::thread thread_;
};

}  // namespace

int main() {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return 1;
  }
  if (std::getenv("TERM") == nullptr) setenv("TERM", "xterm-256color", 1);
  TerminalSide side(master);
  platform::TerminalBackend terminal(slave, slave);
  std::string error;
  if (!terminal.Start(error)) {
    std::fprintf(stderr, "terminal_bench: %s\n", error.c_str());
    return 1;
  }
  std::string report;
  {
    platform::Machine m(terminal);
    m.console.ClearScreen();
    m.Present();

    // (a) WaitKey, as the field editor waits: 2 s until the key comes.
    side.TypeAfter(std::chrono::milliseconds(2000), 'x');
    auto wall_start = std::chrono::steady_clock::now();
    double cpu_start = ThreadCpuSeconds();
    std::string key;
    tarvik::WaitKey(m, key);
    double cpu = ThreadCpuSeconds() - cpu_start;
    double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();

    // (b) one changed character in the colours last drawn (typing in a
    // field), and one cell in colours other than the last drawn.
    const platform::TerminalStatistics& stats = terminal.statistics();
    m.video.Write(12 * 80 + 30, static_cast<uint16_t>(0x0700 | 'W'));
    m.Present();
    uint64_t bytes0 = stats.bytes_written, writes0 = stats.write_calls;
    m.video.Write(12 * 80 + 40, static_cast<uint16_t>(0x0700 | 'X'));
    m.Present();
    uint64_t one_bytes = stats.bytes_written - bytes0, one_writes = stats.write_calls - writes0;
    bytes0 = stats.bytes_written;
    m.video.Write(3 * 80 + 10, static_cast<uint16_t>(0x6E00 | 0xB0));
    m.Present();
    uint64_t colour_bytes = stats.bytes_written - bytes0;

    // (c) a full-screen change.
    bytes0 = stats.bytes_written;
    writes0 = stats.write_calls;
    for (int i = 0; i < platform::kCells; ++i) {
      m.video.Write(i, static_cast<uint16_t>(0x1E00 | (0x21 + i % 90)));
    }
    m.Present();
    uint64_t full_bytes = stats.bytes_written - bytes0, full_writes = stats.write_calls - writes0;

    char line[512];
    std::snprintf(line, sizeof line,
                  "terminal_bench (TERM=%s)\n"
                  "  waiting for a key: %.3f s CPU in %.3f s = %.2f%% of a core (goal < 1%%), "
                  "key '%s'\n"
                  "  one changed cell: %llu bytes in %llu write() (goal < 32 bytes); "
                  "in other colours (both changed): %llu bytes\n"
                  "  full-screen change: %llu bytes in %llu write() (goal 1 write)\n",
                  std::getenv("TERM"), cpu, wall, 100.0 * cpu / wall, key.c_str(),
                  static_cast<unsigned long long>(one_bytes),
                  static_cast<unsigned long long>(one_writes),
                  static_cast<unsigned long long>(colour_bytes),
                  static_cast<unsigned long long>(full_bytes),
                  static_cast<unsigned long long>(full_writes));
    report = line;
  }
  terminal.Stop();

  // The writer alone: how long a full-screen frame takes to render.
  platform::ScreenWriter writer(platform::WriterOptions{});
  platform::Frame frame;
  constexpr int kFrames = 2000;
  auto start = std::chrono::steady_clock::now();
  size_t total = 0;
  for (int n = 0; n < kFrames; ++n) {
    for (int i = 0; i < platform::kCells; ++i) {
      frame.cells[i] = static_cast<uint16_t>(((n + i) % 7 + 1) << 8 | (0x41 + (n + i) % 26));
    }
    total += writer.Render(frame).size();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char line[256];
  std::snprintf(line, sizeof line,
                "  writer: %.1f us per full-screen frame (%zu bytes per frame)\n",
                1e6 * seconds / kFrames, total / kFrames);
  report += line;

  // The key parser alone: a mix of what terminals send (plain typing, UTF-8,
  // cursor and function keys with modifiers, a bracketed paste), fed in
  // reads of 256 bytes as the back end reads them.
  std::string input;
  for (int n = 0; n < 2000; ++n) {
    input += "typed text \xc3\xa9\x1b[A\x1b[1;5D\x1bOP\x1b[15;2~\x1b[[A\x1b" "c\r";
    input += "\x1b[200~C:\\BBS\\FILES\\CD\x1b[201~";
  }
  platform::KeyParser parser;
  std::vector<std::string> keys;
  constexpr int kPasses = 20;
  size_t key_count = 0;
  start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < kPasses; ++pass) {
    for (size_t at = 0; at < input.size(); at += 256) {
      parser.Feed(std::string_view(input).substr(at, 256), 1000, keys);
      key_count += keys.size();
      keys.clear();
    }
  }
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::snprintf(line, sizeof line, "  key parser: %.1f ns per byte, %.1f ns per key\n",
                1e9 * seconds / (kPasses * static_cast<double>(input.size())),
                1e9 * seconds / static_cast<double>(key_count));
  report += line;
  std::fputs(report.c_str(), stdout);
  close(slave);
  close(master);
  return 0;
}
