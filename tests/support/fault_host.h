// A host for the DOS kernel's tests that fails on cue: real calls on a real
// folder, except those told to fail (an errno for a call on a path), a disk
// that fills up after so many bytes, a mount that reports itself read-only,
// and folder reads that give no entry types, as iso9660 does.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/host.h"

namespace tarvik::testing {

class FaultHost : public platform::Host {
 public:
  enum class Call {
    kOpen, kStat, kFstat, kGetDents, kRead, kWrite, kUnlink, kLock, kRename, kSync,
    kRealPath, kAccess, kCurrentFolder, kCredentials
  };

  // Calls of this kind on a path ending in `path_end` (for a call on a
  // descriptor: the path it was opened by) fail with error, `times` times
  // (-1: until Clear). The calls on no path (the current folder, the
  // credentials) take "" as their path.
  void Fail(Call call, std::string path_end, int error, int times = -1) {
    faults_.push_back(Fault{call, std::move(path_end), error, times});
  }
  // Writes to files whose path ends in path_end take `room` bytes in all;
  // the write that would pass it writes what fits, the next fails ENOSPC.
  void FillDiskAfter(std::string path_end, size_t room) {
    disk_end_ = std::move(path_end);
    disk_room_ = room;
  }
  void ReportReadOnly(bool read_only) { read_only_ = read_only; }
  // Folder reads give DT_UNKNOWN for every entry.
  void HideEntryTypes(bool hide) { hide_types_ = hide; }
  void Clear() {
    faults_.clear();
    disk_end_.clear();
    read_only_ = false;
    hide_types_ = false;
  }

  // How many descriptors opened through this host are open still.
  size_t OpenDescriptors() const { return paths_.size(); }

  // How many times the host was asked whether a file system is read-only.
  int FileSystemQuestions() const { return file_system_questions_; }

  // How many stats (fstatat, fstat, statx) asked about a path ending in path_end.
  int StatsOf(const std::string& path_end) const {
    int count = 0;
    for (const std::string& path : stats_) count += EndsWith(path, path_end);
    return count;
  }

  // How many times the host was asked where a path really leads.
  int RealPaths() const { return real_paths_; }

