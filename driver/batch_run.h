// The batch run: one CD-ROM scanned with no form, no screen and no keyboard,
// for scripts. The settings are read and tested as for the form, the scan is
// the screen's, and the questions are answered by the command line.
#pragma once

#include <string>

#include "driver/tarvik.h"
#include "platform/machine.h"
#include "scan/run_state.h"

namespace tarvik {

struct BatchOptions {
  // The settings file (a DOS name); empty for TARVIK.CFG in the program's
  // folder.
  std::string settings_file;
  // What to do with a control file that is already there: neither refuses
  // the run before anything is written.
  bool append = false;
  bool overwrite = false;
  // Or update it: the areas of folders it has are made again under their
  // numbers, new folders get numbers after its highest.
  bool update = false;
  // Print what the run would do, and write no file.
  bool dry_run = false;
  // GETDESCRIPTION on: the areas take their folder paths as descriptions.
  bool no_prompt = false;
  // The first line of standard output once the settings are read: which
  // file they came from, or where none was found.
  std::string settings_line;
  // --start-area: a number for STARTAREA, or next. Without next, a scan
  // that would give a number the control file has is refused.
  StartAreaOption start_area;
  // ADDFILES on, whatever the settings file says.
  bool add_files = false;
};

inline constexpr int kBatchMade = 0;     // every area was made
inline constexpr int kBatchFailed = 1;   // a setting failed, or the scan ended early
inline constexpr int kBatchRefused = 2;  // the run needs an option it was not given

struct BatchResult {
  int status = kBatchMade;
  // Why the run was refused or failed, when no box of the run has said it
  // already; for the caller to say.
  std::string message;
};

// The settings' messages and the scan's boxes go out as the back end shows
// them; at the end, the next free area number is printed ("next area: 118").
[[nodiscard]] BatchResult RunBatch(platform::Machine& machine, const BatchOptions& options);

}  // namespace tarvik
