// An open file of the DOS kernel.
#include "platform/dos/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/dos/dos_errors.h"

namespace platform {

// Reads and writes through one owned descriptor and turns host errors into DOS results. A failed
// write, truncate, name check or close sets failed_, which stays set until Close passes it on,
// inverted, to the change listener. Failed reads leave it alone.
DosFile::DosFile(Host& host, UniqueFd fd, std::string host_path, off_t size,
                 FileChanges* changes)
    : host_(&host),
      fd_(std::move(fd)),
      host_path_(std::move(host_path)),
      size_at_open_(size),
      changes_(changes) {}

DosFile DosFile::Held(Host& host, UniqueFd fd, std::string host_path, off_t size,
                      FileChanges* changes, bool made) {
  DosFile file(host, std::move(fd), std::move(host_path), size, changes);
  file.held_file_ = true;
  file.made_ = made;
  return file;
}

DosFile DosFile::Beside(Host& host, UniqueFd fd, std::string host_path, FileChanges* changes,
                        std::string new_path) {
  DosFile file(host, std::move(fd), std::move(host_path), 0, changes);
  file.rewrite_ = true;
  file.new_path_ = std::move(new_path);
  return file;
}

DosFile::DosFile(DosFile&& other) noexcept
    : host_(other.host_),
      fd_(std::move(other.fd_)),
      host_path_(std::move(other.host_path_)),
      size_at_open_(other.size_at_open_),
      changes_(std::exchange(other.changes_, nullptr)),
      failed_(other.failed_),
      held_file_(other.held_file_),
      made_(other.made_),
      whole_(other.whole_),
      held_(std::move(other.held_)),
      new_path_(std::move(other.new_path_)),
      rewrite_(other.rewrite_) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    static_cast<void>(Close());  // what is put in its place replaces it
    host_ = other.host_;
    fd_ = std::move(other.fd_);
    host_path_ = std::move(other.host_path_);
    size_at_open_ = other.size_at_open_;
    changes_ = std::exchange(other.changes_, nullptr);
    failed_ = other.failed_;
    held_file_ = other.held_file_;
    made_ = other.made_;
    whole_ = other.whole_;
    held_ = std::move(other.held_);
    new_path_ = std::move(other.new_path_);
    rewrite_ = other.rewrite_;
  }
  return *this;
}

std::string DosFile::NewFileName(const std::string& host_path) {
  const size_t slash = host_path.find_last_of('/');
  return host_path.substr(0, slash + 1) + "." + host_path.substr(slash + 1) + ".tarvik-new";
}

