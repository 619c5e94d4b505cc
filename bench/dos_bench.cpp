// The DOS kernel's two costs that matter for a scan: GetFileInfo on every
// listed file, against a plain stat of the same host paths measured side by
// side in the same run; and the directory cache's memory for a 10,000-folder
// CD. Prints the figures; never fails on a noisy machine.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/scripted/scripted_backend.h"
#include "primitives/dos_files.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Pads with zeros on the left: Number(7, 4) gives "0007". The min keeps the count of zeros from
// going below 0, so Number(12345, 4) stays "12345".
std::string Number(int n, int width) {
  std::string text = std::to_string(n);
  return std::string(width - std::min<int>(width, text.size()), '0') + text;
}

// The second figure of statm is the resident size in pages; the first is read only to get past it.
// If the file can't be opened the result is 0.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void Touch(const std::string& path, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(size, 'x');
}

}  // namespace

int main() {
  std::string base = (std::filesystem::temp_directory_path() / "tarvik-dos-bench-XXXXXX").string();
  // mkdtemp writes the real name over the X's in place, so base names the new folder from here on.
  if (mkdtemp(base.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }

  // --- GetFileInfo on 50,000 listed names in 1,000 folders -----------------
  const int kFolders = 1000, kFiles = 50;
  // Both lists are filled in step: the same index means the same file in each.
  std::vector<std::string> dos_names, host_paths;
  std::filesystem::create_directories(base + "/cd");
  for (int d = 0; d < kFolders; ++d) {
    std::string folder = "Area" + Number(d, 4);
    std::filesystem::create_directory(base + "/cd/" + folder);
    for (int f = 0; f < kFiles; ++f) {
      std::string file = "File" + Number(f, 4) + ".Zip";
      Touch(base + "/cd/" + folder + "/" + file, static_cast<size_t>(f));
      // The same file in capitals: Area0007/File0003.Zip on the host is asked for as
      // D:\AREA0007\FILE0003.ZIP, so no listed name equals its host name letter for letter.
      dos_names.push_back("D:\\AREA" + Number(d, 4) + "\\FILE" + Number(f, 4) + ".ZIP");
      host_paths.push_back(base + "/cd/" + folder + "/" + file);
    }
  }

  platform::ScriptedBackend backend;
  // One machine serves all rounds, so what it caches in the first is there for the later ones.
  platform::Machine machine(backend);
  machine.dos.MapDrive('D', base + "/cd");

  const int kRounds = 5;
  std::vector<double> ours, plain;
  // Takes in results of both loops and is printed at the end, so that the compiler can't drop the
  // work being timed.
  long long checksum = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Alternate which goes first so neither always meets the warmer caches.
    for (int turn = 0; turn < 2; ++turn) {
      // Round 0 gives true, then false: ours goes first. Round 1 gives false, then true: plain
      // stat goes first. Either way each round adds one time to each list.
      bool ours_now = (turn == 0) == (round % 2 == 0);
      auto start = Clock::now();
      if (ours_now) {
        tarvik::FileInfoRecord info;
        for (const std::string& name : dos_names) {
          tarvik::GetFileInfo(machine, name, info);
          checksum += info.Size + info.Year;
        }
        ours.push_back(Seconds(start));
      } else {
        struct stat st {};
        for (const std::string& path : host_paths) {
          if (stat(path.c_str(), &st) == 0) checksum += st.st_size;
        }
        plain.push_back(Seconds(start));
      }
    }
  }
  // Other load on the machine only adds time, so the smallest figure is the least disturbed.
  double best_ours = *std::min_element(ours.begin(), ours.end());
  double best_plain = *std::min_element(plain.begin(), plain.end());
  std::printf("GetFileInfo, %zu names in %d folders (mixed case on the host)\n", dos_names.size(),
              kFolders);
  // In round 0 ours runs first, so the plain time beside it was taken after ours had been over the
  // same files.
  std::printf("  first round (our cache cold): %.1f ms, plain stat %.1f ms, ratio %.2f\n",
              ours[0] * 1e3, plain[0] * 1e3, ours[0] / plain[0]);
  std::printf("  best of %d rounds:             %.1f ms, plain stat %.1f ms, ratio %.2f\n",
              kRounds, best_ours * 1e3, best_plain * 1e3, best_ours / best_plain);
  // Seconds to microseconds per name: 0.1 s over 50,000 names would be 2 us.
  std::printf("  per call: %.2f us ours, %.2f us plain stat (checksum %lld)\n",
              best_ours * 1e6 / dos_names.size(), best_plain * 1e6 / host_paths.size(), checksum);

  // --- The directory cache of a 10,000-folder tree --------------------------
  const int kTreeFolders = 10000;
  std::filesystem::create_directories(base + "/big");
  for (int d = 0; d < kTreeFolders; ++d) {
    // A hundred folders to a group: folder 1234 is Group012/Area Number 01234. The names are too
    // long for 8.3 and differ only in their last digits within a group.
    std::string folder = base + "/big/Group" + Number(d / 100, 3) + "/Area Number " + Number(d, 5);
    std::filesystem::create_directories(folder);
    Touch(folder + "/FILES.BBS", 10);
    for (int f = 0; f < 4; ++f) Touch(folder + "/Some Long File Name " + Number(f, 2) + ".zip", 0);
  }
  // A second machine starts with a cache of its own, so the folders of the first part are not in
  // its count.
  platform::ScriptedBackend big_backend;
  platform::Machine big(big_backend);
  big.dos.MapDrive('E', base + "/big");
  // Taken after the tree is made and the drive mapped, so that the growth is that of the walk.
  long rss_before = ResidentBytes();
  auto start = Clock::now();
  // The walk's calls: subfolders of each folder, then its files.
  long files_seen = 0;
  // No backslash at the end, since each use adds its own. Folders come off the stack last in,
  // first out; the totals don't depend on the order.
  std::vector<std::string> stack = {"E:"};
  while (!stack.empty()) {
    std::string path = stack.back();
    stack.pop_back();
    // The count has to come first, because the array for the names is made from it.
    int16_t subdirs = tarvik::CountSubdirs(big, path + "\\*.*");
    tarvik::NameArray names(subdirs);
    tarvik::ReadSubdirNames(big, path + "\\*.*", names);
    for (const std::string& name : names) {
      // Cuts the name at its first blank, so padding does not get into the path; without a blank,
      // find gives npos and the whole name stays.
      std::string trimmed = name.substr(0, name.find(' '));
      stack.push_back(path + "\\" + trimmed);
    }
    files_seen += tarvik::CountFiles(big, path + "\\*.*");
  }
  double walk = Seconds(start);
  long rss_after = ResidentBytes();
  // The 100 added are the Group folders: 10,000 / 100.
  std::printf("Directory cache, %d folders (%ld files) walked in %.1f ms\n", kTreeFolders + 100,
              files_seen, walk * 1e3);
  // The first size is the cache's own count, the second what the whole process grew by, the walk's
  // stack and names included. The bound is only printed, not tested.
  std::printf("  cache: %zu folders held, %.2f MB counted; RSS grew %.2f MB (bound 32 MB)\n",
              big.dos.CachedFolders(), big.dos.CacheBytes() / 1048576.0,
              (rss_after - rss_before) / 1048576.0);

  // With an error code remove_all reports a failure there instead of throwing, so a failed
  // clean-up does not change the exit status.
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
  return 0;
}
