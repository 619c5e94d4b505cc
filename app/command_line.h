// The command line of tarvik: GNU-style options read with getopt_long, and
// the usage text.
#pragma once

#include <string>

namespace tarvik {

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kWrongUse };
  Action action = Action::kRun;
  std::string config_file;  // host path; empty: TARVIK.CFG beside the program
  bool batch = false;
  bool append = false;
  bool overwrite = false;
  bool no_prompt = false;
  // --start-area: 0 when not given, else the number; or next.
  int start_area = 0;
  bool start_area_next = false;
  // --list-drives: print the drive map and exit.
  bool list_drives = false;
  bool update = false;
  bool dry_run = false;
  bool add_files = false;
  // kWrongUse: the one line that names what was wrong.
  std::string error;
};

// Reads the options. Help and version are taken as soon as they are met;
// the first wrong use ends the reading.
[[nodiscard]] CommandLine ReadCommandLine(int argc, char** argv);

// The usage text, ending in a newline.
[[nodiscard]] std::string UsageText();

}  // namespace tarvik
