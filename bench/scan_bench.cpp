// The scan benchmark: the real walk, conversion and block writer over a
// synthetic CD (bench/make_cd), against two I/O floors that any tool doing
// the same job must pay, and the bytes the real terminal back end sends.
// The plain floor works with full paths as a simple tool would; the tight
// floor holds a descriptor for every folder of the walk and works relative
// to it, so that it makes the fewest system calls the job allows.
//
//   scan_bench scan     <cd folder> <work folder> getdate|plain [unix] [single] [addfiles]
//   scan_bench floor    <cd folder> <work folder> getdate|plain   (after scan)
//   scan_bench tight    <cd folder> <work folder> getdate|plain   (after scan)
//   scan_bench terminal <cd folder> <work folder>
//   scan_bench diz      <cd folder> <work folder>
//   scan_bench dizfloor <cd folder> <work folder>
//
// Each prints one line of key=value figures; bench/run puts them together.
// A floor writes the bytes the scan wrote and then checks that the files it
// wrote match the scan's, one for one: a floor that missed a listing or
// wrote to the wrong area would make the figures lie, so it exits with
// status 3 and says which file differs.
//
// diz describes every unlisted ZIP file of the CD (make_cd's U*.ZIP) from
// the FILE_ID.DIZ inside, as the scan will, through libarchive; dizfloor
// finds and reads the same member by hand (one read of the file's end, the
// central directory walked for the name) and shapes it the same way. Both
// print the number of files described and the bytes of their lines, which
// must agree.
//
// The timed part of each mode lies between two marks, failed access() calls
// on the names kMarkStart and kMarkEnd, so that a system-call trace (bench/run
// uses strace) can count exactly what the timed part asked of the kernel.
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>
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
#include "platform/ascii.h"
#include "platform/machine.h"
#include "platform/scripted/scripted_backend.h"
#include "platform/terminal/terminal_backend.h"
#include "scan/directory_walk.h"
#include "scan/file_description.h"
#include "scan/run_state.h"
#include "tests/support/valid_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMarkStart = "/tarvik-bench-timed-part-starts";
constexpr const char* kMarkEnd = "/tarvik-bench-timed-part-ends";

// A failed access() that a system-call trace shows by its name.
void Mark(const char* name) { (void)access(name, F_OK); }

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

// Where the valid settings put the scan's outputs when C: is the work
// folder: C:\MAX\FILES\ and C:\MAX\AREAS.CTL.
std::string StorageFolder(const std::string& work) { return work + "/MAX/FILES"; }
std::string ControlFile(const std::string& work) { return work + "/MAX/AREAS.CTL"; }

