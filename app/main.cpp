// The program's entry: the PC on the real terminal, then TARVIK on it.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <string>

#include "driver/tarvik.h"
#include "platform/machine.h"
#include "platform/terminal/terminal_backend.h"

namespace {

constexpr int kNoTerminal = 2;
constexpr int kStartFailed = 1;  // the terminal could not be set up, or the run failed

std::string HostCurrentDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
}

}  // namespace

int main(int /*argc*/, char** argv) {
  if (!platform::TerminalBackend::StdioIsTerminal()) {
    std::fputs("tarvik: standard input and output must be a terminal\n", stderr);
    return kNoTerminal;
  }
  platform::TerminalBackend term;
  std::string error;
  if (!term.Start(error)) {
    std::fprintf(stderr, "tarvik: %s\n", error.c_str());
    return kStartFailed;
  }
  int status = 0;
  std::string failure;
  try {
    platform::Machine m(term);
    m.dos.ConfigureFromHost(argv[0] != nullptr ? argv[0] : "tarvik", HostCurrentDirectory());
    status = tarvik::RunTarvik(m);
    // The last screen (the exit screen) is sent before the terminal is
    // given back: nothing waits after it that would send it.
    m.Present();
  } catch (const std::exception& e) {
    // Nothing below is meant to throw; if memory runs out all the same, the
    // terminal is still given back before the reason is shown.
    failure = e.what();
    status = kStartFailed;
  }
  term.Stop();
  if (!failure.empty()) std::fprintf(stderr, "tarvik: %s\n", failure.c_str());
  return status;
}
