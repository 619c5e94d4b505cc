// The start of every program shown on the real terminal: the check that
// there is a terminal, its set-up, one Machine on it, and the terminal given
// back on every way out, with the reason for a failure said afterwards.
#pragma once

#include <functional>

#include "platform/machine.h"

namespace platform {

inline constexpr int kNoTerminalStatus = 2;
// The terminal could not be set up, or the run failed.
inline constexpr int kStartFailedStatus = 1;

// Runs body on a Machine shown on the terminal of stdin and stdout and
// returns its status. Without a terminal: one line on stderr naming the
// program, status kNoTerminalStatus, before anything else is done.
[[nodiscard]] int RunOnTerminal(const char* program_name, const std::function<int(Machine&)>& body);

}  // namespace platform