// One whole scan on the given back end, as the driver runs it; the time
// includes closing (and so flushing) every file.
double RunScan(platform::Backend& backend, const std::string& cd, const std::string& work,
               bool getdate, bool for_unix, int16_t& areas, Cpu& cpu, bool single_line = false,
               bool add_files = false) {
  std::filesystem::remove_all(StorageFolder(work));
  std::filesystem::create_directories(StorageFolder(work));
  std::filesystem::create_directories(work + "/MAX/UPLOAD");
  platform::Machine machine(backend);
  tarvik::Dialogs dialogs(machine);
  tarvik::RunState run;
  tarvik::Context c{machine, dialogs, run};
  machine.dos.MapDrive('C', work);
  machine.dos.MapDrive('D', cd);
  machine.dos.SetStart(work + "/TARVIK.EXE", work);
  tarvik::SetupFieldTypes(dialogs);
  run.settings = tarvik::testing::ValidSettings();
  run.settings.REMOVEDATE = getdate ? 0 : -1;
  run.settings.GETDATE = getdate ? -1 : 0;
  run.settings.ADDFILES = add_files ? -1 : 0;
  const int16_t first_area = run.settings.STARTAREA;
  if (single_line) {
    run.settings.SINGLELINE = -1;
    run.settings.MAKEMULTI = 0;
  }
  // Output for Maximus for UNIX: LF lines, host paths resolved per block.
  if (for_unix) {
    run.settings.MAXIMUS = "UNIX";
    machine.files.SetLineEnd("\n");
  }

  Mark(kMarkStart);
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
  machine.dos.KeepWithinFolder(3);
  if (machine.dos.ChangeDirectory("\\") != platform::kOk) {
    std::fprintf(stderr, "scan_bench: the CD's root can not be entered\n");
    std::exit(1);
  }
  int16_t depth = 5;
  WalkDirectory(c, depth, run.AbortFlag);
  machine.files.CloseAll();
  machine.Present();
  const double seconds = Seconds(start);
  cpu = Cpu::Now().Since(cpu_start);
  Mark(kMarkEnd);
  areas = static_cast<int16_t>(run.settings.STARTAREA - first_area);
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

// What the scan wrote, read before a floor is timed: the floor writes the
// same bytes, and afterwards its files are checked against these.
struct ScanOutputs {
  size_t first_area = tarvik::testing::ValidSettings().STARTAREA;
  std::vector<std::string> listings;  // FILESn.BBS, the first area's first
  std::vector<std::string> folders;   // the Download folder of each area, D:\...
  std::string control;

  static ScanOutputs Load(const std::string& work) {
    ScanOutputs outputs;
    for (size_t nth = 1;; ++nth) {
      const std::string path = StorageFolder(work) + "/" + outputs.ListingName(nth);
      if (!std::filesystem::exists(path)) break;
      outputs.listings.push_back(ReadAll(path));
    }
    outputs.control = ReadAll(ControlFile(work));
    constexpr std::string_view kDownload = "\r\n    Download ";
    for (size_t at = outputs.control.find(kDownload); at != std::string::npos;
         at = outputs.control.find(kDownload, at + 1)) {
      const size_t start = outputs.control.find_first_not_of(' ', at + kDownload.size());
      const size_t end = outputs.control.find('\r', start);
      outputs.folders.push_back(outputs.control.substr(start, end - start));
    }
    return outputs;
  }

  // The file name of the nth area the scan made (counted from 1).
  std::string ListingName(size_t nth) const {
    return "FILES" + std::to_string(first_area + nth - 1) + ".BBS";
  }

  // The bytes of the nth area's listing; empty past the last area the scan
  // made, so that a floor that finds more listings than the scan still
  // writes something and the check after it names the difference.
  const std::string& Listing(size_t nth) const {
    static const std::string kNone;
    return nth <= listings.size() ? listings[nth - 1] : kNone;
  }

  // Exits with status 3 unless the floor found the scan's listing folders in
  // the scan's order and `folder` holds exactly the scan's files.
  void Check(const std::string& folder, const std::vector<std::string>& found,
             const char* floor) const {
    auto fail = [&](const std::string& what) {
      std::fprintf(stderr, "scan_bench: the %s floor's output differs from the scan's: %s\n",
                   floor, what.c_str());
      std::exit(3);
    };
    const size_t areas = found.size();
    if (areas != listings.size() || areas != folders.size()) {
      fail("it found " + std::to_string(areas) + " listings, the scan " +
           std::to_string(listings.size()) + " (" + std::to_string(folders.size()) +
           " blocks)");
    }
    for (size_t nth = 1; nth <= areas; ++nth) {
      if (found[nth - 1] != folders[nth - 1]) {
        fail(ListingName(nth) + " is of " + found[nth - 1] + ", the scan's of " +
             folders[nth - 1]);
      }
    }
    for (size_t nth = 1; nth <= areas; ++nth) {
      if (ReadAll(folder + "/" + ListingName(nth)) != listings[nth - 1]) {
        fail(ListingName(nth));
      }
    }
    if (std::filesystem::exists(folder + "/" + ListingName(areas + 1))) {
      fail(ListingName(areas + 1) + " is one too many");
    }
    if (ReadAll(folder + "/AREAS.CTL") != control) fail("AREAS.CTL");
  }
};

// The listing's lines that name a file: text in the first twelve columns.
// Calls `stat_name` with each name, as the scan's GETDATE looks them up.
template <class StatName>
size_t StatListedFiles(std::string_view listing, StatName stat_name) {
  size_t stats = 0;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    if (end - start > 12 && listing[start] != ' ') {
      std::string name(listing.substr(start, 12));
      name.erase(name.find_last_not_of(' ') + 1);
      stat_name(name);
      ++stats;
    }
    start = end + 1;
  }
  return stats;
}

