#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <linux/tiocl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/key_parser.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_caps.h"

namespace platform {
namespace {

// What the signal handlers need to give the terminal back. Handlers can
// reach nothing but static storage, so this is the one piece of process-wide
// state of the back end: filled by Start, emptied by Stop, and only read
// (with async-signal-safe calls) in the handlers.
struct SignalShared {
  volatile sig_atomic_t active = 0;
  int input_fd = -1;
  int output_fd = -1;
  int wake_fd = -1;  // write end of the self-pipe that wakes poll()
  termios saved{};
  std::array<char, 512> reset{};
  size_t reset_length = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  bool exit_hook = false;
  // What each signal did before ours was installed: called after ours, and
  // put back by Stop.
  struct sigaction before[NSIG]{};
  bool installed[NSIG]{};
};
SignalShared shared;

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT,
                                 SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

void WriteRaw(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: only write() and tcsetattr().
void RestoreFromSignal() {
  int saved_errno = errno;
  WriteRaw(shared.output_fd, shared.reset.data(), shared.reset_length);
  tcsetattr(shared.input_fd, TCSANOW, &shared.saved);
  errno = saved_errno;
}

void Wake() {
  int saved_errno = errno;
  if (shared.wake_fd >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(shared.wake_fd, &byte, 1);
  }
  errno = saved_errno;
}

// Raises the signal now, from inside its own handler (where it is blocked).
void RaiseUnblocked(int sig) {
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
}

bool IsHandlerFunction(const struct sigaction& action) {
  if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Calls the handler that was there before ours, when it was a function.
// False when it was the default action or none.
bool CallEarlierHandler(int sig, siginfo_t* info, void* context) {
  const struct sigaction& before = shared.before[sig];
  if (!IsHandlerFunction(before)) return false;
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(sig, info, context);
  } else {
    before.sa_handler(sig);
  }
  return true;
}

// The terminal is given back first, so that whatever runs next (a
// sanitizer's report, a handler of the program that embeds us, the default
// action's core dump) finds it as the operator had it. Then the signal goes
// on to what was there before us, with that in place while it runs.
void OnFatalSignal(int sig, siginfo_t* info, void* context) {
  const bool was_active = shared.active != 0;
  if (was_active) {
    shared.active = 0;
    RestoreFromSignal();
  }
  struct sigaction ours {};
  sigaction(sig, &shared.before[sig], &ours);
  if (!CallEarlierHandler(sig, info, context)) {
    // A fault the processor raised comes again when we return, now to the
    // default action; any other signal is raised once more.
    const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE;
    if (fault && info != nullptr && info->si_code > 0) return;
    RaiseUnblocked(sig);
  }
  // Still running: what came before chose to go on. Ours is put back, and
  // the terminal taken up again by the next key read or frame.
  sigaction(sig, &ours, nullptr);
  if (was_active) {
    shared.active = 1;
    shared.continued = 1;
    Wake();
  }
}

void OnStopSignal(int /*sig*/) {
  if (shared.active) RestoreFromSignal();
  struct sigaction old_action{}, default_action{};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGTSTP, &default_action, &old_action);
  RaiseUnblocked(SIGTSTP);
  // Here we run again after SIGCONT.
  sigaction(SIGTSTP, &old_action, nullptr);
  shared.continued = 1;
  Wake();
}

void OnContinue(int sig, siginfo_t* info, void* context) {
  shared.continued = 1;
  Wake();
  CallEarlierHandler(sig, info, context);
}

void OnResize(int sig, siginfo_t* info, void* context) {
  shared.resized = 1;
  Wake();
  CallEarlierHandler(sig, info, context);
}

// Ours, as Start installed it, is still the signal's action.
bool OursInstalled(int sig, const struct sigaction& now) {
  if (sig == SIGTSTP) return !(now.sa_flags & SA_SIGINFO) && now.sa_handler == OnStopSignal;
  if (!(now.sa_flags & SA_SIGINFO)) return false;
  return now.sa_sigaction == OnFatalSignal || now.sa_sigaction == OnContinue ||
         now.sa_sigaction == OnResize;
}

void RestoreAtExit() {
  if (shared.active) {
    shared.active = 0;
    RestoreFromSignal();
  }
}

bool LocaleIsUtf8() {
  // Asked without leaving the locale changed: the rest of the program works
  // in the C locale.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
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

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

constexpr char kBracketedPasteOn[] = "\x1b[?2004h";
constexpr char kBracketedPasteOff[] = "\x1b[?2004l";

}  // namespace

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
    if (ioctl(output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      rows = size.ws_row;
      columns = size.ws_col;
    }
    writer->SetTerminalSize(rows, columns);
  }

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
    if (shared.continued) {
      shared.continued = 0;
      tcsetattr(input_fd, TCSANOW, &raw);
      WriteAll(setup);
      ReadSize();
      Repaint();
    }
    if (shared.resized) {
      shared.resized = 0;
      ReadSize();
      Repaint();
    }
  }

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
      if (static_cast<size_t>(n) < sizeof buffer) return;
    }
  }
};

