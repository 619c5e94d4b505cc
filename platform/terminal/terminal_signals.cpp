#include "platform/terminal/terminal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::terminal_signals {
namespace {

// What the handlers need to give the terminal back. Handlers can reach
// nothing but static storage, so this is the one piece of process-wide state
// of the terminal: filled by Enable, emptied by Disable, and only read (with
// async-signal-safe calls) in the handlers.
struct SignalShared {
  volatile sig_atomic_t active = 0;
  int input_fd = -1;
  int output_fd = -1;
  int wake_fd = -1;  // write end of the self-pipe that wakes poll()
  termios saved{};
  std::array<char, kLongestReset> reset{};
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

// Ours, kept where the signal was not ignored.
void Install(int sig, struct sigaction action) {
  sigemptyset(&action.sa_mask);
  shared.installed[sig] = false;
  if (sigaction(sig, nullptr, &shared.before[sig]) != 0) return;
  if (!(shared.before[sig].sa_flags & SA_SIGINFO) && shared.before[sig].sa_handler == SIG_IGN) {
    return;
  }
  shared.installed[sig] = sigaction(sig, &action, nullptr) == 0;
}

struct sigaction WithInfo(void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  return action;
}

void PutBack(int sig) {
  if (!shared.installed[sig]) return;
  shared.installed[sig] = false;
  struct sigaction now {};
  if (sigaction(sig, nullptr, &now) == 0 && OursInstalled(sig, now)) {
    sigaction(sig, &shared.before[sig], nullptr);
  }
}

}  // namespace

bool InUse() { return shared.active != 0; }

void Enable(const Terminal& terminal) {
  const size_t length = std::min(terminal.reset.size(), shared.reset.size());
  shared.input_fd = terminal.input_fd;
  shared.output_fd = terminal.output_fd;
  shared.wake_fd = terminal.wake_fd;
  shared.saved = terminal.saved;
  std::memcpy(shared.reset.data(), terminal.reset.data(), length);
  shared.reset_length = length;
  shared.resized = 0;
  shared.continued = 0;
  shared.active = 1;
  if (!shared.exit_hook) {
    shared.exit_hook = true;
    std::atexit(RestoreAtExit);
  }
  for (int sig : kFatalSignals) Install(sig, WithInfo(OnFatalSignal));
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  stop.sa_flags = SA_RESTART;
  Install(SIGTSTP, stop);
  Install(SIGCONT, WithInfo(OnContinue));
  Install(SIGWINCH, WithInfo(OnResize));
}

bool Disable() {
  for (int sig : kFatalSignals) PutBack(sig);
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) PutBack(sig);
  const bool held = shared.active != 0;
  shared.active = 0;
  shared.wake_fd = -1;
  return held;
}

bool TakeContinued() {
  if (!shared.continued) return false;
  shared.continued = 0;
  return true;
}

bool TakeResized() {
  if (!shared.resized) return false;
  shared.resized = 0;
  return true;
}

}  // namespace platform::terminal_signals