void WriteOrExit(int fd, const std::string& bytes, const std::string& what) {
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      close(fd) != 0) {
    std::perror(what.c_str());
    std::exit(1);
  }
}

// The least work of the same job as a simple tool does it, with full paths:
// find every listing, read it, stat every file it names (with GETDATE), and
// write the bytes the scan wrote.
struct Floor {
  bool getdate = false;
  const ScanOutputs* outputs = nullptr;
  std::string target;
  size_t area = 0;
  size_t stats = 0;
  std::vector<std::string> found;  // each listing's folder, D:\...

  void Write(const std::string& path, const std::string& bytes) const {
    WriteOrExit(open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644), bytes, path);
  }

  void Visit(const std::string& host, const std::string& dos) {
    const Folder f = ReadFolder(host, dos);
    if (f.has_listing) {
      const std::string listing = ReadAll(host + "/FILES.BBS");
      if (getdate) {
        stats += StatListedFiles(listing, [&](const std::string& name) {
          struct stat st {};
          stat((host + "/" + name).c_str(), &st);
        });
      }
      ++area;
      found.push_back("D:" + dos);
      Write(target + "/" + outputs->ListingName(area), outputs->Listing(area));
    }
    for (const std::string& name : f.subfolders) {
      Visit(host + "/" + name, (dos == "\\" ? "" : dos) + "\\" + name);
    }
  }
};

// The same job with the fewest system calls: a descriptor held for every
// folder of the walk, every open and stat relative to it, every folder read
// once with getdents64 (entries without a type are stat'ed there, and what
// that found serves GETDATE), the listing read into one buffer that is
// kept, and the control file written once at the end.
struct TightFloor {
  bool getdate = false;
  const ScanOutputs* outputs = nullptr;
  int target = -1;  // the output folder
  size_t area = 0;
  size_t stats = 0;
  std::vector<std::string> found;  // each listing's folder, D:\...
  std::vector<char> listing = std::vector<char>(1 << 16);

  struct Entries {
    bool has_listing = false;
    std::vector<std::string> subfolders;
    std::unordered_map<std::string, struct stat> stated;  // entries without a type
  };

  static Entries ReadEntries(int folder) {
    Entries e;
    alignas(8) char buffer[32768];
    for (;;) {
      const ssize_t got = getdents64(folder, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool is_folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
          struct stat st {};
          if (fstatat(folder, entry->d_name, &st, 0) != 0) continue;
          is_folder = S_ISDIR(st.st_mode);
          e.stated.emplace(name, st);
        }
        if (is_folder) {
          e.subfolders.emplace_back(name);
        } else if (name == "FILES.BBS") {
          e.has_listing = true;
        }
      }
    }
    std::sort(e.subfolders.begin(), e.subfolders.end());
    return e;
  }

  // The whole listing, read until the end of the file.
  std::string_view ReadListing(int folder) {
    const int fd = openat(folder, "FILES.BBS", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    size_t size = 0;
    for (;;) {
      if (size == listing.size()) listing.resize(listing.size() * 2);
      const ssize_t got = read(fd, listing.data() + size, listing.size() - size);
      if (got <= 0) break;
      size += static_cast<size_t>(got);
    }
    close(fd);
    return {listing.data(), size};
  }

  // `dos` is the folder's DOS path, which the area block names.
  void Visit(int folder, const std::string& dos) {
    const Entries e = ReadEntries(folder);
    if (e.has_listing) {
      const std::string_view text = ReadListing(folder);
      if (getdate) {
        stats += StatListedFiles(text, [&](const std::string& name) {
          if (e.stated.count(name) != 0) return;
          struct stat st {};
          fstatat(folder, name.c_str(), &st, 0);
        });
      }
      ++area;
      found.push_back("D:" + dos);
      const std::string name = outputs->ListingName(area);
      WriteOrExit(openat(target, name.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644),
                  outputs->Listing(area), name);
    }
    for (const std::string& name : e.subfolders) {
      const int sub = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub < 0) continue;
      Visit(sub, (dos == "\\" ? "" : dos) + "\\" + name);
      close(sub);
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
        std::string("Transferring FILES.BBS to C:\\MAX\\FILES\\FILES" + std::to_string(area) +
                    ".BBS now.")
            .size() +
        1;
  }
  for (const std::string& name : f.subfolders) {
    bytes += PrintedText(host + "/" + name, (dos == "\\" ? "" : dos) + "\\" + name, area);
  }
  return bytes;
}

