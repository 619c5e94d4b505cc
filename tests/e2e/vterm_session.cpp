/*
 * Runs a program on a pseudo-terminal and keeps a libvterm screen of what it writes. Start() must
 * come first: it sets up the emulator and then forks the child. From then on Pump() does all the
 * reading from the pty master, storing the bytes in output_ and passing them to libvterm, whose
 * callbacks update the session's flags and write replies back to the same master. The wait, key
 * and paste methods call Pump() themselves. The screen and cursor getters only show the state as
 * of the last pump, so a test has to wait before it looks.
 */
#include "tests/e2e/vterm_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/cp437.h"

extern char** environ;

namespace e2e {
namespace {

VTerm* Vt(void* p) { return static_cast<VTerm*>(p); }
VTermScreen* Screen(void* p) { return static_cast<VTermScreen*>(p); }

// The steady clock keeps the deadlines right when the system's time is changed during a test.
uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The names carry their '=' so that only the whole name matches: "TERM=xterm" is dropped,
// "TERMINFO=/x" stays. "LC_" has none, so "LC_CTYPE=C" and the rest of that family go too.
bool DroppedVariable(const char* entry) {
  static const char* const kDropped[] = {"TERM=", "LANG=", "LANGUAGE=", "COLORTERM=",
                                         "VTE_VERSION=", "TMUX=", "STY=", "COLUMNS=",
                                         "LINES=", "TERM_PROGRAM="};
  for (const char* name : kDropped) {
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  }
  return std::strncmp(entry, "LC_", 3) == 0;
}

}  // namespace

std::string Utf8(char32_t c) {
  std::string out;
  platform::AppendUtf8(out, c);
  return out;
}

// libvterm hands back the user pointer given at registration, here the session. Being nested,
// these functions may reach its private fields.
struct VtermSession::Callbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtermSession*>(user);
    switch (prop) {
      case VTERM_PROP_ALTSCREEN: self->alt_screen_ = value->boolean != 0; break;
      case VTERM_PROP_CURSORVISIBLE: self->cursor_visible_ = value->boolean != 0; break;
      case VTERM_PROP_CURSORSHAPE: self->cursor_shape_ = value->number; break;
      default: break;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<VtermSession*>(user)->bells_;
    return 1;
  }
  static void Output(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<VtermSession*>(user);
    // Set only while Paste() gathers its bytes; otherwise they go to the pty.
    if (self->collected_ != nullptr) {
      self->collected_->append(bytes, length);
      return;
    }
    // The terminal's replies (device attributes, cursor reports) go back to
    // the program, as a real terminal's do.
    while (length > 0 && self->master_open_) {
      // A write may take only part of the bytes, so the loop goes on from where it stopped. Any
      // error but EINTR drops the rest.
      ssize_t n = write(self->master_, bytes, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes += n;
      length -= static_cast<size_t>(n);
    }
  }
};

VtermSession::VtermSession() = default;

VtermSession::~VtermSession() {
  // SIGKILL cannot be ignored, so the blocking waitpid() gets its child and leaves no zombie. The
  // test on pid_ matters: kill(-1, ...) would signal every process the user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  Close();
  if (vt_ != nullptr) vterm_free(Vt(vt_));
}

void VtermSession::Close() {
  if (master_ >= 0) close(master_);
  // Forgetting the descriptor makes a second call harmless, as when the destructor follows
  // HangUp(); the number may belong to another file by then.
  master_ = -1;
  master_open_ = false;
}

std::string VtermSession::AppDirectory() {
  const char* dir = std::getenv("TARVIK_APP_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return TARVIK_APP_DIR;
}

std::string VtermSession::DemoDirectory() {
  const char* dir = std::getenv("TARVIK_DEMO_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return TARVIK_DEMO_DIR;
}

bool VtermSession::Start(const SessionOptions& options, std::string& error) {
  // vt_ stays set after the program has ended, so a session object runs one program only.
  if (pid_ > 0 || vt_ != nullptr) {
    error = "the session has already been started";
    return false;
  }
  std::string program = options.program;
  // execve() does not search PATH, so a bare "termdemo" becomes DemoDirectory() + "/termdemo".
  if (program.find('/') == std::string::npos) program = DemoDirectory() + "/" + program;
  if (access(program.c_str(), X_OK) != 0) {
    error = "cannot run " + program + ": " + std::strerror(errno);
    return false;
  }
  rows_ = options.rows;
  columns_ = options.columns;

  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!DroppedVariable(*entry)) env.emplace_back(*entry);
  }
  env.push_back("TERM=" + options.term);
  env.push_back("LANG=" + options.lang);
  env.push_back("LC_ALL=" + options.lang);
  if (!options.colorterm.empty()) env.push_back("COLORTERM=" + options.colorterm);
  for (const auto& extra : options.extra_env) env.push_back(extra);
  // The pointers lead into the strings of env, so they are taken once it is complete; a later
  // push_back could move the strings and leave them dangling.
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  VTerm* vt = vterm_new(rows_, columns_);
  vt_ = vt;
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  screen_ = screen;
  // Static because libvterm keeps the pointer, not a copy, for as long as the screen lives.
  static const VTermScreenCallbacks kCallbacks = {
      nullptr, nullptr, nullptr, &Callbacks::SetTermProp, &Callbacks::Bell, nullptr, nullptr,
      nullptr};
  vterm_screen_set_callbacks(screen, &kCallbacks, this);
  vterm_screen_enable_altscreen(screen, 1);
  // As the Linux console does, bold makes the eight dark foregrounds bright.
  vterm_state_set_bold_highbright(vterm_obtain_state(vt), 1);
  // The callbacks are already registered, so properties the reset reports reach the session's
  // fields.
  vterm_screen_reset(screen, 1);
  vterm_output_set_callback(vt, &Callbacks::Output, this);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    error = std::string("forkpty failed: ") + std::strerror(errno);
    return false;
  }
  // The child leaves by _exit() so that the test's exit handlers and stream buffers do not run
  // twice. WaitExit() then shows code 126 for a failed chdir() and 127 for a failed execve().
  if (pid == 0) {
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
      _exit(126);
    }
    if (options.ignore_hangup) signal(SIGHUP, SIG_IGN);  // kept across execve
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  master_ = master;
  master_open_ = true;
  // Without this a program started later would inherit the master, and closing it here would no
  // longer hang up the terminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  return true;
}

