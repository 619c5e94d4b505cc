// The program's entry: the command line, then TARVIK on the PC, shown on the
// real terminal or, for a batch run, on the standard streams.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "driver/batch_run.h"
#include "driver/tarvik.h"
#include "platform/archive_reader.h"
#include "platform/batch/batch_backend.h"
#include "platform/dos/dos.h"
#include "platform/dos/drive_map.h"
#include "platform/machine.h"
#include "platform/terminal/terminal_session.h"

namespace {

constexpr int kWrongUse = 2;

// Whoever started us may have closed a standard stream (cron jobs, scripts
// with >&-): its number would go to the next file we open, and the lines
// meant for the stream would land in that file.
void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);  // takes the lowest free number: fd
    }
  }
}

std::string HostCurrentDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
}

// Why the settings file cannot be read, or "" when it can: named on the
// command line, it must be there (unlike the TARVIK.CFG beside the program).
std::string SettingsFileProblem(const std::string& path) {
  // Non-blocking, so that a named pipe is refused instead of waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  std::string problem;
  if (fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    problem = std::strerror(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    problem = "not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > platform::kMostSettingsBytes) {
    problem = platform::kSettingsTooLarge;
  }
  close(fd);
  return problem;
}

tarvik::StartAreaOption StartArea(const tarvik::CommandLine& line) {
  tarvik::StartAreaOption option;
  if (line.start_area_next) {
    option.kind = tarvik::StartAreaOption::Kind::kNext;
  } else if (line.start_area > 0) {
    option.kind = tarvik::StartAreaOption::Kind::kNumber;
    option.number = static_cast<int16_t>(line.start_area);
  }
  return option;
}

std::string ReadMountTable() {
  std::ifstream in("/proc/self/mounts", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// --list-drives: the drive map as a run would have it, one drive a line.
int ListDrives(const tarvik::CommandLine& line, const char* argv0) {
  platform::Dos dos;
  dos.ConfigureFromHost(argv0, HostCurrentDirectory(), line.config_file);
  const std::string mounts = ReadMountTable();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string folder = dos.DriveFolder(letter);
    if (!folder.empty()) {
      const std::string drive =
          platform::DriveListLine(platform::Host::Real(), letter, folder, mounts);
      std::printf("%s\n", drive.c_str());
    }
  }
  return 0;
}

// The batch run's first line: which settings file it read, or where it
// looked for one in vain.
std::string SettingsLine(platform::Dos& dos, const char* argv0) {
  const std::string settings = dos.SettingsPath();
  std::string host;
  if (!settings.empty() && dos.Resolve(settings, false, host) == platform::kOk) {
    return "settings: " + settings + " (" + host + ")";
  }
  const char* path_env = std::getenv("PATH");
  const std::string cwd = HostCurrentDirectory();
  const std::string program =
      platform::FindProgramFile(platform::Host::Real(), argv0, cwd, path_env ? path_env : "");
  return "settings: none; no TARVIK.CFG beside the program (" +
         (program.empty() ? std::string("not found") : platform::HostDirName(program)) +
         ") or in the current folder (" + cwd + ")";
}

// The batch run on the standard streams.
int RunWithoutScreen(const tarvik::CommandLine& line, const char* argv0) {
  // A reader of standard output that has gone (`| head -1`) is a failed
  // write the run tells of and ends on, not a signal that ends it unheard.
  std::signal(SIGPIPE, SIG_IGN);
  platform::BatchBackend backend(stdout, stderr);
  tarvik::BatchResult result;
  try {
    platform::Machine m(backend);
    m.dos.ConfigureFromHost(argv0, HostCurrentDirectory(), line.config_file);
    tarvik::BatchOptions options;
    options.settings_file = m.dos.SettingsPath();
    if (!line.config_file.empty() && options.settings_file.empty()) {
      result = {tarvik::kBatchFailed,
                "no drive letter is left for the folder of " + line.config_file};
    } else {
      options.append = line.append;
      options.overwrite = line.overwrite;
      options.no_prompt = line.no_prompt;
      options.start_area = StartArea(line);
      options.settings_line = SettingsLine(m.dos, argv0);
      options.update = line.update;
      options.dry_run = line.dry_run;
      options.add_files = line.add_files;
      result = tarvik::RunBatch(m, options);
    }
  } catch (const std::exception& e) {
    result = {tarvik::kBatchFailed, e.what()};
  }
  std::fflush(stdout);
  if (!result.message.empty()) std::fprintf(stderr, "tarvik: %s\n", result.message.c_str());
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  // A scan that adds files looks into every archive it adds.
  platform::ReadTimeZoneOnce();
  const tarvik::CommandLine line = tarvik::ReadCommandLine(argc, argv);
  switch (line.action) {
    case tarvik::CommandLine::Action::kHelp:
      std::fputs(tarvik::UsageText().c_str(), stdout);
      return 0;
    case tarvik::CommandLine::Action::kVersion:
      std::fputs(TARVIK_BUILD[0] != '\0' ? "tarvik " TARVIK_VERSION " (git " TARVIK_BUILD ")\n"
                                         : "tarvik " TARVIK_VERSION "\n",
                 stdout);
      return 0;
    case tarvik::CommandLine::Action::kWrongUse:
      std::fprintf(stderr, "tarvik: %s\n%s", line.error.c_str(), tarvik::UsageText().c_str());
      return kWrongUse;
    case tarvik::CommandLine::Action::kRun:
      break;
  }
  if (!line.config_file.empty()) {
    const std::string problem = SettingsFileProblem(line.config_file);
    if (!problem.empty()) {
      std::fprintf(stderr, "tarvik: cannot read the settings file %s: %s\n",
                   line.config_file.c_str(), problem.c_str());
      return kWrongUse;
    }
  }
  const char* argv0 = argv[0] != nullptr ? argv[0] : "tarvik";
  if (line.list_drives) return ListDrives(line, argv0);
  if (line.batch) return RunWithoutScreen(line, argv0);
  return platform::RunOnTerminal("tarvik", [&line, argv0](platform::Machine& m) {
    m.dos.ConfigureFromHost(argv0, HostCurrentDirectory(), line.config_file);
    return tarvik::RunTarvik(m, m.dos.SettingsPath(), StartArea(line));
  });
}