  // How many opens asked for a path ending in path_end.
  int OpensOf(const std::string& path_end) const {
    int count = 0;
    for (const std::string& path : opens_) count += EndsWith(path, path_end);
    return count;
  }

  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    const std::string full = PathAt(dir_fd, path);
    opens_.push_back(full);
    if (Failing(Call::kOpen, full)) return -1;
    const int fd = Host::OpenAt(dir_fd, path, flags, mode);
    if (fd >= 0) paths_[fd] = full;
    return fd;
  }
  int FstatAt(int dir_fd, const char* path, struct stat& st, int flags) override {
    const std::string full = PathAt(dir_fd, path);
    stats_.push_back(full);
    if (Failing(Call::kStat, full)) return -1;
    return Host::FstatAt(dir_fd, path, st, flags);
  }
  int Fstat(int fd, struct stat& st) override {
    stats_.push_back(paths_[fd]);
    if (Failing(Call::kFstat, paths_[fd])) return -1;
    return Host::Fstat(fd, st);
  }
  int Statx(int dir_fd, const char* path, int flags, unsigned mask, struct statx& sx) override {
    const std::string full = path[0] == '\0' ? paths_[dir_fd] : PathAt(dir_fd, path);
    stats_.push_back(full);
    if (Failing(path[0] == '\0' ? Call::kFstat : Call::kStat, full)) return -1;
    return Host::Statx(dir_fd, path, flags, mask, sx);
  }
  int Fstatvfs(int fd, struct statvfs& vfs) override {
    return FileSystemAnswer(Host::Fstatvfs(fd, vfs), vfs);
  }
  int Statvfs(const char* path, struct statvfs& vfs) override {
    return FileSystemAnswer(Host::Statvfs(path, vfs), vfs);
  }
  ssize_t GetDents(int fd, char* buffer, size_t size) override {
    if (Failing(Call::kGetDents, paths_[fd])) return -1;
    const ssize_t got = Host::GetDents(fd, buffer, size);
    if (got > 0 && hide_types_) {
      for (ssize_t at = 0; at < got;) {
        auto* d = reinterpret_cast<struct dirent64*>(buffer + at);
        d->d_type = DT_UNKNOWN;
        at += d->d_reclen;
      }
    }
    return got;
  }
  ssize_t Read(int fd, char* buffer, size_t size) override {
    if (Failing(Call::kRead, paths_[fd])) return -1;
    return Host::Read(fd, buffer, size);
  }
  ssize_t Write(int fd, const char* bytes, size_t size) override {
    if (Failing(Call::kWrite, paths_[fd])) return -1;
    if (!disk_end_.empty() && EndsWith(paths_[fd], disk_end_)) {
      if (disk_room_ == 0) {
        errno = ENOSPC;
        return -1;
      }
      size = std::min(size, disk_room_);
      const ssize_t done = Host::Write(fd, bytes, size);
      if (done > 0) disk_room_ -= static_cast<size_t>(done);
      return done;
    }
    return Host::Write(fd, bytes, size);
  }
  // A file cut on the full disk gives its bytes back to it.
  int Truncate(int fd, off_t size) override {
    struct stat st {};
    const bool counted = !disk_end_.empty() && EndsWith(paths_[fd], disk_end_) &&
                         Host::Fstat(fd, st) == 0 && st.st_size > size;
    const int result = Host::Truncate(fd, size);
    if (result == 0 && counted) disk_room_ += static_cast<size_t>(st.st_size - size);
    return result;
  }
  int UnlinkAt(int dir_fd, const char* path) override {
    if (Failing(Call::kUnlink, PathAt(dir_fd, path))) return -1;
    return Host::UnlinkAt(dir_fd, path);
  }
  int RenameAt(int old_dir_fd, const char* old_path, int new_dir_fd,
               const char* new_path) override {
    if (Failing(Call::kRename, PathAt(new_dir_fd, new_path))) return -1;
    return Host::RenameAt(old_dir_fd, old_path, new_dir_fd, new_path);
  }
  int Sync(int fd) override {
    if (Failing(Call::kSync, paths_[fd])) return -1;
    return Host::Sync(fd);
  }
  int SetLock(int fd, struct flock& lock) override {
    if (Failing(Call::kLock, paths_[fd])) return -1;
    return Host::SetLock(fd, lock);
  }
  int Close(int fd) override {
    paths_.erase(fd);
    return Host::Close(fd);
  }
  int RealPath(const char* path, std::string& real) override {
    ++real_paths_;
    if (Failing(Call::kRealPath, path)) return -1;
    return Host::RealPath(path, real);
  }
  int Access(const char* path, int mode) override {
    if (Failing(Call::kAccess, path)) return -1;
    return Host::Access(path, mode);
  }
  int CurrentFolder(std::string& path) override {
    if (Failing(Call::kCurrentFolder, "")) return -1;
    return Host::CurrentFolder(path);
  }
  int Credentials(uid_t& user, std::vector<gid_t>& groups) override {
    if (Failing(Call::kCredentials, "")) {
      user = geteuid();
      groups.assign(1, getegid());
      return -1;
    }
    return Host::Credentials(user, groups);
  }
  const char* Variable(const char* name) override {
    const auto it = variables_.find(name);
    return it != variables_.end() ? it->second.c_str() : Host::Variable(name);
  }
  // Variable gives value for name, as if the environment held it.
  void SetVariable(const std::string& name, std::string value) {
    variables_[name] = std::move(value);
  }

 private:
  // Either question about the file system is counted, and answered as the
  // medium is set to be.
  int FileSystemAnswer(int result, struct statvfs& vfs) {
    ++file_system_questions_;
    if (result == 0 && read_only_) vfs.f_flag |= ST_RDONLY;
    return result;
  }

  struct Fault {
    Call call;
    std::string path_end;
    int error;
    int times;
  };

  static bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
  std::string PathAt(int dir_fd, const char* path) const {
    if (dir_fd == AT_FDCWD || path[0] == '/') return path;
    const auto it = paths_.find(dir_fd);
    return (it == paths_.end() ? std::string("?") : it->second) + "/" + path;
  }
  bool Failing(Call call, const std::string& path) {
    for (Fault& fault : faults_) {
      if (fault.call != call || fault.times == 0 || !EndsWith(path, fault.path_end)) continue;
      if (fault.times > 0) --fault.times;
      errno = fault.error;
      return true;
    }
    return false;
  }

  std::vector<Fault> faults_;
  std::map<std::string, std::string> variables_;
  std::map<int, std::string> paths_;  // open descriptors and the paths they were opened by
  std::vector<std::string> stats_;
  std::vector<std::string> opens_;
  std::string disk_end_;
  size_t disk_room_ = 0;
  bool read_only_ = false;
  bool hide_types_ = false;
  int file_system_questions_ = 0;
  int real_paths_ = 0;
};

}  // namespace tarvik::testing
