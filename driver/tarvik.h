// The main module: start-up and banner, the settings cycle of one CD-ROM after
// another, and the exit screen.
#pragma once

#include "platform/machine.h"

namespace tarvik {

// Runs the program on a machine that is set up (drives mapped, start folder
// known). Returns the exit status.
int RunTarvik(platform::Machine& machine);

}  // namespace tarvik
