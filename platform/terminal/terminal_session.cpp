#include "platform/terminal/terminal_session.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/terminal/terminal_backend.h"

namespace platform {

int RunOnTerminal(const char* program_name, const std::function<int(Machine&)>& body) {
  if (!TerminalBackend::StdioIsTerminal()) {
    std::fprintf(stderr, "%s: standard input and output must be a terminal\n", program_name);
    return kNoTerminalStatus;
  }
  TerminalBackend terminal;
  std::string error;
  if (!terminal.Start(error)) {
    std::fprintf(stderr, "%s: %s\n", program_name, error.c_str());
    return kStartFailedStatus;
  }
  int status = 0;
  std::string failure;
  try {
    Machine machine(terminal);
    status = body(machine);
    // The last screen is sent before the terminal is given back: nothing
    // waits after it that would send it.
    machine.Present();
  } catch (const std::exception& e) {
    // Nothing below is meant to throw; if memory runs out all the same, the
    // terminal is still given back before the reason is shown.
    failure = e.what();
    status = kStartFailedStatus;
  }
  terminal.Stop();
  if (!failure.empty()) std::fprintf(stderr, "%s: %s\n", program_name, failure.c_str());
  return status;
}

}  // namespace platform