TerminalBackend::TerminalBackend() : TerminalBackend(STDIN_FILENO, STDOUT_FILENO) {}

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
  if (shared.active) {
    error = "the terminal is already in use by this program";
    return false;
  }
  if (isatty(s.input_fd) != 1 || isatty(s.output_fd) != 1) {
    error = "standard input and output must be a terminal";
    return false;
  }
  if (!ReadTerminalCaps(s.output_fd, s.caps, error)) return false;
  if (tcgetattr(s.input_fd, &s.saved) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return false;
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  s.wake_read = pipe_fds[0];
  s.wake_write = pipe_fds[1];

  const TerminalCaps& caps = s.caps;
  unsigned char kb_type = 0;
  s.console = ioctl(s.output_fd, KDGKBTYPE, &kb_type) == 0;
  bool linux_console = s.console || StartsWith(caps.name, "linux");

  WriterOptions options;
  const char* colour_term = std::getenv("COLORTERM");
  std::string colour_term_text = colour_term != nullptr ? colour_term : "";
  if (colour_term_text == "truecolor" || colour_term_text == "24bit") {
    options.depth = ColourDepth::kTrueColour;
  } else if (caps.colours >= 256) {
    options.depth = ColourDepth::k256;
  } else if (caps.colours >= 16) {
    options.depth = ColourDepth::kAnsi16;
  } else {
    options.depth = ColourDepth::kAnsi8;
  }
  options.utf8 = LocaleIsUtf8();
  const char* vte = std::getenv("VTE_VERSION");
  if (linux_console) {
    options.cursor_shape = CursorShapeControl::kLinuxConsole;
  } else if (caps.has_cursor_style || vte != nullptr || StartsWith(caps.name, "xterm") ||
             StartsWith(caps.name, "tmux") || StartsWith(caps.name, "rxvt") ||
             StartsWith(caps.name, "vte") || StartsWith(caps.name, "alacritty") ||
             StartsWith(caps.name, "foot") || StartsWith(caps.name, "kitty")) {
    options.cursor_shape = CursorShapeControl::kDecscusr;
  } else {
    options.cursor_shape = CursorShapeControl::kNone;
  }
  options.hide_cursor = caps.hide_cursor;
  options.show_cursor = caps.show_cursor;
  s.writer = std::make_unique<ScreenWriter>(options);

  s.parser = KeyParser(options.utf8);
  for (const auto& [sequence, key] : caps.keys) s.parser.AddKeyString(sequence, key);
  if (s.console) {
    int input_fd = s.input_fd;
    s.parser.SetModifierQuery([input_fd] {
      char state = TIOCL_GETSHIFTSTATE;
      return ioctl(input_fd, TIOCLINUX, &state) == 0 ? static_cast<int>(state) : 0;
    });
  }

  // Raw input: every key reaches us, Ctrl-C, Ctrl-S and Ctrl-Z included,
  // since the program reads them as keys.
  s.raw = s.saved;
  s.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  s.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  s.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  s.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  s.raw.c_cflag |= CS8;
  s.raw.c_cc[VMIN] = 1;
  s.raw.c_cc[VTIME] = 0;

  // The Linux console's terminfo has no alternate screen; the console
  // ignores the private mode, emulators that call themselves "linux" honour
  // it.
  std::string enter_alternate =
      caps.enter_alternate.empty() ? std::string("\x1b[?1049h") : caps.enter_alternate;
  // Bracketed paste: the key parser knows a paste's text from typing by its
  // marks (terminals without the mode ignore the request).
  s.setup = enter_alternate + caps.wrap_off + caps.keypad_on + kBracketedPasteOn;
  s.reset = std::string("\x1b[0m") + kBracketedPasteOff;
  if (options.cursor_shape == CursorShapeControl::kDecscusr) s.reset += "\x1b[0 q";
  if (options.cursor_shape == CursorShapeControl::kLinuxConsole) s.reset += "\x1b[?0c";
  s.reset += caps.show_cursor + caps.wrap_on + caps.keypad_off;
  // Where the alternate screen may be missing, the program's last picture is
  // cleared away first.
  s.reset += caps.leave_alternate.empty() ? std::string("\x1b[H\x1b[2J\x1b[?1049l")
                                          : caps.leave_alternate;
  if (s.reset.size() > shared.reset.size()) s.reset.resize(shared.reset.size());

  shared.input_fd = s.input_fd;
  shared.output_fd = s.output_fd;
  shared.wake_fd = s.wake_write;
  shared.saved = s.saved;
  std::memcpy(shared.reset.data(), s.reset.data(), s.reset.size());
  shared.reset_length = s.reset.size();
  shared.resized = 0;
  shared.continued = 0;
  shared.active = 1;
  if (!shared.exit_hook) {
    shared.exit_hook = true;
    std::atexit(RestoreAtExit);
  }

  // A signal that was ignored stays ignored (nohup's SIGHUP, a shell's
  // SIGTSTP without job control): it cannot end or stop us, so there is no
  // terminal to give back for it.
  auto install = [](int sig, struct sigaction action) {
    sigemptyset(&action.sa_mask);
    shared.installed[sig] = false;
    if (sigaction(sig, nullptr, &shared.before[sig]) != 0) return;
    if (!(shared.before[sig].sa_flags & SA_SIGINFO) && shared.before[sig].sa_handler == SIG_IGN) {
      return;
    }
    shared.installed[sig] = sigaction(sig, &action, nullptr) == 0;
  };
  auto with_info = [](void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    return action;
  };
  for (int sig : kFatalSignals) install(sig, with_info(OnFatalSignal));
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  stop.sa_flags = SA_RESTART;
  install(SIGTSTP, stop);
  install(SIGCONT, with_info(OnContinue));
  install(SIGWINCH, with_info(OnResize));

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
  // Only where ours is still the action: a handler installed after us
  // (which may call ours in turn) is left in place.
  auto restore = [](int sig) {
    if (!shared.installed[sig]) return;
    shared.installed[sig] = false;
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) == 0 && OursInstalled(sig, now)) {
      sigaction(sig, &shared.before[sig], nullptr);
    }
  };
  for (int sig : kFatalSignals) restore(sig);
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) restore(sig);
  if (shared.active) {
    shared.active = 0;
    s.WriteAll(s.reset);
    tcsetattr(s.input_fd, TCSADRAIN, &s.saved);
  }
  shared.wake_fd = -1;
  close(s.wake_read);
  close(s.wake_write);
  s.wake_read = s.wake_write = -1;
}

