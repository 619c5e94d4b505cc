/*
 * Runs a program's screen and keyboard on a Unix terminal through a pair of file descriptors.
 * Start records the terminal's settings, builds the writer, the parser and the setup and reset
 * strings, and only then switches to raw mode; Stop undoes this. Present sends a frame through the
 * writer as bytes, while ReadKeys waits on the input and on a wake pipe and passes what arrives to
 * the parser. Work left by signals is done at the start of Present and on each pass of ReadKeys,
 * so resizes and continues show only when one of them runs. Calls that need the terminal do
 * nothing before Start or after Stop.
 */
#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <linux/tiocl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/key_parser.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_signals.h"

namespace platform {
namespace {

bool LocaleIsUtf8() {
  // Asked without leaving the locale changed: the rest of the program works
  // in the C locale.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied because a later setlocale call may overwrite the string that current points to.
  std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

// With position 0, rfind can match only at the very start, so the rest of the text is not
// searched.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

constexpr char kBracketedPasteOn[] = "\x1b[?2004h";
constexpr char kBracketedPasteOff[] = "\x1b[?2004l";

// COLORTERM outranks the terminal's own colour count. Otherwise the count is rounded down to a
// depth the writer has: 88 colours give kAnsi16, and fewer than 16 give kAnsi8.
ColourDepth ChooseDepth(const TerminalCaps& caps) {
  const char* colour_term = std::getenv("COLORTERM");
  std::string colour_term_text = colour_term != nullptr ? colour_term : "";
  if (colour_term_text == "truecolor" || colour_term_text == "24bit") {
    return ColourDepth::kTrueColour;
  }
  if (caps.colours >= 256) return ColourDepth::k256;
  if (caps.colours >= 16) return ColourDepth::kAnsi16;
  return ColourDepth::kAnsi8;
}

// The console is tested first, as it has its own shape sequence. VTE_VERSION catches emulators
// whose name alone would not tell.
CursorShapeControl ChooseCursorShape(const TerminalCaps& caps, bool linux_console) {
  if (linux_console) return CursorShapeControl::kLinuxConsole;
  const char* vte = std::getenv("VTE_VERSION");
  if (caps.has_cursor_style || vte != nullptr || StartsWith(caps.name, "xterm") ||
      StartsWith(caps.name, "tmux") || StartsWith(caps.name, "rxvt") ||
      StartsWith(caps.name, "vte") || StartsWith(caps.name, "alacritty") ||
      StartsWith(caps.name, "foot") || StartsWith(caps.name, "kitty")) {
    return CursorShapeControl::kDecscusr;
  }
  return CursorShapeControl::kNone;
}

// Raw input: every key reaches us, Ctrl-C, Ctrl-S and Ctrl-Z included,
// since the program reads them as keys.
termios RawMode(const termios& saved) {
  termios raw = saved;
  // Without ICRNL and INLCR, Enter arrives as a carriage return and stays distinct from Ctrl-J.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // A read would block until one byte is there, which is why DrainInput polls before each read.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// Sent on start and after SIGCONT. The Linux console's terminfo has no
// alternate screen; the console ignores the private mode, emulators that
// call themselves "linux" honour it. Bracketed paste: the key parser knows a
// paste's text from typing by its marks (terminals without the mode ignore
// the request).
std::string SetupString(const TerminalCaps& caps) {
  std::string enter_alternate =
      caps.enter_alternate.empty() ? std::string("\x1b[?1049h") : caps.enter_alternate;
  return enter_alternate + caps.wrap_off + caps.keypad_on + kBracketedPasteOn;
}

// Sent on every way out, made beforehand for the signal handlers.
std::string ResetString(const TerminalCaps& caps, CursorShapeControl cursor_shape) {
  // Colours are reset first, so that the clearing further down uses the default background.
  // Leaving the alternate screen comes last, so the steps before it act on the program's screen
  // and not on the shell's.
  std::string reset = std::string("\x1b[0m") + kBracketedPasteOff;
  if (cursor_shape == CursorShapeControl::kDecscusr) reset += "\x1b[0 q";
  if (cursor_shape == CursorShapeControl::kLinuxConsole) reset += "\x1b[?0c";
  reset += caps.show_cursor + caps.wrap_on + caps.keypad_off;
  // Where the alternate screen may be missing, the program's last picture is
  // cleared away first.
  reset += caps.leave_alternate.empty() ? std::string("\x1b[H\x1b[2J\x1b[?1049l")
                                        : caps.leave_alternate;
  if (reset.size() > terminal_signals::kLongestReset) reset.resize(terminal_signals::kLongestReset);
  return reset;
}

}  // namespace

// The descriptors are set by the constructor; writer stays null until ChooseWriter, so ReadSize
// and Repaint may run only after it.
struct TerminalBackend::State {
  int input_fd;
  int output_fd;
  bool started = false;
  bool console = false;  // the Linux console: ioctls for locks, tone, modifiers
  bool input_closed = false;
  int wake_read = -1, wake_write = -1;
  termios saved{};
  termios raw{};
  TerminalCaps caps;
  std::string setup;  // sent on start and after SIGCONT
  std::string reset;  // sent on every way out
  std::unique_ptr<ScreenWriter> writer;
  KeyParser parser;
  Frame last_frame;
  bool have_frame = false;
  TerminalStatistics statistics;

  // A write may take only part of the bytes, so the loop moves on by n and sends the rest. The
  // statistics count only writes that succeeded.
  void WriteAll(const std::string& bytes) {
    const char* data = bytes.data();
    size_t length = bytes.size();
    while (length > 0) {
      ssize_t n = write(output_fd, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the terminal is gone; nothing more to do
      ++statistics.write_calls;
      statistics.bytes_written += static_cast<uint64_t>(n);
      data += n;
      length -= static_cast<size_t>(n);
    }
  }

  void ReadSize() {
    winsize size{};
    int rows = kRows, columns = kColumns;
    // Some terminals report 0 x 0; then, as when the call fails, the PC's own screen size is
    // assumed.
    if (ioctl(output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      rows = size.ws_row;
      columns = size.ws_col;
    }
    writer->SetTerminalSize(rows, columns);
  }

  // Before the first Present there is no frame to send, but the invalidation stands, so that frame
  // is drawn in full.
  void Repaint() {
    writer->Invalidate();
    if (have_frame) {
      std::string bytes = writer->Render(last_frame);
      WriteAll(bytes);
    }
  }

  // The work the signal handlers left: done here, outside them.
  void HandleSignals() {
    if (!started) return;
    // Another program may have changed the settings and the picture while this one was stopped.
    // Raw mode and the setup string must be back before anything is drawn, and the size is read
    // first because it may have changed too.
    if (terminal_signals::TakeContinued()) {
      tcsetattr(input_fd, TCSANOW, &raw);
      WriteAll(setup);
      ReadSize();
      Repaint();
    }
    if (terminal_signals::TakeResized()) {
      ReadSize();
      Repaint();
    }
  }

  // The pipe does not block, so the read fails once it is empty and ends the loop. A byte left
  // behind would make every later poll return at once.
  void DrainWake() {
    char buffer[64];
    while (read(wake_read, buffer, sizeof buffer) > 0) {
    }
  }

  // Reads what has arrived without waiting and feeds the parser.
  void DrainInput(std::vector<std::string>& keys, uint64_t now) {
    if (input_closed) return;
    char buffer[256];
    for (;;) {
      pollfd p{input_fd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return;
      // POLLIN is tested before the hang-up flags, so bytes that came before a hang-up are still
      // read.
      if (!(p.revents & POLLIN)) {
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) input_closed = true;
        return;
      }
      ssize_t n = read(input_fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // The end of the input (0), or EIO from a terminal that hung up.
      if (n <= 0) {
        input_closed = true;
        return;
      }
      parser.Feed(std::string_view(buffer, static_cast<size_t>(n)), now, keys);
      // A short read means the input was empty. Exactly 256 bytes may have more behind them, so
      // the loop polls again.
      if (static_cast<size_t>(n) < sizeof buffer) return;
    }
  }

  // The steps of Start; each false one says why in error.
  bool Claim(std::string& error);
  bool OpenWakePipe(std::string& error);
  WriterOptions ChooseWriter();
  void SetUpParser(bool utf8);
};

bool TerminalBackend::State::Claim(std::string& error) {
  if (terminal_signals::InUse()) {
    error = "the terminal is already in use by this program";
    return false;
  }
  if (isatty(input_fd) != 1 || isatty(output_fd) != 1) {
    error = "standard input and output must be a terminal";
    return false;
  }
  if (!ReadTerminalCaps(output_fd, caps, error)) return false;
  if (tcgetattr(input_fd, &saved) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool TerminalBackend::State::OpenWakePipe(std::string& error) {
  int pipe_fds[2];
  // Non-blocking at both ends: DrainWake can stop at an empty pipe, and a signal handler cannot
  // hang on a full one.
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  wake_read = pipe_fds[0];
  wake_write = pipe_fds[1];
  return true;
}

WriterOptions TerminalBackend::State::ChooseWriter() {
  unsigned char kb_type = 0;
  // Only whether the call succeeds matters; the type it returns is not used. An emulator named
  // "linux" fails here, so it gets the console's cursor shapes but none of its ioctls.
  console = ioctl(output_fd, KDGKBTYPE, &kb_type) == 0;
  WriterOptions options;
  options.depth = ChooseDepth(caps);
  options.utf8 = LocaleIsUtf8();
  options.cursor_shape = ChooseCursorShape(caps, console || StartsWith(caps.name, "linux"));
  options.hide_cursor = caps.hide_cursor;
  options.show_cursor = caps.show_cursor;
  writer = std::make_unique<ScreenWriter>(options);
  return options;
}

// Needs console, which ChooseWriter sets. The new parser starts with no waiting bytes and no open
// paste.
void TerminalBackend::State::SetUpParser(bool utf8) {
  parser = KeyParser(utf8);
  for (const auto& [sequence, key] : caps.keys) parser.AddKeyString(sequence, key);
  if (console) {
    int fd = input_fd;
    parser.SetModifierQuery([fd] {
      // One byte goes both ways: it carries the request in and comes back holding the modifier
      // bits.
      char state = TIOCL_GETSHIFTSTATE;
      return ioctl(fd, TIOCLINUX, &state) == 0 ? static_cast<int>(state) : 0;
    });
  }
}

TerminalBackend::TerminalBackend() : TerminalBackend(STDIN_FILENO, STDOUT_FILENO) {}

// The descriptors stay the caller's: Stop closes only the wake pipe.
TerminalBackend::TerminalBackend(int input_fd, int output_fd) : state_(std::make_unique<State>()) {
  state_->input_fd = input_fd;
  state_->output_fd = output_fd;
}

TerminalBackend::~TerminalBackend() { Stop(); }

bool TerminalBackend::StdioIsTerminal() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

bool TerminalBackend::Start(std::string& error) {
  State& s = *state_;
  if (s.started) return true;
  // Claim goes first, so a refusal leaves no pipe to close.
  if (!s.Claim(error) || !s.OpenWakePipe(error)) return false;
  const WriterOptions options = s.ChooseWriter();
  s.SetUpParser(options.utf8);
  s.raw = RawMode(s.saved);
  s.setup = SetupString(s.caps);
  s.reset = ResetString(s.caps, options.cursor_shape);
  // Enabled before the terminal is changed, so a signal that comes in between already finds the
  // saved settings and the reset string.
  terminal_signals::Enable({s.input_fd, s.output_fd, s.wake_write, s.saved, s.reset});
  tcsetattr(s.input_fd, TCSANOW, &s.raw);
  s.started = true;
  s.WriteAll(s.setup);
  s.ReadSize();
  return true;
}

void TerminalBackend::Stop() {
  State& s = *state_;
  if (!s.started) return;
  s.started = false;
  if (terminal_signals::Disable()) {
    s.WriteAll(s.reset);
    // TCSADRAIN lets the reset string go out before the old settings return.
    tcsetattr(s.input_fd, TCSADRAIN, &s.saved);
  }
  // Closed only after Disable, since the signal side was given the write end.
  close(s.wake_read);
  close(s.wake_write);
  s.wake_read = s.wake_write = -1;
}

void TerminalBackend::Present(const Frame& frame) {
  State& s = *state_;
  if (!s.started) return;
  s.HandleSignals();
  // Kept for Repaint. Signals are handled before this, so a repaint there still shows the previous
  // frame and Render then sends just the difference.
  s.last_frame = frame;
  s.have_frame = true;
  std::string bytes = s.writer->Render(frame);
  ++s.statistics.frames;
  if (!bytes.empty()) s.WriteAll(bytes);
}

void TerminalBackend::ReadKeys(std::vector<std::string>& keys, int timeout_ms) {
  State& s = *state_;
  if (!s.started) return;
  size_t before = keys.size();
  // A negative timeout counts as 0, which still makes one full pass over the input.
  uint64_t deadline = NowMicros() + static_cast<uint64_t>(std::max(timeout_ms, 0)) * 1000;
  for (;;) {
    s.HandleSignals();
    uint64_t now = NowMicros();
    // Needed even when no byte comes, since Feed is not called then and a lone Escape would never
    // become a key.
    s.parser.Expire(now, keys);
    s.DrainInput(keys, now);
    if (keys.size() > before || now >= deadline) return;
    uint64_t wait = deadline - now;
    if (s.parser.Waiting()) {
      uint64_t until = s.parser.Deadline();
      // With 100 ms left and an Escape that came 5 ms ago, the wait is 20 ms. A deadline already
      // past gives 0, as the unsigned subtraction would wrap.
      wait = std::min(wait, until > now ? until - now : 0);
    }
    pollfd fds[2] = {{s.wake_read, POLLIN, 0}, {s.input_fd, POLLIN, 0}};
    // A closed input would be reported ready at once every time, so only the wake pipe is watched.
    int count = s.input_closed ? 1 : 2;
    // Rounded up: 400 microseconds become 1 ms. Rounding down would give 0 and spin until the
    // deadline.
    int ms = static_cast<int>((wait + 999) / 1000);
    if (poll(fds, static_cast<nfds_t>(count), ms) > 0 && (fds[0].revents & POLLIN)) {
      s.DrainWake();
    }
  }
}

void TerminalBackend::DropInput() {
  State& s = *state_;
  if (!s.started) return;
  // Read and dropped rather than flushed, so that the parser sees the end
  // mark of a paste among what has come.
  std::vector<std::string> dropped;
  s.DrainInput(dropped, NowMicros());
  // Outside a paste this clears a half-read sequence; inside one, the text still to come gives no
  // keys.
  s.parser.Reset();
}

void TerminalBackend::DropPaste() {
  State& s = *state_;
  if (s.started) s.parser.DropPaste();
}

// Turns true only when ReadKeys or DropInput comes upon the end.
bool TerminalBackend::InputEnded() { return state_->input_closed; }

// Gives 0 off the console or when the call fails; Caps Lock and Num Lock together give 0x60.
uint8_t TerminalBackend::LockFlags() {
  State& s = *state_;
  if (!s.started || !s.console) return 0;
  char flags = 0;
  if (ioctl(s.input_fd, KDGKBLED, &flags) != 0) return 0;
  uint8_t result = 0;
  if (flags & LED_CAP) result |= 0x40;
  if (flags & LED_NUM) result |= 0x20;
  if (flags & LED_SCR) result |= 0x10;
  return result;
}

uint64_t TerminalBackend::NowMicros() {
  timespec now{};
  // Monotonic, so setting the system's clock cannot stretch or cut short a key's deadline.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

void TerminalBackend::SleepMicros(uint64_t micros) {
  timespec wait{static_cast<time_t>(micros / 1000000u),
                static_cast<long>((micros % 1000000u) * 1000u)};
  // An interrupted sleep writes the time left back into wait, so the next round sleeps only the
  // rest.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void TerminalBackend::Tone(int hz, int ms) {
  State& s = *state_;
  if (!s.started || hz <= 0 || ms <= 0) return;
  if (s.console) {
    // The duration goes in the high 16 bits and the timer's divisor in the low ones: 440 Hz gives
    // 1193180 / 440 = 2711. The check for hz above 0 also keeps this division valid.
    unsigned long argument = (static_cast<unsigned long>(ms) << 16) |
                             static_cast<unsigned long>(1193180 / hz);
    if (ioctl(s.output_fd, KDMKTONE, argument) == 0) return;
  }
  // The alert has its own pitch and length; hz and ms have no effect on it.
  s.WriteAll(s.caps.alert.empty() ? std::string("\a") : s.caps.alert);
}

const TerminalStatistics& TerminalBackend::statistics() const { return state_->statistics; }

}  // namespace platform
