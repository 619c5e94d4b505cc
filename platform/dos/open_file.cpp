// An open file of the DOS kernel.
#include "platform/dos/open_file.h"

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

// The listener moves along with the descriptor, so the emptied source reports nothing when it is
// destroyed.
DosFile::DosFile(DosFile&& other) noexcept
    : host_(other.host_),
      fd_(std::move(other.fd_)),
      host_path_(std::move(other.host_path_)),
      size_at_open_(other.size_at_open_),
      changes_(std::exchange(other.changes_, nullptr)),
      failed_(other.failed_) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    // The file held so far must be closed and reported while host_path_ and failed_ are still its
    // own.
    Close();
    host_ = other.host_;
    fd_ = std::move(other.fd_);
    host_path_ = std::move(other.host_path_);
    size_at_open_ = other.size_at_open_;
    changes_ = std::exchange(other.changes_, nullptr);
    failed_ = other.failed_;
  }
  return *this;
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
    return Failed(DosResultFromErrno(errno, true, fallback));
  }
  return kOk;
}

void DosFile::Seek(off_t offset) { host_->Seek(fd_.Get(), offset, SEEK_SET); }

bool DosFile::StillNamed() {
  struct stat st {};
  // A link count of 0 means the last name was deleted while the descriptor stayed open.
  if (host_->Fstat(fd_.Get(), st) != 0 || st.st_nlink == 0) {
    failed_ = true;
    return false;
  }
  return true;
}

int DosFile::Close() {
  if (!fd_.IsOpen()) return kOk;
  int result = kOk;
  // Closing comes before the report, because a delayed write error must still turn still_there to
  // false.
  if (fd_.Reset() != 0) result = Failed(DosResultFromErrno(errno, true, kWriteFault));
  if (changes_ != nullptr) {
    std::exchange(changes_, nullptr)->FileWritten(host_path_, !failed_);
  }
  return result;
}

}  // namespace platform
