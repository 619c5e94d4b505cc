// The host calls under the DOS kernel: every open, stat, folder read, read,
// write and delete of the folder cache and the open files, and what the
// start-up asks (the current folder, the user's groups, PATH), goes through
// one Host, so that a test can put a host in its place that fails on cue.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The real host: each call is the Linux call of its name, with its result
// (-1 and errno on failure). A test host derives from it and fails where it
// is told to, passing every other call on.
class Host {
 public:
  virtual ~Host() = default;

  [[nodiscard]] virtual int OpenAt(int dir_fd, const char* path, int flags, mode_t mode);
  [[nodiscard]] virtual int FstatAt(int dir_fd, const char* path, struct stat& st, int flags);
  [[nodiscard]] virtual int Fstat(int fd, struct stat& st);
  [[nodiscard]] virtual int Statx(int dir_fd, const char* path, int flags, unsigned mask,
                                  struct statx& sx);
  [[nodiscard]] virtual int Fstatvfs(int fd, struct statvfs& vfs);
  [[nodiscard]] virtual int Statvfs(const char* path, struct statvfs& vfs);
  // getdents64: the folder's entries as struct dirent64 records.
  [[nodiscard]] virtual ssize_t GetDents(int fd, char* buffer, size_t size);
  [[nodiscard]] virtual ssize_t Read(int fd, char* buffer, size_t size);
  [[nodiscard]] virtual ssize_t ReadAt(int fd, char* buffer, size_t size, off_t offset);
  [[nodiscard]] virtual ssize_t Write(int fd, const char* bytes, size_t size);
  [[nodiscard]] virtual int Truncate(int fd, off_t size);
  [[nodiscard]] virtual off_t Seek(int fd, off_t offset, int whence);
  [[nodiscard]] virtual int ChangeMode(int fd, mode_t mode);
  [[nodiscard]] virtual int ChangeOwner(int fd, uid_t uid, gid_t gid);
  [[nodiscard]] virtual int UnlinkAt(int dir_fd, const char* path);
  [[nodiscard]] virtual int RenameAt(int old_dir_fd, const char* old_path, int new_dir_fd,
                                     const char* new_path);
  // fsync: what was written is on the disk.
  [[nodiscard]] virtual int Sync(int fd);
  // fcntl F_OFD_SETLK: a lock of the open file itself, refused at once (not
  // waited for) when another open file holds a lock in its way.
  [[nodiscard]] virtual int SetLock(int fd, struct flock& lock);
  // fcntl F_OFD_GETLK: the lock that would be in the way of `lock`, or
  // l_type F_UNLCK when none would.
  [[nodiscard]] virtual int GetLock(int fd, struct flock& lock);
  // faccessat with AT_EACCESS: whether this process may, by its effective
  // ids, do `mode` (W_OK, X_OK, ...) to the path; 0, or -1 and errno.
  [[nodiscard]] virtual int Access(const char* path, int mode);
  // realpath: the path with every link followed; 0, or -1 and errno.
  [[nodiscard]] virtual int RealPath(const char* path, std::string& real);
  [[nodiscard]] virtual int Close(int fd);
  // getcwd: the folder current in the process; 0, or -1 and errno.
  [[nodiscard]] virtual int CurrentFolder(std::string& path);
  // The effective user and every group the process is in (its effective
  // group among them), which decide whether it may write a file; 0, or -1
  // and errno (the groups then hold the effective group alone).
  [[nodiscard]] virtual int Credentials(uid_t& user, std::vector<gid_t>& groups);
  // getenv: the variable's value, or nullptr when it is not set.
  virtual const char* Variable(const char* name);

  // The host the program runs on. It keeps no state, so one serves all.
  [[nodiscard]] static Host& Real();
};

// A descriptor that is closed, through its host, when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  UniqueFd(Host& host, int fd) : host_(&host), fd_(fd) {}
  ~UniqueFd() { static_cast<void>(Reset()); }  // nobody is left to tell
  UniqueFd(UniqueFd&& other) noexcept : host_(other.host_), fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      static_cast<void>(Reset());
      host_ = other.host_;
      fd_ = other.Release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  [[nodiscard]] int Get() const { return fd_; }
  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  [[nodiscard]] int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor: 0, or -1 and errno (a write the host had
  // delayed can fail here).
  [[nodiscard]] int Reset() {
    if (fd_ < 0) return 0;
    return host_->Close(Release());
  }

 private:
  Host* host_ = nullptr;
  int fd_ = -1;
};

}  // namespace platform
