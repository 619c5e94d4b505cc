// Temporary host folders for tests: made under the system's temporary
// folder, filled with files of given bytes and dates, and removed again with
// everything in them.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvik::testing {

// A temporary host folder, removed again with everything in it.
class TempTree {
 public:
  explicit TempTree(const char* tag = "test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("tarvik-") + tag + "-XXXXXX"))
            .string();
    const char* made = mkdtemp(pattern.data());
    path_ = made != nullptr ? made : "";
  }
  ~TempTree() {
    std::error_code ignored;
    // Give back every permission first so that everything can go; an
    // increment that fails ends the walk instead of throwing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  void MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(*this / relative);
  }
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p(*this / relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // A file of `size` bytes stamped with the local date given.
  void WriteDated(const std::string& relative, size_t size, int year, int month, int day) const {
    Write(relative, std::string(size, 'x'));
    Stamp(relative, year, month, day);
  }
  // Sets the modification time to noon of that local date.
  void Stamp(const std::string& relative, int year, int month, int day) const {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const time_t when = mktime(&t);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, (*this / relative).c_str(), times, 0);
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(*this / relative);
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(*this / relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

// Lines each ended by CR LF.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace tarvik::testing
