// The scan benchmark: the real walk, conversion and block writer over a
// synthetic CD (bench/make_cd), against the I/O floor that any tool doing
// the same job must pay, and the bytes the real terminal back end sends.
//
//   scan_bench scan     <cd folder> <work folder> getdate|plain
//   scan_bench floor    <cd folder> <work folder> getdate|plain   (after scan)
//   scan_bench terminal <cd folder> <work folder>
//
// Each prints one line of key=value figures; bench/run puts them together.
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/dialogs.h"
#include "dialogs/field_editor.h"
#include "platform/machine.h"
#include "platform/scripted/scripted_backend.h"
#include "platform/terminal/terminal_backend.h"
#include "scan/directory_walk.h"
#include "scan/run_state.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time this process has used so far, in user and in system
// mode.
struct Cpu {
  double user = 0;
  double system = 0;
  static Cpu Now() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
  }
  Cpu Since(const Cpu& start) const { return {user - start.user, system - start.system}; }
};

long PeakKilobytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Configure(tarvik::Settings& s, bool getdate) {
  s.CDROM = "D";
  s.TYPE = "CDROM";
  s.STORAGE = "C:\\OUT\\";
  s.UPLOAD = "C:\\UPLOAD\\";
  s.ACCESS = "NORMAL";
  s.FILESBBS = "FILES.BBS";
  s.CTLFILE = "C:\\AREAS.CTL";
  s.STARTAREA = 1;
  s.LINELENGTH = 70;
  s.LEFTMARGIN = 31;
  s.STARTCOLUMN = 14;
  s.ENDCOLUMN = 31;
  s.GETDESCRIPTION = 0;
  s.MAKEMULTI = -1;
  s.SINGLELINE = 0;
  s.REMOVEDATE = getdate ? 0 : -1;
  s.GETDATE = getdate ? -1 : 0;
}

// One whole scan on the given back end, as the driver runs it; the time
// includes closing (and so flushing) every file.
double RunScan(platform::Backend& backend, const std::string& cd, const std::string& work,
               bool getdate, bool for_unix, int16_t& areas, Cpu& cpu) {
  std::filesystem::remove_all(work + "/OUT");
  std::filesystem::create_directories(work + "/OUT");
  std::filesystem::create_directories(work + "/UPLOAD");
  platform::Machine machine(backend);
  tarvik::Dialogs dialogs(machine);
  tarvik::RunState run;
  tarvik::Context c{machine, dialogs, run};
  machine.dos.MapDrive('C', work);
  machine.dos.MapDrive('D', cd);
  machine.dos.SetStart(work + "/TARVIK.EXE", work);
  tarvik::SetupFieldTypes(dialogs);
  Configure(run.settings, getdate);
  // Output for Maximus for UNIX: LF lines, host paths resolved per block.
  if (for_unix) {
    run.settings.MAXIMUS = "UNIX";
    machine.files.SetLineEnd("\n");
  }

  const Cpu cpu_start = Cpu::Now();
  const Clock::time_point start = Clock::now();
  run.ControlFileNumber = static_cast<int16_t>(machine.files.FreeFile());
  if (machine.files.Open(run.ControlFileNumber, run.settings.CTLFILE,
                         platform::FileMode::kOutput) != platform::kOk) {
    std::fprintf(stderr, "scan_bench: the control file can not be created\n");
    std::exit(1);
  }
  machine.console.SetColour(15, 1);
  machine.console.ClearScreen();
  machine.dos.SelectDrive(3);
  machine.dos.ChangeDirectory("\\");
  int16_t depth = 5;
  WalkDirectory(c, depth, run.AbortFlag);
  machine.files.CloseAll();
  machine.Present();
  const double seconds = Seconds(start);
  cpu = Cpu::Now().Since(cpu_start);
  areas = static_cast<int16_t>(run.settings.STARTAREA - 1);
  if (run.AbortFlag != 0) {
    std::fprintf(stderr, "scan_bench: the scan ended early\n");
    std::exit(1);
  }
  return seconds;
}

// The tree in the order the scan walks it: pre-order, names sorted.
struct Folder {
  std::string host;  // host path
  std::string dos;   // \G0000\S000
  bool has_listing = false;
  std::vector<std::string> subfolders;
};

