// The main module: start-up and banner, the settings cycle of one CD-ROM after
// another, and the exit screen.
#pragma once

#include <string>

#include "platform/machine.h"
#include "scan/run_state.h"

namespace tarvik {

// Runs the program on a machine that is set up (drives mapped, start folder
// known). The settings are read once, from settings_file (a DOS name; empty
// for TARVIK.CFG in the program's folder); each later cycle starts from the
// settings of the run before.
// Returns the exit status.
[[nodiscard]] int RunTarvik(platform::Machine& machine, const std::string& settings_file = "");

// Notes the drive and directory current at start and makes the directory of
// the program's own file current.
void FindProgramDirectory(Context& c);

// The exit screen: farewell, start drive, directory and colours given back,
// every file closed. Afterwards ProgramEnded is true.
void ExitProgram(Context& c);

// One scan of the CDROM drive from its root, with the files-found line.
// True when the walk went through the whole drive and every listing found
// has its area (none was skipped for what Maximus would misread).
[[nodiscard]] bool RunScan(Context& c);

// Start-up and the settings cycle, on state that the caller owns.
[[nodiscard]] int RunProgram(Context& c, const std::string& settings_file = "");

}  // namespace tarvik
