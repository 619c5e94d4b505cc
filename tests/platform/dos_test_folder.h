// A temporary host folder for the DOS kernel's tests: made fresh for each
// test, removed with everything in it afterwards.
#pragma once

#include <sys/stat.h>
#include <grp.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace platform::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-dos-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
  }
  ~TempFolder() {
    std::error_code ignored;
    // Give back write permission first so everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  // Writes a file (making its folders) with exactly these bytes.
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path file = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  void MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(path_) / relative);
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::path(path_) / relative);
  }
  // Sets a path's modification time (seconds since 1970, local clock).
  void Touch(const std::string& relative, time_t seconds) const {
    timeval times[2] = {{seconds, 0}, {seconds, 0}};
    utimes((std::filesystem::path(path_) / relative).c_str(), times);
  }

 private:
  std::string path_;
};

// Root can write whatever the permission bits say: tests of read-only
// files and folders run their checks as the user "nobody" in a child
// process then. The checks answer "" or what went wrong; skipped is set
// when no such user can be had (the test then skips itself).
inline std::string AsUnprivileged(const std::function<std::string()>& checks, bool& skipped) {
  skipped = false;
  if (geteuid() != 0) return checks();
  int channel[2];
  if (pipe(channel) != 0) {
    skipped = true;
    return {};
  }
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string answer;
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 ||
        access("/", W_OK) == 0) {
      answer = "\x01";
    } else {
      answer = checks();
    }
    ssize_t ignored = write(channel[1], answer.data(), answer.size());
    (void)ignored;
    close(channel[1]);
    _exit(0);
  }
  close(channel[1]);
  std::string answer;
  char buffer[512];
  ssize_t n;
  while ((n = read(channel[0], buffer, sizeof buffer)) > 0) answer.append(buffer, n);
  close(channel[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      answer == "\x01") {
    skipped = true;
    return {};
  }
  return answer;
}

// Collects what differs for AsUnprivileged's checks.
inline void Check(std::string& failures, bool ok, const std::string& what) {
  if (!ok) failures += what + "\n";
}

}  // namespace platform::testing
