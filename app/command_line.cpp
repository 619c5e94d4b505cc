/*
 * Turns the program's arguments into one CommandLine value that main switches on, and holds the
 * usage text. ReadCommandLine lets getopt_long pick the options apart, fills the fields one by
 * one, and checks combinations after the last option is read, so options may come in whatever
 * order. A failure leaves through WrongUse, which carries a one-line message and prints nothing
 * itself. getopt's state lives in C library globals (optind, optarg, optopt), so calls must not
 * overlap between threads.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <utility>

#include "scan/run_state.h"

namespace tarvik {

namespace {

// The codes start at 256, above every character value, so that a long-only option can't be
// mistaken for a short one such as 'c'.
enum LongOnly {
  kBatch = 256,
  kAppend,
  kOverwrite,
  kNoPrompt,
  kVersion,
  kStartArea,
  kListDrives,
  kUpdate,
  kDryRun,
  kAddFiles
};

// With a null flag pointer getopt_long returns the last column, so -h and --help reach the same
// case. A new option needs an entry here and a case in ReadCommandLine; without the case it would
// end in the default branch as a wrong use. The all-zero entry ends the table.
constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"config", required_argument, nullptr, 'c'},
    {"batch", no_argument, nullptr, kBatch},
    {"append", no_argument, nullptr, kAppend},
    {"overwrite", no_argument, nullptr, kOverwrite},
    {"no-prompt", no_argument, nullptr, kNoPrompt},
    {"start-area", required_argument, nullptr, kStartArea},
    {"list-drives", no_argument, nullptr, kListDrives},
    {"update", no_argument, nullptr, kUpdate},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"add-files", no_argument, nullptr, kAddFiles},
    {nullptr, 0, nullptr, 0},
};

// Starts from a fresh CommandLine, so options read before the error are dropped.
CommandLine WrongUse(std::string error) {
  CommandLine wrong;
  wrong.action = CommandLine::Action::kWrongUse;
  wrong.error = std::move(error);
  return wrong;
}

// The area number of --start-area's value (1 to 32767, digits only); 0 for
// anything else.
int AreaNumber(const std::string& value) {
  // Five digits at most keep n at 99999 or below, so the sum can't overflow an int. Leading zeros
  // count as digits: "00012" gives 12, "000012" is refused.
  if (value.empty() || value.size() > 5) return 0;
  int n = 0;
  for (const char ch : value) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n <= kLastAreaNumber ? n : 0;
}

// The option as it was written, for a message about it.
std::string Written(int argc, char** argv, int index) {
  // getopt has already moved past the word, hence index - 1. The bounds keep the read within
  // argv[0] to argv[argc - 1].
  return index > 0 && index <= argc && argv[index - 1] != nullptr ? argv[index - 1] : "";
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  // getopt keeps its place in globals of the C library: start afresh, and
  // keep its own messages off, so that each wrong use is said once, here.
  optind = 0;
  opterr = 0;
  for (;;) {
    // The leading colon makes getopt return ':' for a missing value instead of '?', which keeps
    // that case apart from unknown options.
    const int option = getopt_long(argc, argv, ":hc:", kOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h':
        // Returns before the checks below the loop, so "--append --help" shows the help even
        // without --batch.
        line.action = CommandLine::Action::kHelp;
        return line;
      case kVersion:
        line.action = CommandLine::Action::kVersion;
        return line;
      case 'c':
        line.config_file = optarg;
        // An empty name, as from "--config=", must stop here: later it would read as no --config
        // given.
        if (line.config_file.empty()) return WrongUse("option '--config' needs a file name");
        break;
      case kBatch:
        line.batch = true;
        break;
      case kAppend:
        line.append = true;
        break;
      case kOverwrite:
        line.overwrite = true;
        break;
      case kNoPrompt:
        line.no_prompt = true;
        break;
      case kUpdate:
        line.update = true;
        break;
      case kDryRun:
        line.dry_run = true;
        break;
      case kListDrives:
        line.list_drives = true;
        break;
      case kStartArea:
        line.start_area_next = std::string(optarg) == "next";
        // Both fields are set each time, so the last --start-area wins: "--start-area=5
        // --start-area=next" leaves 0 and true.
        line.start_area = line.start_area_next ? 0 : AreaNumber(optarg);
        if (!line.start_area_next && line.start_area == 0) {
          return WrongUse("option '--start-area' needs a number from 1 to 32767 or 'next', not '" +
                          std::string(optarg) + "'");
        }
        break;
      case kAddFiles:
        line.add_files = true;
        break;
      case ':':
        // optopt holds the code of the option lacking its value. Only --start-area and --config
        // take one, so the line below means --config or -c.
        if (optopt == kStartArea) return WrongUse("option '--start-area' needs a number or 'next'");
        return WrongUse("option '" + Written(argc, argv, optind) + "' needs a file name");
      default: {
        const std::string written = Written(argc, argv, optind);
        // A long option known but given a value (--batch=1): getopt names it
        // by its code, which is no letter.
        if (optopt != 0 && written.rfind("--", 0) == 0) {
          return WrongUse("option '" + written.substr(0, written.find('=')) +
                          "' takes no value");
        }
        if (optopt != 0) return WrongUse(std::string("unknown option '-") + char(optopt) + "'");
        // For a long name it doesn't know, getopt_long sets optopt to 0; the word is quoted whole,
        // with its "=value" if it has one.
        return WrongUse("unknown option '" + written + "'");
      }
    }
  }
  // GNU getopt moves words that are no options to the end, so argv[optind] is the first of them.
  if (optind < argc) return WrongUse("unexpected argument '" + std::string(argv[optind]) + "'");
  // One answer to the question about a control file that is there.
  const std::pair<bool, const char*> answers[] = {
      {line.append, "--append"}, {line.overwrite, "--overwrite"}, {line.update, "--update"}};
  const char* given = nullptr;
  // Names follow the table's order, not the user's: "--update --append" reports '--append' and
  // '--update'.
  for (const auto& [set, name] : answers) {
    if (!set) continue;
    if (given != nullptr) {
      return WrongUse(std::string("options '") + given + "' and '" + name +
                      "' exclude each other");
    }
    given = name;
  }
  // Runs after the loop so that "--append --batch" passes. --config, --start-area and
  // --list-drives work without --batch and aren't checked.
  if (!line.batch) {
    if (line.append) return WrongUse("option '--append' is for a batch run (--batch)");
    if (line.overwrite) return WrongUse("option '--overwrite' is for a batch run (--batch)");
    if (line.update) return WrongUse("option '--update' is for a batch run (--batch)");
    if (line.no_prompt) return WrongUse("option '--no-prompt' is for a batch run (--batch)");
    if (line.dry_run) return WrongUse("option '--dry-run' is for a batch run (--batch)");
    if (line.add_files) return WrongUse("option '--add-files' is for a batch run (--batch)");
  }
  // Here action is still kRun, and at most one of append, overwrite and update is set.
  return line;
}

// Nothing ties this text to kOptions, so a changed option must be changed here by hand too.
std::string UsageText() {
  return "Usage: tarvik [OPTION]...\n"
         "Makes Maximus file areas of the folder listings (FILES.BBS) of a CD-ROM.\n"
         "Without options it starts the full-screen program on the terminal.\n"
         "\n"
         "  -c, --config=FILE  read the settings and DRIVE lines from FILE instead of\n"
         "                     the TARVIK.CFG beside the program\n"
         "      --batch        scan one CD-ROM as the settings say, with no screen;\n"
         "                     progress on standard output, messages on standard error\n"
         "      --append       batch run: add the areas to an existing control file\n"
         "      --overwrite    batch run: start an existing control file anew\n"
         "      --update       batch run: make the areas of folders the control file has\n"
         "                     again under their numbers, new folders after the highest\n"
         "      --dry-run      batch run: print what the run would do, write no file\n"
         "      --no-prompt    batch run: with GETDESCRIPTION on, describe each area by\n"
         "                     its folder path\n"
         "      --add-files    batch run: as ADDFILES=TRUE, add the files no listing\n"
         "                     names, and list the folders that have no listing\n"
         "      --start-area=N|next\n"
         "                     the first area number instead of STARTAREA; next is one\n"
         "                     above the highest area of the control file\n"
         "      --list-drives  show the drive letters, their folders and file systems,\n"
         "                     and exit\n"
         "  -h, --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "\n"
         "Exit status: 0 when every area was made, 1 when a setting failed, the scan\n"
         "ended early or left a folder without an area, 2 for a wrong use or when the\n"
         "run needs a terminal or an option.\n";
}

}  // namespace tarvik
