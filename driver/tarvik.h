// The main module: start-up and banner, the settings cycle of one CD-ROM after
// another, and the exit screen.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"
#include "scan/run_state.h"

namespace tarvik {

// `--start-area`: the first form's STARTAREA, a number or one above the
// highest area of the control file.
struct StartAreaOption {
  enum class Kind { kNone, kNumber, kNext };
  Kind kind = Kind::kNone;
  int16_t number = 0;
};

// Puts the option into the settings just read.
void ApplyStartArea(Context& c, const StartAreaOption& start_area);

// Runs the program on a machine that is set up (drives mapped, start folder
// known). The settings are read once, from settings_file (a DOS name; empty
// for TARVIK.CFG in the program's folder); each later cycle starts from the
// settings of the run before.
// Returns the exit status.
[[nodiscard]] int RunTarvik(platform::Machine& machine, const std::string& settings_file = "",
              const StartAreaOption& start_area = {});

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

// After a scan that made every area (RunScan's answer) and found no
// listing at all (and skipped no folder, which might hold one): the lines
// that say so, and that the control file was left alone when there is one,
// its name shown as the run's messages show names. None after any other.
[[nodiscard]] std::vector<std::string> NoListingLines(Context& c, bool made_all);

// Start-up and the settings cycle, on state that the caller owns.
[[nodiscard]] int RunProgram(Context& c, const std::string& settings_file = "",
               const StartAreaOption& start_area = {});

}  // namespace tarvik
