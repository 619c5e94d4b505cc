#include "app/command_line.h"

#include <getopt.h>

namespace tarvik {

namespace {

enum LongOnly { kBatch = 256, kAppend, kOverwrite, kNoPrompt, kAddFiles, kVersion };

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"config", required_argument, nullptr, 'c'},
    {"batch", no_argument, nullptr, kBatch},
    {"append", no_argument, nullptr, kAppend},
    {"overwrite", no_argument, nullptr, kOverwrite},
    {"no-prompt", no_argument, nullptr, kNoPrompt},
    {"add-files", no_argument, nullptr, kAddFiles},
    {nullptr, 0, nullptr, 0},
};

CommandLine WrongUse(std::string error) {
  CommandLine wrong;
  wrong.action = CommandLine::Action::kWrongUse;
  wrong.error = std::move(error);
  return wrong;
}

// The option as it was written, for a message about it.
std::string Written(int argc, char** argv, int index) {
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
    const int option = getopt_long(argc, argv, ":hc:", kOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h':
        line.action = CommandLine::Action::kHelp;
        return line;
      case kVersion:
        line.action = CommandLine::Action::kVersion;
        return line;
      case 'c':
        line.config_file = optarg;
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
      case kAddFiles:
        line.add_files = true;
        break;
      case ':':
        return WrongUse("option '" + Written(argc, argv, optind) + "' needs a file name");
      default:
        if (optopt != 0) return WrongUse(std::string("unknown option '-") + char(optopt) + "'");
        return WrongUse("unknown option '" + Written(argc, argv, optind) + "'");
    }
  }
  if (optind < argc) return WrongUse("unexpected argument '" + std::string(argv[optind]) + "'");
  if (line.append && line.overwrite) {
    return WrongUse("options '--append' and '--overwrite' exclude each other");
  }
  if (!line.batch) {
    if (line.append) return WrongUse("option '--append' is for a batch run (--batch)");
    if (line.overwrite) return WrongUse("option '--overwrite' is for a batch run (--batch)");
    if (line.no_prompt) return WrongUse("option '--no-prompt' is for a batch run (--batch)");
    if (line.add_files) return WrongUse("option '--add-files' is for a batch run (--batch)");
  }
  return line;
}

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
         "      --no-prompt    batch run: with GETDESCRIPTION on, describe each area by\n"
         "                     its folder path\n"
         "      --add-files    batch run: as ADDFILES=TRUE, add the files no listing\n"
         "                     names, and list the folders that have no listing\n"
         "  -h, --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "\n"
         "Exit status: 0 when every area was made, 1 when a setting failed or the scan\n"
         "ended early, 2 for a wrong use or when the run needs a terminal or an option.\n";
}

}  // namespace tarvik