int DosFile::Read(char* buffer, size_t size, size_t& got) {
  got = 0;
  ssize_t n;
  do {
    n = host_->Read(fd_.Get(), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return DosResultFromErrno(errno, false, kGeneralFailure);
  got = static_cast<size_t>(n);
  return kOk;
}

bool DosFile::ByteAt(off_t offset, char& byte) {
  return host_->ReadAt(fd_.Get(), &byte, 1, offset) == 1;
}

int DosFile::Write(std::string_view bytes, size_t& done) {
  done = 0;
  while (done < bytes.size()) {
    // A short write goes on from done: if 6 of 10 bytes went, the next call offers the last 4.
    const ssize_t n = host_->Write(fd_.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(DosResultFromErrno(errno, true, kWriteFault));
    }
    // Counting zero as a full disk also keeps the loop from spinning without progress.
    if (n == 0) return Failed(kDiskFull);
    done += static_cast<size_t>(n);
  }
  return kOk;
}

int DosFile::Truncate(off_t size, int fallback) {
  if (host_->Truncate(fd_.Get(), size) != 0) {
    whole_ = false;
    return Failed(DosResultFromErrno(errno, true, fallback));
  }
  return kOk;
}

// A seek that fails shows in the read or write that follows it.
void DosFile::Seek(off_t offset) { static_cast<void>(host_->Seek(fd_.Get(), offset, SEEK_SET)); }

bool DosFile::StillNamed() {
  struct stat st {};
  // A link count of 0 means the last name was deleted while the descriptor stayed open.
  if (host_->Fstat(fd_.Get(), st) != 0 || st.st_nlink == 0) {
    failed_ = true;
    return false;
  }
  return true;
}

int DosFile::StartAnew() {
  if (!held_file_ || !new_path_.empty()) return kAccessDenied;
  struct stat old {};
  if (host_->Fstat(fd_.Get(), old) != 0) {
    return Failed(DosResultFromErrno(errno, true, kAccessDenied));
  }
  // An empty file has nothing to keep: it is written in place, so that a
  // kill leaves the blocks made so far, as appending does.
  if (old.st_size == 0) return kOk;
  const std::string path = NewFileName(host_path_);
  // Made only if new, and never through a link: a left-over of ours has
  // been taken away when the file was opened, so whatever is still there is
  // not ours to touch.
  const int fd = host_->OpenAt(AT_FDCWD, path.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return DosResultFromErrno(errno, true, kAccessDenied);
  UniqueFd made(*host_, fd);
  // It takes the old file's place, with its permissions and, where we may
  // give it, its owner.
  static_cast<void>(host_->ChangeMode(fd, old.st_mode & 07777));
  static_cast<void>(host_->ChangeOwner(fd, old.st_uid, old.st_gid));
  held_ = std::move(fd_);
  fd_ = std::move(made);
  new_path_ = path;
  size_at_open_ = 0;
  return kOk;
}

int DosFile::CloseHeld() {
  int result = kOk;
  bool renamed = false;
  if (!new_path_.empty()) {
    // The new file takes the old one's name only when it holds whole pieces
    // and they are on the disk: a failure before leaves the old file.
    struct stat st {};
    renamed = whole_ && host_->Fstat(fd_.Get(), st) == 0 && st.st_size > 0;
    result = CloseNewFile(renamed);
  }
  UniqueFd& old = new_path_.empty() ? fd_ : held_;
  if (made_ && !renamed) {
    // Made by this opening and given nothing: taken away again, as long as
    // the name is still the file we made.
    struct stat ours {}, there {};
    if (host_->Fstat(old.Get(), ours) == 0 && ours.st_size == 0 &&
        host_->FstatAt(AT_FDCWD, host_path_.c_str(), there, AT_SYMLINK_NOFOLLOW) == 0 &&
        ours.st_dev == there.st_dev && ours.st_ino == there.st_ino) {
      static_cast<void>(host_->UnlinkAt(AT_FDCWD, host_path_.c_str()));  // an empty file at worst
    }
  }
  // The lock goes last, with the old file's descriptor: a run that comes
  // after us finds the new file whole under the name.
  const bool appended = new_path_.empty();
  if (old.Reset() != 0 && appended && result == kOk) {
    result = Failed(DosResultFromErrno(errno, true, kWriteFault));
  }
  if (FileChanges* changes = std::exchange(changes_, nullptr)) {
    // Renamed, made or taken away: the folder is asked what is there now.
    changes->FileWritten(host_path_, appended && !made_ && !failed_);
    if (!appended) changes->FileWritten(new_path_, false);
  }
  return result;
}

int DosFile::CloseNewFile(bool& keep) {
  int result = kOk;
  // Put on the disk before it takes the old one's name: a crash after the
  // rename finds the new file whole.
  if (keep && host_->Sync(fd_.Get()) != 0) {
    result = Failed(DosResultFromErrno(errno, true, kWriteFault));
    keep = false;
  }
  if (fd_.Reset() != 0 && keep) {
    result = Failed(DosResultFromErrno(errno, true, kWriteFault));
    keep = false;
  }
  if (keep && host_->RenameAt(AT_FDCWD, new_path_.c_str(), AT_FDCWD, host_path_.c_str()) != 0) {
    result = Failed(DosResultFromErrno(errno, true, kWriteFault));
    keep = false;
  }
  // The old file stands whole: a new one left beside it is taken away by
  // the next run that writes the name.
  if (!keep) static_cast<void>(host_->UnlinkAt(AT_FDCWD, new_path_.c_str()));
  return result;
}

int DosFile::CloseRewritten(bool keep) {
  const int result = CloseNewFile(keep);
  if (FileChanges* changes = std::exchange(changes_, nullptr)) {
    // Renamed or taken away: the folder is asked what is there now.
    changes->FileWritten(host_path_, false);
    changes->FileWritten(new_path_, false);
  }
  return result;
}

void DosFile::Abandon() {
  if (!fd_.IsOpen()) return;
  if (rewrite_) {
    static_cast<void>(CloseRewritten(false));
  } else {
    static_cast<void>(Close());
  }
}

int DosFile::Close() {
  if (!fd_.IsOpen()) return kOk;
  if (held_file_) return CloseHeld();
  if (rewrite_) return CloseRewritten(!failed_);
  int result = kOk;
  if (fd_.Reset() != 0) result = Failed(DosResultFromErrno(errno, true, kWriteFault));
  if (changes_ != nullptr) {
    std::exchange(changes_, nullptr)->FileWritten(host_path_, !failed_);
  }
  return result;
}

}  // namespace platform
