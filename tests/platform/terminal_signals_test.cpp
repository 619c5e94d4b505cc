// The terminal back end's signal handlers beside other handlers of the
// process: the terminal is given back before the handler that was there
// before ours runs, that handler is called, and Stop puts back only what is
// still ours. Each case runs in a child process on a pty of its own, since
// signal actions belong to the whole process.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/terminal_backend.h"

namespace platform {
namespace {

// What the earlier handler saw, for the child to check after it returned.
volatile sig_atomic_t earlier_calls = 0;
volatile sig_atomic_t earlier_saw_cooked = 0;
int child_tty = -1;

bool Cooked(int fd) {
  termios now{};
  return tcgetattr(fd, &now) == 0 && (now.c_lflag & ECHO) && (now.c_lflag & ICANON);
}

void EarlierReturns(int /*sig*/) {
  earlier_calls = earlier_calls + 1;
  earlier_saw_cooked = Cooked(child_tty) ? 1 : 0;
}

// A sanitizer's way: report, then end the process.
void EarlierEnds(int /*sig*/) { _exit(Cooked(child_tty) ? 40 : 41); }

void Other(int /*sig*/) {}

bool HasHandler(int sig, void (*handler)(int)) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return !(now.sa_flags & SA_SIGINFO) && now.sa_handler == handler;
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

// Runs body in a child with the back end started on a new pty; gives the
// child's exit status (200 + the signal when one ended it) and whether the
// pty was left in its cooked mode. The body's checks end the child with a
// status of their own.
int RunInChild(int (*body)(TerminalBackend&), bool* left_cooked = nullptr) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    child_tty = slave;
    setenv("TERM", "xterm-256color", 1);
    TerminalBackend backend(slave, slave);
    std::string error;
    if (!backend.Start(error)) _exit(90);
    _exit(body(backend));
  }
  close(slave);
  // The pty's output is read away so the child never blocks on it.
  fcntl(master, F_SETFL, O_NONBLOCK);
  int status = 0;
  char buffer[4096];
  while (waitpid(pid, &status, WNOHANG) == 0) {
    while (read(master, buffer, sizeof buffer) > 0) {
    }
    usleep(1000);
  }
  if (left_cooked != nullptr) *left_cooked = Cooked(master);
  close(master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

TEST(TerminalSignals, WithNoEarlierHandlerTheSignalEndsTheProcessAfterTheTerminalIsGivenBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
    SCOPED_TRACE(strsignal(sig));
    bool cooked = false;
    static int raised;
    raised = sig;
    EXPECT_EQ(RunInChild(
                  [](TerminalBackend& backend) {
                    // Started over the default action (a sanitizer's
                    // handler would otherwise be there for SIGSEGV).
                    backend.Stop();
                    Install(raised, SIG_DFL);
                    std::string error;
                    if (!backend.Start(error)) return 91;
                    raise(raised);
                    return 99;
                  },
                  &cooked),
              200 + sig);
    EXPECT_TRUE(cooked);
  }
}

TEST(TerminalSignals, AnEarlierHandlerThatEndsTheProcessFindsTheTerminalRestored) {
  EXPECT_EQ(RunInChild([](TerminalBackend& backend) {
              Install(SIGSEGV, EarlierEnds);
              // The back end is started again over the earlier handler.
              backend.Stop();
              std::string error;
              if (!backend.Start(error)) return 91;
              if (Cooked(child_tty)) return 92;
              raise(SIGSEGV);
              return 93;
            }),
            40);
}

TEST(TerminalSignals, AnEarlierHandlerThatReturnsLetsTheProgramTakeTheTerminalAgain) {
  EXPECT_EQ(RunInChild([](TerminalBackend& backend) {
              Install(SIGTERM, EarlierReturns);
              backend.Stop();
              std::string error;
              if (!backend.Start(error)) return 91;
              raise(SIGTERM);
              if (earlier_calls != 1) return 92;
              if (!earlier_saw_cooked) return 93;
              if (HasHandler(SIGTERM, EarlierReturns)) return 94;  // ours is back in place
              std::vector<std::string> keys;
              backend.ReadKeys(keys, 0);  // the program's next read takes the terminal again
              if (Cooked(child_tty)) return 95;
              raise(SIGTERM);  // and gives it back again the next time
              if (earlier_calls != 2 || !earlier_saw_cooked) return 96;
              backend.Stop();
              if (!HasHandler(SIGTERM, EarlierReturns)) return 97;
              return 0;
            }),
            0);
}

TEST(TerminalSignals, StopPutsBackOnlyWhatIsStillOursAndIgnoredSignalsStayIgnored) {
  EXPECT_EQ(RunInChild([](TerminalBackend& backend) {
              backend.Stop();
              Install(SIGHUP, SIG_IGN);
              Install(SIGINT, EarlierReturns);
              std::string error;
              if (!backend.Start(error)) return 91;
              if (!HasHandler(SIGHUP, SIG_IGN)) return 92;
              Install(SIGINT, Other);  // someone else's, after ours
              backend.Stop();
              if (!HasHandler(SIGINT, Other)) return 93;
              if (!HasHandler(SIGHUP, SIG_IGN)) return 94;
              if (!HasHandler(SIGQUIT, SIG_DFL)) return 95;
              return 0;
            }),
            0);
}

// Ctrl-Z: the terminal is given back (its reset written, its settings
// restored) before the process stops, and taken up again (set up once more)
// by the next read after SIGCONT.
TEST(TerminalSignals, AStopGivesTheTerminalBackAndTheNextReadTakesItAgain) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // A group of its own, which the parent's makes no orphan: the kernel
    // lets it stop.
    setpgid(0, 0);
    close(master);
    setenv("TERM", "xterm-256color", 1);
    TerminalBackend backend(slave, slave);
    std::string error;
    if (!backend.Start(error)) _exit(90);
    if (Cooked(slave)) _exit(91);
    raise(SIGTSTP);
    // Running again: given back until the program reads or draws.
    if (!Cooked(slave)) _exit(92);
    std::vector<std::string> keys;
    backend.ReadKeys(keys, 0);
    if (Cooked(slave)) _exit(93);
    backend.Stop();
    _exit(0);
  }
  close(slave);
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::string before_stop, after_stop;
  bool stopped = false, cooked_while_stopped = false;
  int status = 0;
  char buffer[4096];
  for (;;) {
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) {
      (stopped ? after_stop : before_stop).append(buffer, static_cast<size_t>(n));
    }
    const pid_t done = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (done == pid && WIFSTOPPED(status)) {
      while ((n = read(master, buffer, sizeof buffer)) > 0) {
        before_stop.append(buffer, static_cast<size_t>(n));
      }
      stopped = true;
      cooked_while_stopped = Cooked(master);
      kill(pid, SIGCONT);
      continue;
    }
    if (done == pid) break;
    usleep(1000);
  }
  while (read(master, buffer, sizeof buffer) > 0) {
  }
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(cooked_while_stopped);
  // Set up, then given back last before the stop; set up again after it.
  const std::string paste_on = "\x1b[?2004h", paste_off = "\x1b[?2004l";
  ASSERT_NE(before_stop.rfind(paste_off), std::string::npos);
  EXPECT_LT(before_stop.rfind(paste_on), before_stop.rfind(paste_off));
  EXPECT_NE(after_stop.find(paste_on), std::string::npos);
}

}  // namespace
}  // namespace platform