void TerminalBackend::Present(const Frame& frame) {
  State& s = *state_;
  if (!s.started) return;
  s.HandleSignals();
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
  uint64_t deadline = NowMicros() + static_cast<uint64_t>(std::max(timeout_ms, 0)) * 1000;
  for (;;) {
    s.HandleSignals();
    uint64_t now = NowMicros();
    s.parser.Expire(now, keys);
    s.DrainInput(keys, now);
    if (keys.size() > before || now >= deadline) return;
    uint64_t wait = deadline - now;
    if (s.parser.Waiting()) {
      uint64_t until = s.parser.Deadline();
      wait = std::min(wait, until > now ? until - now : 0);
    }
    pollfd fds[2] = {{s.wake_read, POLLIN, 0}, {s.input_fd, POLLIN, 0}};
    int count = s.input_closed ? 1 : 2;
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
  s.parser.Reset();
}

void TerminalBackend::DropPaste() {
  State& s = *state_;
  if (s.started) s.parser.DropPaste();
}

bool TerminalBackend::InputEnded() { return state_->input_closed; }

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
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

void TerminalBackend::SleepMicros(uint64_t micros) {
  timespec wait{static_cast<time_t>(micros / 1000000u), static_cast<long>((micros % 1000000u) * 1000u)};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void TerminalBackend::Tone(int hz, int ms) {
  State& s = *state_;
  if (!s.started || hz <= 0 || ms <= 0) return;
  if (s.console) {
    unsigned long argument = (static_cast<unsigned long>(ms) << 16) |
                             static_cast<unsigned long>(1193180 / hz);
    if (ioctl(s.output_fd, KDMKTONE, argument) == 0) return;
  }
  s.WriteAll(s.caps.alert.empty() ? std::string("\a") : s.caps.alert);
}

const TerminalStatistics& TerminalBackend::statistics() const { return state_->statistics; }

}  // namespace platform