// The unlisted ZIP files make_cd wrote, in name order.
std::vector<std::string> UnlistedZips(const std::string& cd) {
  std::vector<std::string> zips;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(cd)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 12 && name[0] == 'U' && name.ends_with(".ZIP")) {
      zips.push_back(entry.path().string());
    }
  }
  std::sort(zips.begin(), zips.end());
  return zips;
}

// The FILE_ID.DIZ of a ZIP file whose members are stored, found by hand:
// the end of the file read once (the end record and the central directory
// lie in it for a small archive), the central directory walked for the
// name, the member taken from the same bytes or read where it lies.
bool ReadDizByHand(const std::string& path, std::string& diz) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  const off_t size = st.st_size;
  const off_t tail = std::min<off_t>(size, 65536 + 22);
  std::string end(static_cast<size_t>(tail), '\0');
  ok = ok && pread(fd, end.data(), end.size(), size - tail) == tail;
  const auto u16 = [&](size_t at) {
    return at + 2 <= end.size() ? static_cast<uint32_t>(static_cast<uint8_t>(end[at]) |
                                                        static_cast<uint8_t>(end[at + 1]) << 8)
                                : 0u;
  };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  const size_t record = ok ? end.rfind("PK\x05\x06") : std::string::npos;
  ok = record != std::string::npos;
  const off_t base = size - tail;  // the file offset of end[0]
  size_t at = ok ? u32(record + 16) - static_cast<size_t>(base) : 0;
  ok = ok && u32(record + 16) >= static_cast<uint64_t>(base);
  bool found = false;
  for (uint32_t entries = ok ? u16(record + 10) : 0; entries > 0 && !found; --entries) {
    if (end.compare(at, 4, "PK\x01\x02") != 0) break;
    const uint32_t name_size = u16(at + 28);
    std::string name = end.substr(at + 46, name_size);
    platform::AsciiUpperInPlace(name);
    if (name == "FILE_ID.DIZ") {
      const uint32_t data_size = u32(at + 20);
      const size_t local = u32(at + 42) - static_cast<size_t>(base);
      const size_t data = local + 30 + u16(local + 26) + u16(local + 28);
      diz.assign(end, data, data_size);
      found = diz.size() == data_size;
    }
    at += 46 + name_size + u16(at + 30) + u16(at + 32);
  }
  return close(fd) == 0 && found;
}