Folder ReadFolder(const std::string& host, const std::string& dos) {
  Folder f{host, dos, false, {}};
  DIR* dir = opendir(host.c_str());
  if (dir == nullptr) return f;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_dir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_dir = stat((host + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (is_dir) {
      f.subfolders.push_back(name);
    } else if (name == "FILES.BBS") {
      f.has_listing = true;
    }
  }
  closedir(dir);
  std::sort(f.subfolders.begin(), f.subfolders.end());
  return f;
}

// The least work of the same job: find every listing, read it, stat every
// file it names (with GETDATE), and write the bytes the scan wrote.
struct Floor {
  bool getdate = false;
  std::vector<std::string> outputs;  // FILESn.BBS of the scan, by area
  std::string control;
  std::string target;
  size_t area = 0;
  size_t stats = 0;

  void Write(const std::string& path, const std::string& bytes) const {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        close(fd) != 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }

  void Visit(const std::string& host, const std::string& dos) {
    const Folder f = ReadFolder(host, dos);
    if (f.has_listing) {
      const std::string listing = ReadAll(host + "/FILES.BBS");
      if (getdate) {
        size_t start = 0;
        while (start < listing.size()) {
          size_t end = listing.find('\n', start);
          if (end == std::string::npos) end = listing.size();
          if (end - start > 12 && listing[start] != ' ') {
            std::string name = listing.substr(start, 12);
            name.erase(name.find_last_not_of(' ') + 1);
            struct stat st {};
            stat((host + "/" + name).c_str(), &st);
            ++stats;
          }
          start = end + 1;
        }
      }
      ++area;
      Write(target + "/FILES" + std::to_string(area) + ".BBS",
            area <= outputs.size() ? outputs[area - 1] : std::string());
    }
    for (const std::string& name : f.subfolders) {
      Visit(host + "/" + name, (dos == "\\" ? "" : dos) + "\\" + name);
    }
  }
};

// The text the walk prints: the path line and the empty line of every
// folder, the two lines of every area (line ends counted as one byte).
size_t PrintedText(const std::string& host, const std::string& dos, size_t& area) {
  const Folder f = ReadFolder(host, dos);
  size_t bytes = 2 + dos.size() + 1 + 1;
  if (f.has_listing) {
    ++area;
    bytes += std::string("Found FILES.BBS.  ").size() + 1;
    bytes +=
        std::string("Transferring FILES.BBS to C:\\OUT\\FILES" + std::to_string(area) + ".BBS now.")
            .size() +
        1;
  }
  for (const std::string& name : f.subfolders) {
    bytes += PrintedText(host + "/" + name, (dos == "\\" ? "" : dos) + "\\" + name, area);
  }
  return bytes;
}

int Usage() {
  std::fprintf(stderr,
               "usage: scan_bench scan|floor <cd> <work> getdate|plain [unix]\n"
               "       scan_bench terminal <cd> <work>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string mode = argv[1];
  const std::string cd = argv[2];
  const std::string work = argv[3];
  const bool getdate = argc > 4 && std::string(argv[4]) == "getdate";
  const bool for_unix = argc > 5 && std::string(argv[5]) == "unix";

  if (mode == "scan") {
    platform::ScriptedBackend backend;
    int16_t areas = 0;
    Cpu cpu;
    const double seconds = RunScan(backend, cd, work, getdate, for_unix, areas, cpu);
    std::printf("seconds=%.4f user=%.4f system=%.4f peak_kb=%ld areas=%d\n", seconds, cpu.user,
                cpu.system, PeakKilobytes(), areas);
    return 0;
  }
  if (mode == "floor") {
    Floor floor;
    floor.getdate = getdate;
    for (size_t area = 1;; ++area) {
      const std::string path = work + "/OUT/FILES" + std::to_string(area) + ".BBS";
      if (!std::filesystem::exists(path)) break;
      floor.outputs.push_back(ReadAll(path));
    }
    floor.control = ReadAll(work + "/AREAS.CTL");
    floor.target = work + "/FLOOR";
    std::filesystem::remove_all(floor.target);
    std::filesystem::create_directories(floor.target);
    const Cpu cpu_start = Cpu::Now();
    const Clock::time_point start = Clock::now();
    floor.Visit(cd, "\\");
    floor.Write(floor.target + "/AREAS.CTL", floor.control);
    const double seconds = Seconds(start);
    const Cpu cpu = Cpu::Now().Since(cpu_start);
    std::printf("seconds=%.4f user=%.4f system=%.4f areas=%zu stats=%zu\n", seconds, cpu.user,
                cpu.system, floor.area, floor.stats);
    return 0;
  }
  if (mode == "terminal") {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      std::perror("openpty");
      return 1;
    }
    setenv("TERM", "xterm-256color", 1);
    std::atomic<uint64_t> received{0};
    std::thread drain([&] {
      char buffer[65536];
      for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        received += static_cast<uint64_t>(n);
      }
    });
    uint64_t sent = 0, frames = 0;
    double seconds = 0;
    {
      platform::TerminalBackend backend(slave, slave);
      std::string error;
      if (!backend.Start(error)) {
        std::fprintf(stderr, "scan_bench: %s\n", error.c_str());
        return 1;
      }
      const uint64_t before = backend.statistics().bytes_written;
      int16_t areas = 0;
      Cpu cpu;
      seconds = RunScan(backend, cd, work, false, false, areas, cpu);
      sent = backend.statistics().bytes_written - before;
      frames = backend.statistics().frames;
      backend.Stop();
    }
    close(slave);
    drain.join();
    close(master);
    size_t area = 0;
    const size_t text = PrintedText(cd, "\\", area);
    std::printf("term_bytes=%llu text_bytes=%zu ratio=%.3f frames=%llu seconds=%.4f\n",
                static_cast<unsigned long long>(sent), text,
                text ? static_cast<double>(sent) / text : 0.0,
                static_cast<unsigned long long>(frames), seconds);
    return 0;
  }
  return Usage();
}
