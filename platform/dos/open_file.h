// An open file of the DOS kernel: it owns its descriptor, and when it closes
// after taking writes it tells the kernel, whose folder cache then knows of
// the change without the caller saying anything.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/dos/host.h"

namespace platform {

// How the numbered text files open a file: reading, writing from empty,
// writing on at the end, starting it anew, writing one anew whole.
// kAppend and kReplace are the control file's: the file is held, with an
// exclusive lock, for as long as it is open, and a second opening (by
// another run) is refused at once; a file that was missing is made, and
// taken away again when it is closed with nothing written. kReplace writes a
// new file beside the old one, which takes the old one's name when it is
// closed holding anything: until then, and after a kill, the old file keeps
// every byte it had (an empty old file is written in place).
// kRewrite is kOutput for a file that must stay whole (an output listing
// that a block may name): a new one is written in place, as kOutput does;
// one that is there already is written beside itself and renamed over it
// when closed with every write done, so that until then, after a failure
// and after a kill, the old file keeps every byte. A failed or abandoned
// one written beside is taken away.
enum class FileMode { kInput, kOutput, kAppend, kReplace, kRewrite };

// Who hears of the files written and closed (the kernel, for its cache).
class FileChanges {
 public:
  // The file at host_path took writes and is closed now. Still_there: every
  // call on it succeeded, so it is there as a regular file; otherwise it may
  // be gone, and its folder must be asked again.
  virtual void FileWritten(const std::string& host_path, bool still_there) = 0;

 protected:
  ~FileChanges() = default;
};

class DosFile {
 public:
  DosFile() = default;
  // An open descriptor of the file at host_path, size bytes long when
  // opened; changes hears of it when it closes, if it was opened for writing
  // (changes must outlive the file).
  DosFile(Host& host, UniqueFd fd, std::string host_path, off_t size, FileChanges* changes);
  // A held file (kAppend): fd is open at host_path and locked; made says
  // that this opening made it.
  [[nodiscard]] static DosFile Held(Host& host, UniqueFd fd, std::string host_path, off_t size,
                                    FileChanges* changes, bool made);
  // A file opened kRewrite over one that is there: fd is open at
  // new_path, to be renamed over the file at host_path when closed whole.
  [[nodiscard]] static DosFile Beside(Host& host, UniqueFd fd, std::string host_path,
                                      FileChanges* changes, std::string new_path);
  ~DosFile() { static_cast<void>(Close()); }  // nobody is left to tell
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  [[nodiscard]] bool IsOpen() const { return fd_.IsOpen(); }
  [[nodiscard]] const std::string& HostPath() const { return host_path_; }
  // The size when opened to be written (0 for a file opened to be read).
  [[nodiscard]] off_t SizeAtOpen() const { return size_at_open_; }

  // Reads up to size bytes: kOk with got (0 at the end), or a DOS result.
  [[nodiscard]] int Read(char* buffer, size_t size, size_t& got);
  // The byte at offset; false when there is none or the read fails.
  [[nodiscard]] bool ByteAt(off_t offset, char& byte);
  // Writes bytes, all of them or as many as fit: kOk, or a DOS result with
  // done saying how many went.
  [[nodiscard]] int Write(std::string_view bytes, size_t& done);
  // Cuts the file to size: kOk or a DOS result (fallback for a host error
  // with no DOS meaning of its own).
  [[nodiscard]] int Truncate(off_t size, int fallback);
  void Seek(off_t offset);
  // Whether the file still has a name: writing into a file (or a folder)
  // deleted behind our back loses every line without an error from write().
  // Asked of the open file itself, so no path is walked.
  [[nodiscard]] bool StillNamed();
  // A held file with nothing written yet is started anew: the writes go
  // from now on to a new file beside it (the old one stays held), which is
  // renamed over it at Close. An empty one is written in place.
  [[nodiscard]] int StartAnew();
  // Closes the file: kOk, or what a write the host had delayed (NFS, a
  // quota) came to. Closing a closed file does nothing.
  [[nodiscard]] int Close();
  // Closes the file without keeping what it was given: one written beside
  // an old one is taken away, and the old one stays as it was. Any other
  // file is closed as by Close.
  void Abandon();
  // Written beside a file that it is to replace (kRewrite).
  [[nodiscard]] bool WritesBeside() const { return rewrite_; }

  // The name beside a held file under which it is started anew. No DOS name
  // has this form (a leading dot, two dots), so no other program's file is
  // taken for one of ours.
  [[nodiscard]] static std::string NewFileName(const std::string& host_path);

 private:
  [[nodiscard]] int Failed(int result) {
    failed_ = true;
    return result;
  }
  [[nodiscard]] int CloseHeld();
  [[nodiscard]] int CloseRewritten(bool keep);
  // Closes the new file written beside the old one (new_path_) and, when
  // keep, renames it over the old one once it is on the disk; otherwise,
  // or when that fails (keep is then false), takes it away.
  [[nodiscard]] int CloseNewFile(bool& keep);

  Host* host_ = nullptr;
  UniqueFd fd_;
  std::string host_path_;
  off_t size_at_open_ = 0;
  FileChanges* changes_ = nullptr;
  bool failed_ = false;  // a call on the file failed: it may be gone
  // Held files. When started anew, fd_ writes the new file at new_path_,
  // and held_ keeps the old one open at host_path_ with its lock.
  bool held_file_ = false;
  bool made_ = false;    // the file at host_path_ was made by this opening
  bool whole_ = true;    // no piece taken back failed: the new file holds whole pieces
  UniqueFd held_;
  std::string new_path_;
  // Opened kRewrite over a file that is there: written at new_path_.
  bool rewrite_ = false;
};

}  // namespace platform