int Usage() {
  std::fprintf(stderr,
               "usage: scan_bench scan <cd> <work> getdate|plain [unix] [single] [addfiles]\n"
               "       scan_bench floor|tight <cd> <work> getdate|plain   (after a DOS scan)\n"
               "       scan_bench terminal <cd> <work>\n"
               "       scan_bench diz|dizfloor <cd> <work>   (a CD with unlisted ZIP files)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  // As the program does at its start.
  platform::ReadTimeZoneOnce();
  const std::string mode = argv[1];
  const std::string cd = argv[2];
  const std::string work = argv[3];
  const bool getdate = argc > 4 && std::string(argv[4]) == "getdate";
  // Words after the mode: unix (output for Maximus for UNIX), single
  // (single-line conversion instead of multi-line).
  bool for_unix = false;
  bool single_line = false;
  bool add_files = false;
  for (int i = 5; i < argc; ++i) {
    for_unix = for_unix || std::string(argv[i]) == "unix";
    single_line = single_line || std::string(argv[i]) == "single";
    add_files = add_files || std::string(argv[i]) == "addfiles";
  }

  if (mode == "scan") {
    platform::ScriptedBackend backend;
    int16_t areas = 0;
    Cpu cpu;
    const double seconds =
        RunScan(backend, cd, work, getdate, for_unix, areas, cpu, single_line, add_files);
    std::printf("seconds=%.4f user=%.4f system=%.4f peak_kb=%ld areas=%d\n", seconds, cpu.user,
                cpu.system, PeakKilobytes(), areas);
    return 0;
  }
  if (mode == "floor" || mode == "tight") {
    const bool tight = mode == "tight";
    const ScanOutputs outputs = ScanOutputs::Load(work);
    const std::string target = work + (tight ? "/TIGHT" : "/FLOOR");
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);
    size_t stats = 0;
    std::vector<std::string> found;
    Mark(kMarkStart);
    const Cpu cpu_start = Cpu::Now();
    const Clock::time_point start = Clock::now();
    if (tight) {
      TightFloor floor;
      floor.getdate = getdate;
      floor.outputs = &outputs;
      floor.target = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      const int root = open(cd.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (floor.target < 0 || root < 0) {
        std::perror("scan_bench");
        return 1;
      }
      floor.Visit(root, "\\");
      close(root);
      WriteOrExit(openat(floor.target, "AREAS.CTL", O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644),
                  outputs.control, "AREAS.CTL");
      close(floor.target);
      found = std::move(floor.found);
      stats = floor.stats;
    } else {
      Floor floor;
      floor.getdate = getdate;
      floor.outputs = &outputs;
      floor.target = target;
      floor.Visit(cd, "\\");
      floor.Write(target + "/AREAS.CTL", outputs.control);
      found = std::move(floor.found);
      stats = floor.stats;
    }
    const double seconds = Seconds(start);
    const Cpu cpu = Cpu::Now().Since(cpu_start);
    Mark(kMarkEnd);
    outputs.Check(target, found, tight ? "tight" : "plain");
    std::printf("seconds=%.4f user=%.4f system=%.4f areas=%zu stats=%zu\n", seconds, cpu.user,
                cpu.system, found.size(), stats);
    return 0;
  }
  if (mode == "diz" || mode == "dizfloor") {
    const std::vector<std::string> zips = UnlistedZips(cd);
    size_t described = 0, bytes = 0;
    Mark(kMarkStart);
    const Cpu cpu_start = Cpu::Now();
    const Clock::time_point start = Clock::now();
    for (const std::string& zip : zips) {
      std::vector<std::string> lines;
      if (mode == "diz") {
        lines = tarvik::ArchiveDescription(zip).lines;
      } else if (std::string diz; ReadDizByHand(zip, diz)) {
        lines = tarvik::ShapeDescription(diz);
      }
      described += !lines.empty();
      for (const std::string& line : lines) bytes += line.size();
    }
    const double seconds = Seconds(start);
    const Cpu cpu = Cpu::Now().Since(cpu_start);
    Mark(kMarkEnd);
    if (described != zips.size()) {
      std::fprintf(stderr, "scan_bench: %s described %zu of %zu ZIP files\n", mode.c_str(),
                   described, zips.size());
      return 3;
    }
    std::printf("seconds=%.4f user=%.4f system=%.4f files=%zu bytes=%zu\n", seconds, cpu.user,
                cpu.system, described, bytes);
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
    size_t area = tarvik::testing::ValidSettings().STARTAREA - 1;
    const size_t text = PrintedText(cd, "\\", area);
    std::printf("term_bytes=%llu text_bytes=%zu ratio=%.3f frames=%llu seconds=%.4f\n",
                static_cast<unsigned long long>(sent), text,
                text ? static_cast<double>(sent) / text : 0.0,
                static_cast<unsigned long long>(frames), seconds);
    return 0;
  }
  return Usage();
}
