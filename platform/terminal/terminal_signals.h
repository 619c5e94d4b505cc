// The signal handlers that give the terminal back on every way out: a
// signal that ends the process (after which it goes on to what was there
// before us), Ctrl-Z's SIGTSTP (and SIGCONT, after which the terminal is
// taken up again) and an exit without Stop. They write a reset string made
// beforehand and restore the saved terminal settings, with async-signal-safe
// calls only; SIGWINCH and SIGCONT leave a note and wake the key wait
// through its self-pipe. The handlers reach nothing but process-wide state,
// so there is one terminal at a time.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace platform::terminal_signals {

// The terminal the handlers give back.
struct Terminal {
  int input_fd = -1;
  int output_fd = -1;
  int wake_fd = -1;  // the write end of the self-pipe that wakes poll()
  termios saved{};   // the settings to give back
  // Written on every way out; what passes kLongestReset is cut.
  std::string_view reset;
};
inline constexpr size_t kLongestReset = 512;

// True while a terminal is held (between Enable and Disable).
[[nodiscard]] bool InUse();
// Holds the terminal and installs the handlers. A signal that was ignored
// stays ignored (nohup's SIGHUP, a shell's SIGTSTP without job control): it
// cannot end or stop us, so there is no terminal to give back for it.
void Enable(const Terminal& terminal);
// Puts back what each signal did before, where ours is still its action (a
// handler installed after us, which may call ours in turn, is left). True
// when the terminal is still to be given back (no handler did it), which is
// then the caller's work.
[[nodiscard]] bool Disable();
// Whether SIGCONT (the process stopped and went on, or an earlier handler
// chose to go on after a fatal signal) or SIGWINCH came since the last ask.
[[nodiscard]] bool TakeContinued();
[[nodiscard]] bool TakeResized();

}  // namespace platform::terminal_signals