void VtermSession::Pump(int timeout_ms) {
  if (!master_open_) return;
  if (output_ended_) {
    // Nothing more will come: wait as asked, without spinning.
    if (timeout_ms > 0) usleep(static_cast<useconds_t>(std::min(timeout_ms, 20)) * 1000);
    return;
  }
  char buffer[4096];
  // Only the first poll waits. After a read the wait is 0, so Pump(20) waits up to 20 ms for the
  // first bytes, takes whatever else is ready and returns.
  int wait = timeout_ms;
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    int ready = poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      output_ended_ = true;  // EIO: the program and all its children have gone
      return;
    }
    output_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(Vt(vt_), buffer, static_cast<size_t>(n));
    wait = 0;
  }
}

// The condition is tested before the clock, so it is tried at least once even with a timeout of 0,
// and once more after the last wait. Each wait is 20 ms at most, or what is left: 7 ms before the
// deadline it is 7.
bool VtermSession::WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  uint64_t deadline = NowMs() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    Pump(0);
    if (condition()) return true;
    uint64_t now = NowMs();
    if (now >= deadline) return false;
    Pump(static_cast<int>(std::min<uint64_t>(deadline - now, 20)));
  }
}

bool VtermSession::WaitForText(std::string_view text, int timeout_ms) {
  // Rows are joined by '\n' with their blanks kept, so text that wraps onto the next row is not
  // found.
  return WaitUntil([&] { return ScreenText().find(text) != std::string::npos; }, timeout_ms);
}

void VtermSession::SendKeys(std::string_view bytes) {
  Pump(0);
  Callbacks::Output(bytes.data(), bytes.size(), this);
}

