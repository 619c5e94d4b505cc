// The program's entry: the PC on the real terminal, then TARVIK on it.
#include <unistd.h>

#include <climits>
#include <string>

#include "driver/tarvik.h"
#include "platform/machine.h"
#include "platform/terminal/terminal_session.h"

namespace {

std::string HostCurrentDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
}

}  // namespace

int main(int /*argc*/, char** argv) {
  return platform::RunOnTerminal("tarvik", [argv](platform::Machine& m) {
    m.dos.ConfigureFromHost(argv[0] != nullptr ? argv[0] : "tarvik", HostCurrentDirectory());
    return tarvik::RunTarvik(m);
  });
}
