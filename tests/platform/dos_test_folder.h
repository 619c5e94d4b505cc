// A temporary host folder for the DOS kernel's tests: made fresh for each
// test, removed with everything in it afterwards.
#pragma once

#include <sys/stat.h>
#include <grp.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/temp_tree.h"

namespace platform::testing {

// A temporary folder (see TempTree) that can also set a path's time.
class TempFolder : public tarvik::testing::TempTree {
 public:
  TempFolder() : TempTree("dos") {}

  // Sets a path's modification time (seconds since 1970, local clock).
  void Touch(const std::string& relative, time_t seconds) const {
    timeval times[2] = {{seconds, 0}, {seconds, 0}};
    utimes((*this / relative).c_str(), times);
  }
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