void VtermSession::Paste(std::string_view text) {
  // Takes in a request for bracketed paste that the program has already written; libvterm adds the
  // marks only if it has seen it.
  Pump(0);
  std::string bytes;
  collected_ = &bytes;
  vterm_keyboard_start_paste(Vt(vt_));
  for (const char c : text) {
    // Each byte is passed as one code point, which is why the text has to be ASCII. The cast keeps
    // a negative char from becoming a huge value.
    vterm_keyboard_unichar(Vt(vt_), static_cast<unsigned char>(c), VTERM_MOD_NONE);
  }
  vterm_keyboard_end_paste(Vt(vt_));
  // Must be cleared before the call below, which would otherwise append the bytes to themselves
  // instead of writing them.
  collected_ = nullptr;
  Callbacks::Output(bytes.data(), bytes.size(), this);
}

void VtermSession::Resize(int rows, int columns) {
  // RowText() and ScreenText() loop up to these, so they change together with the emulator's size.
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(Vt(vt_), rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (master_open_) ioctl(master_, TIOCSWINSZ, &size);
}

void VtermSession::Signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

void VtermSession::HangUp() {
  // Last chance to show what was written, as nothing can be read once the master is closed. pid_
  // stays, so WaitExit() still works.
  Pump(0);
  Close();
}

bool VtermSession::WaitExit(int timeout_ms, int& status) {
  if (pid_ <= 0) return false;
  uint64_t deadline = NowMs() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    // Pumping goes on during the wait because a program blocked on a full pty would never end.
    Pump(10);
    if (!master_open_) usleep(10 * 1000);  // nothing to pump: no busy wait
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // The child is reaped and its number may be reused, so Signal() and the destructor must not
      // use it again. A second WaitExit() returns false.
      pid_ = -1;
      Pump(0);
      return true;
    }
    if (NowMs() >= deadline) return false;
  }
}

ScreenCell VtermSession::Cell(int row, int column) const {
  ScreenCell result;
  VTermScreenCell cell{};
  VTermPos pos{row - 1, column - 1};
  // A position off the screen gives a default cell, a blank, rather than an error.
  if (!vterm_screen_get_cell(Screen(screen_), pos, &cell)) return result;
  result.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  // The default and index marks are read before the conversion, which overwrites the colour in
  // place with plain RGB. Taking it by value leaves the cell's own untouched.
  auto colour = [this](VTermColor c) {
    CellColour out;
    out.is_default = VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c);
    if (VTERM_COLOR_IS_INDEXED(&c)) out.index = c.indexed.idx;
    vterm_screen_convert_color_to_rgb(Screen(screen_), &c);
    out.r = c.rgb.red;
    out.g = c.rgb.green;
    out.b = c.rgb.blue;
    return out;
  };
  result.foreground = colour(cell.fg);
  result.background = colour(cell.bg);
  result.bold = cell.attrs.bold != 0;
  result.blink = cell.attrs.blink != 0;
  result.reverse = cell.attrs.reverse != 0;
  result.underline = cell.attrs.underline != 0;
  return result;
}

std::string VtermSession::RowText(int row) const {
  std::string out;
  for (int column = 1; column <= columns_; ++column) out += Utf8(Cell(row, column).glyph);
  return out;
}

std::string VtermSession::ScreenText() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    out += RowText(row);
    out += '\n';
  }
  return out;
}

int VtermSession::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(Vt(vt_)), &pos);
  return pos.row + 1;
}

int VtermSession::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(Vt(vt_)), &pos);
  return pos.col + 1;
}

bool VtermSession::EchoOn() const {
  // The settings belong to the pty, so they can be read through the master after the program has
  // ended, but not after HangUp(), when the answer is false. Both echo and line editing must be
  // on.
  termios settings{};
  if (master_ < 0 || tcgetattr(master_, &settings) != 0) return false;
  return (settings.c_lflag & ECHO) != 0 && (settings.c_lflag & ICANON) != 0;
}

}  // namespace e2e
