// A limit on the size of every file this process (and each program it
// starts) writes, for the tests of a full disk: every write past it fails
// as one on a full disk does.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace tarvik::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The signal a write past the limit raises is ignored, here and in the
    // programs started meanwhile: the write fails instead.
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    struct rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_ {};
};

}  // namespace tarvik::testing
