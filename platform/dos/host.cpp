// The real host's calls.
#include "platform/dos/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace platform {

// The mode counts only when the call creates a file, and the process's umask is taken off it.
int Host::OpenAt(int dir_fd, const char* path, int flags, mode_t mode) {
  return openat(dir_fd, path, flags, mode);
}

int Host::FstatAt(int dir_fd, const char* path, struct stat& st, int flags) {
  return fstatat(dir_fd, path, &st, flags);
}

int Host::Fstat(int fd, struct stat& st) { return fstat(fd, &st); }

int Host::Statx(int dir_fd, const char* path, int flags, unsigned mask, struct statx& sx) {
  return statx(dir_fd, path, flags, mask, &sx);
}

int Host::Fstatvfs(int fd, struct statvfs& vfs) { return fstatvfs(fd, &vfs); }

int Host::Statvfs(const char* path, struct statvfs& vfs) { return statvfs(path, &vfs); }

// Gives the bytes filled in, 0 at the end of the folder.
ssize_t Host::GetDents(int fd, char* buffer, size_t size) {
  return getdents64(fd, buffer, size);
}

ssize_t Host::Read(int fd, char* buffer, size_t size) { return read(fd, buffer, size); }

// Leaves the file position alone, so DosFile::ByteAt can look at a byte without disturbing the
// next Read.
ssize_t Host::ReadAt(int fd, char* buffer, size_t size, off_t offset) {
  return pread(fd, buffer, size, offset);
}

// May take fewer bytes than asked; DosFile::Write goes on with the rest.
ssize_t Host::Write(int fd, const char* bytes, size_t size) { return write(fd, bytes, size); }

int Host::Truncate(int fd, off_t size) { return ftruncate(fd, size); }

off_t Host::Seek(int fd, off_t offset, int whence) { return lseek(fd, offset, whence); }

int Host::ChangeMode(int fd, mode_t mode) { return fchmod(fd, mode); }

int Host::ChangeOwner(int fd, uid_t uid, gid_t gid) { return fchown(fd, uid, gid); }

// Flags of 0 remove files but refuse folders.
int Host::UnlinkAt(int dir_fd, const char* path) { return unlinkat(dir_fd, path, 0); }

// Replaces an existing new_path in one step, which DosFile::CloseNewFile needs so that the name is
// at no moment without a file.
int Host::RenameAt(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path) {
  return renameat(old_dir_fd, old_path, new_dir_fd, new_path);
}

int Host::Sync(int fd) { return fsync(fd); }

// For these locks Linux wants l_pid to be 0 on entry, or the call fails with EINVAL.
int Host::SetLock(int fd, struct flock& lock) { return fcntl(fd, F_OFD_SETLK, &lock); }

int Host::GetLock(int fd, struct flock& lock) { return fcntl(fd, F_OFD_GETLK, &lock); }

int Host::Access(const char* path, int mode) { return faccessat(AT_FDCWD, path, mode, AT_EACCESS); }

// real is set only on success; DriveListLine then falls back on the folder it was given.
int Host::RealPath(const char* path, std::string& real) {
  char buffer[PATH_MAX];
  if (realpath(path, buffer) == nullptr) return -1;
  real = buffer;
  return 0;
}

// Not to be repeated on failure: Linux has mostly freed the number by then, and it may already
// belong to another file.
int Host::Close(int fd) { return close(fd); }

int Host::CurrentFolder(std::string& path) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return -1;
  path = buffer;
  return 0;
}

int Host::Credentials(uid_t& user, std::vector<gid_t>& groups) {
  user = geteuid();
  groups.clear();
  // A size of 0 asks for the count alone and writes nothing.
  int count = getgroups(0, nullptr);
  int result = count < 0 ? -1 : 0;
  if (count > 0) {
    groups.resize(static_cast<size_t>(count));
    count = getgroups(count, groups.data());
    if (count < 0) result = -1;
    // Cuts the list to what the second call gave, or to nothing if it failed, so no zero-filled
    // entry passes for group 0.
    groups.resize(count > 0 ? static_cast<size_t>(count) : 0);
  }
  // Added even after a failure, because getgroups need not list the effective group; it may
  // therefore appear twice.
  groups.push_back(getegid());
  return result;
}

const char* Host::Variable(const char* name) { return std::getenv(name); }

Host& Host::Real() {
  static Host real;
  return real;
}

}  // namespace platform
