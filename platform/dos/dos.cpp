// The DOS kernel: the drive table and start-up, the calls of INT 21h parsed
// and handed to the resolver (which walks, looks and retries), and the files
// open by handle.
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "platform/ascii.h"
#include "platform/dos/directory_cache.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/resolver.h"

namespace platform {

namespace {

// Handles 0-4 are the standard devices; a DOS process has 20.
constexpr int kFirstHandle = 5;
constexpr int kHandleCount = 20;

// A lock on the whole file, to write it: the one a run holds on the control
// file while it writes, and the one asked about before.
struct flock WholeFileWriteLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// Takes away a new file of ours that a run which was killed left beside the
// file it wrote: nobody writes it now, and no DOS name has its form, so it is
// no other program's. Anything but a regular file there is left alone.
bool TakeAwayLeftFile(Host& host, const std::string& path) {
  struct stat st {};
  return host.FstatAt(AT_FDCWD, path.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode) && host.UnlinkAt(AT_FDCWD, path.c_str()) == 0;
}

// The text of a small file, read through host until it holds more than
// most bytes; "" when the file cannot be read. False when it is longer
// than most.
bool ReadSmallFile(Host& host, const std::string& path, size_t most, std::string& text) {
  text.clear();
  UniqueFd fd(host, host.OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (!fd.IsOpen()) return true;
  char buffer[4096];
  while (true) {
    const ssize_t got = host.Read(fd.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      text.clear();  // a file read in part is a file not read
      return true;
    }
    if (got == 0) return true;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > most) return false;
  }
}

// The DRIVE lines of a settings file. One longer than the settings reader
// takes is refused whole, by both: its drives and its settings are read
// from one text or not at all.
void ApplySettingsDrives(Host& host, const std::string& path, const std::string& folder,
                         DriveFolders& drives) {
  std::string text;
  if (ReadSmallFile(host, path, kMostSettingsBytes, text)) ApplyDriveLines(text, folder, drives);
}

}  // namespace


struct Dos::State {
  explicit State(Host& host_in) : host(host_in), resolver(host_in, drives) {}

  Host& host;
  DriveTable drives;
  Resolver resolver;
  std::string program_path;
  std::string settings_path;
  // The files open by handle, from kFirstHandle on.
  std::array<DosFile, kHandleCount - kFirstHandle> handles;
  // Parsed names of the calls that parse one, their room kept (a run of
  // names of one shape costs no allocation): a search's and
  // ResolveToRead's, ChangeDirectory's, the others'.
  DosPath find_parsed;
  DosPath directory_parsed;
  DosPath name_parsed;

  // The file's handle: the lowest free one. A file that finds none is
  // closed again.
  int AllocateHandle(DosFile file, int& handle) {
    for (size_t i = 0; i < handles.size(); ++i) {
      if (!handles[i].IsOpen()) {
        handles[i] = std::move(file);
        handle = static_cast<int>(i) + kFirstHandle;
        return kOk;
      }
    }
    return kTooManyOpenFiles;
  }

  // An open file over fd at host_path; one opened for writing tells this
  // kernel when it closes.
  DosFile MakeFile(int fd, const std::string& host_path, off_t size, bool writing) {
    return DosFile(host, UniqueFd(host, fd), host_path, size, writing ? &resolver : nullptr);
  }
};

Dos::Dos() : Dos(Host::Real()) {}

Dos::Dos(Host& host) : state_(std::make_unique<State>(host)) {}

Dos::~Dos() = default;

void Dos::MapDrive(char letter, const std::string& host_folder) {
  letter = AsciiUpper(letter);
  if (letter < 'A' || letter > 'Z') return;
  std::string base;
  if (state_->host.CurrentFolder(base) != 0) base.clear();
  state_->drives.Map(letter - 'A', host_folder.empty() ? std::string()
                                   : NormalizeHostPath(host_folder, base.empty() ? "/" : base));
  state_->resolver.ForgetWalks();
}

std::string Dos::DriveFolder(char letter) const {
  letter = AsciiUpper(letter);
  if (letter < 'A' || letter > 'Z') return {};
  return state_->drives.Root(letter - 'A');
}

void Dos::ConfigureFromHost(const std::string& argv0, const std::string& host_cwd,
                            const std::string& settings_host_path) {
  Host& host = state_->host;
  const char* path_env = host.Variable("PATH");
  std::string cwd = NormalizeHostPath(host_cwd, "/");
  std::string program = FindProgramFile(host, argv0, cwd, path_env ? path_env : "");
  std::string mounts;
  ReadSmallFile(host, "/proc/self/mounts", size_t{1} << 20, mounts);  // its first MiB is plenty
  DriveFolders drives = DefaultDrives(mounts);

  // The settings file named by the caller, else the one beside the program,
  // else the one in the folder current at start.
  std::string settings =
      settings_host_path.empty() ? std::string() : NormalizeHostPath(settings_host_path, cwd);
  std::vector<std::string> folders;
  if (!settings.empty()) {
    ApplySettingsDrives(host, settings, HostDirName(settings), drives);
  } else {
    if (!program.empty()) folders.push_back(HostDirName(program));
    folders.push_back(cwd);
  }
  for (const std::string& folder : folders) {
    std::string name;
    if (!state_->resolver.FileIn(folder, "TARVIK.CFG", name)) continue;
    // The settings come from the file the drives came from: with none beside
    // the program (an installed tarvik), the one in the start folder.
    settings = JoinHost(folder, name);
    ApplySettingsDrives(host, settings, folder, drives);
    break;
  }
  state_->drives.MapAll(drives);
  state_->resolver.ForgetWalks();
  SetStart(program, cwd);
  state_->settings_path = settings.empty() ? std::string() : state_->resolver.ShowFile(settings);
}

void Dos::SetStart(const std::string& program_host_path, const std::string& host_cwd) {
  State& s = *state_;
  s.program_path.clear();
  if (!program_host_path.empty()) {
    s.program_path = s.resolver.ShowFile(
        NormalizeHostPath(program_host_path, host_cwd.empty() ? "/" : host_cwd));
  }
  if (!host_cwd.empty()) {
    int drive = 0;
    std::vector<std::string> parts;
    if (s.resolver.ShowFolder(NormalizeHostPath(host_cwd, "/"), drive, parts)) {
      s.drives.Select(drive);
      s.drives.SetDirectory(drive, parts);
    }
  }
}

int Dos::CurrentDrive() const { return state_->drives.Current(); }

void Dos::SelectDrive(int drive) { state_->drives.Select(drive); }

int Dos::GetCurrentDirectory(int drive, std::string& path) {
  path.clear();
  const int d = drive == 0 ? state_->drives.Current() : drive - 1;
  if (!state_->drives.Mapped(d)) return kInvalidDrive;
  path = JoinDosParts(state_->drives.Directory(d));
  return kOk;
}

int Dos::ChangeDirectory(const std::string& path) {
  State& s = *state_;
  DosPath& parsed = s.directory_parsed;
  int result = ParseDosPath(path, s.drives, parsed);
  if (result != kOk) return result;
  // A bare drive names no directory.
  std::string_view rest(path);
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  if (rest.empty()) return kPathNotFound;
  std::vector<std::string> folder_dos;
  result = s.resolver.EnterFolder(parsed, folder_dos);
  if (result != kOk) return result;
  s.drives.SetDirectory(parsed.drive, folder_dos);
  return kOk;
}

int Dos::GetDirectoryIdentity(int drive, FolderIdentity& identity) {
  State& s = *state_;
  const int d = drive == 0 ? s.drives.Current() : drive - 1;
  if (!s.drives.Mapped(d)) return kInvalidDrive;
  return s.resolver.Identity(d, s.drives.Directory(d), identity);
}

int Dos::FindFirst(const std::string& pattern, uint8_t mask, DosSearch& search,
                   FindEntry& entry) {
  return Find(pattern, mask, SearchKind::kDetails, search, entry);
}

int Dos::FindFirstNames(const std::string& pattern, uint8_t mask, DosSearch& search,
                        FindEntry& entry) {
  return Find(pattern, mask, SearchKind::kNames, search, entry);
}

int Dos::FindFolderNames(const std::string& pattern, uint8_t mask,
                         std::vector<std::string>& folders) {
  folders.clear();
  DosSearch search;
  FindEntry entry;
  return Find(pattern, mask, SearchKind::kFolderNames, search, entry, &folders);
}

int Dos::FindFileNames(const std::string& pattern, uint8_t mask, std::vector<std::string>& files) {
  files.clear();
  DosSearch search;
  FindEntry entry;
  return Find(pattern, mask, SearchKind::kFileNames, search, entry, &files);
}

int Dos::Find(const std::string& pattern, uint8_t mask, SearchKind kind, DosSearch& search,
              FindEntry& entry, std::vector<std::string>* names) {
  State& s = *state_;
  search.entries.clear();
  search.next = 0;
  DosPath& parsed = s.find_parsed;
  const int result = ParseDosPath(pattern, s.drives, parsed);
  if (result != kOk) return result;
  return s.resolver.Search(parsed, mask, kind, search, entry, names);
}

int Dos::FindNext(DosSearch& search, FindEntry& entry) {
  if (search.next >= search.entries.size()) return kNoMoreFiles;
  entry = search.entries[search.next++];
  return kOk;
}

int Dos::CreateFile(const std::string& name, uint8_t attribute, int& handle) {
  return Create(name, attribute, false, handle);
}

int Dos::CreateNewFile(const std::string& name, uint8_t attribute, int& handle) {
  return Create(name, attribute, true, handle);
}

int Dos::Create(const std::string& name, uint8_t attribute, bool only_new, int& handle) {
  State& s = *state_;
  Located located;
  int result = s.resolver.LocateToWrite(name, located, {.for_create = true});
  if (result != kOk) return result;
  if (located.last.empty() || located.last_wild) return kPathNotFound;
  std::string host;
  if (located.found) {
    if (only_new) return kFileExists;
    if (located.item.is_dir) return kAccessDenied;
    if (located.item.attribute & kReadOnly) return kAccessDenied;
    host = located.host;
  } else {
    host = Resolver::NewHostName(located);
    if (host.empty()) return kPathNotFound;
  }
  if (located.read_only_fs) return kWriteProtected;
  // Only if new: exclusive, so never through a link and never over a pipe
  // or a device that the folder read left out.
  const int fd = s.host.OpenAt(AT_FDCWD, host.c_str(),
                               O_RDWR | O_CREAT | (only_new ? O_EXCL : O_TRUNC) | O_CLOEXEC, 0666);
  if (fd < 0) {
    int error_number = errno;
    if (error_number == EEXIST && only_new) return kFileExists;
    // DOS reports a full directory as access denied.
    if (error_number == ENOSPC || error_number == EDQUOT) return kAccessDenied;
    return DosResultFromErrno(error_number, true, kAccessDenied);
  }
  if (attribute & kReadOnly) {
    struct stat st {};
    // As DOS does, a file that cannot be made read-only is made all the same.
    if (s.host.Fstat(fd, st) == 0) {
      static_cast<void>(s.host.ChangeMode(fd, st.st_mode & ~static_cast<mode_t>(0222)));
    }
  }
  s.resolver.NoteWrittenFile(host);
  return s.AllocateHandle(s.MakeFile(fd, host, 0, true), handle);
}

int Dos::NameKind(const std::string& name, HostKind& kind) {
  State& s = *state_;
  kind = {};
  std::string host;
  const int result = Resolve(name, true, host);
  if (result != kOk) return result;
  struct stat st {};
  if (s.host.FstatAt(AT_FDCWD, host.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? kOk : DosResultFromErrno(errno, false, kAccessDenied);
  }
  if (S_ISLNK(st.st_mode)) {
    kind.link = true;
    if (s.host.FstatAt(AT_FDCWD, host.c_str(), st, 0) != 0) return kOk;  // a link to nothing
  }
  kind.type = S_ISREG(st.st_mode)    ? HostKind::kFile
              : S_ISDIR(st.st_mode)  ? HostKind::kFolder
              : S_ISFIFO(st.st_mode) ? HostKind::kPipe
              : S_ISSOCK(st.st_mode) ? HostKind::kSocket
                                     : HostKind::kDevice;
  return kOk;
}

int Dos::OpenFile(const std::string& name, DosAccess access, int& handle) {
  State& s = *state_;
  Located located;
  int result = access == DosAccess::kRead ? s.resolver.Locate(name, located)
                                          : s.resolver.LocateToWrite(name, located);
  if (result != kOk) return result;
  if (located.last.empty() || located.last_wild || !located.found) return kFileNotFound;
  if (located.item.is_dir) return kAccessDenied;
  int flags = O_RDONLY;
  switch (access) {
    case DosAccess::kRead: flags = O_RDONLY; break;
    case DosAccess::kWrite: flags = O_WRONLY; break;
    case DosAccess::kReadWrite: flags = O_RDWR; break;
  }
  const bool writing = access != DosAccess::kRead;
  if (writing && located.read_only_fs) return kWriteProtected;
  if (writing && (located.item.attribute & kReadOnly)) return kAccessDenied;
  const int fd = s.host.OpenAt(AT_FDCWD, located.host.c_str(), flags | O_CLOEXEC, 0);
  if (fd < 0) return DosResultFromErrno(errno, writing, kAccessDenied);
  return s.AllocateHandle(s.MakeFile(fd, located.host, located.item.size, writing), handle);
}

int Dos::CloseFile(int handle) {
  State& s = *state_;
  const size_t index = static_cast<size_t>(handle - kFirstHandle);
  if (handle < kFirstHandle || index >= s.handles.size() || !s.handles[index].IsOpen()) {
    return kInvalidHandle;
  }
  return s.handles[index].Close();
}

int Dos::DeleteFile(const std::string& name) {
  State& s = *state_;
  Located located;
  int result = s.resolver.LocateToWrite(name, located);
  if (result != kOk) return result;
  if (located.last.empty() || located.last_wild) return kFileNotFound;
  if (!located.found) return kFileNotFound;
  if (located.item.is_dir || (located.item.attribute & kReadOnly)) return kAccessDenied;
  if (located.read_only_fs) return kWriteProtected;
  if (s.host.UnlinkAt(AT_FDCWD, located.host.c_str()) != 0) {
    return DosResultFromErrno(errno, true, kAccessDenied);
  }
  s.resolver.NoteDeleted(located.host);
  return kOk;
}

int Dos::GetAttributes(const std::string& name, uint8_t& attribute) {
  Located located;
  int result = state_->resolver.Locate(name, located);
  if (result != kOk) return result;
  if (located.last.empty()) return kPathNotFound;
  if (located.last_wild || !located.found) return kFileNotFound;
  attribute = located.item.attribute;
  return kOk;
}

std::string Dos::ProgramPath() const { return state_->program_path; }

std::string Dos::ShowHostPath(const std::string& host_path) {
  return state_->resolver.ShowHostPath(host_path);
}

char Dos::FreeDriveLetter() const {
  const int drive = state_->drives.FreeDrive();
  return drive < 0 ? '\0' : static_cast<char>('A' + drive);
}

std::string Dos::SettingsPath() const { return state_->settings_path; }

int Dos::Resolve(const std::string& name, bool for_create, std::string& host_path) {
  State& s = *state_;
  DosPath& parsed = s.name_parsed;
  const int result = ParseDosPath(name, s.drives, parsed);
  if (result != kOk) return result;
  Resolved resolved;
  return s.resolver.ResolveName(parsed, {.for_create = for_create}, host_path, resolved);
}

int Dos::ResolveFile(const std::string& name, std::string& host_path) {
  State& s = *state_;
  DosPath& parsed = s.find_parsed;
  const int result = ParseDosPath(name, s.drives, parsed);
  if (result != kOk) return result;
  return s.resolver.ResolveToRead(parsed, host_path);
}

// The lock is an open-file-description lock (F_OFD_SETLK) on the control
// file itself: it is the kind the NFS lock manager passes on to the server,
// so two machines' runs on one share see each other's; unlike a process's
// fcntl lock it is not dropped when any other descriptor of the file closes
// (the probes open it too); unlike flock it is one kind of lock on a local
// disk and on NFS alike. A run that starts the file anew keeps the old file
// locked until its new one has been renamed over it, so the name never holds
// a file that is being written unlocked; a run that locked a file whose name
// has moved on in the meantime (renamed over, or taken away) lets go and
// tries the name again.
int Dos::OpenHeld(std::string host, DosFile& file) {
  State& s = *state_;
  // Each try ends early only when the name changed under us: another run
  // made the file, renamed its new one over it or took it away.
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat at {};
    bool made = false;
    int fd = -1;
    if (s.host.FstatAt(AT_FDCWD, host.c_str(), at, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return DosResultFromErrno(errno, true, kAccessDenied);
      fd = s.host.OpenAt(AT_FDCWD, host.c_str(),
                         O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      made = fd >= 0;
    } else {
      if (S_ISLNK(at.st_mode)) {
        // A link to a file: the file is written, and started anew beside
        // itself, so that the link stays. A link to nothing is refused.
        std::string real;
        if (s.host.RealPath(host.c_str(), real) != 0) return kAccessDenied;
        host = real;
        if (s.host.FstatAt(AT_FDCWD, host.c_str(), at, AT_SYMLINK_NOFOLLOW) != 0) continue;
      }
      // A pipe, a device, a socket or a folder is no file to write.
      if (!S_ISREG(at.st_mode)) return kAccessDenied;
      // Non-blocking, so that a pipe put there since is refused, not waited on.
      fd = s.host.OpenAt(AT_FDCWD, host.c_str(),
                         O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
      if (fd < 0 && errno == ENOENT) continue;
    }
    if (fd < 0) return DosResultFromErrno(errno, true, kAccessDenied);
    UniqueFd owned(s.host, fd);
    struct stat st {};
    if (s.host.Fstat(fd, st) != 0 || !S_ISREG(st.st_mode)) return kAccessDenied;
    struct flock lock = WholeFileWriteLock();
    if (s.host.SetLock(fd, lock) != 0) {
      // Held by another run (which, when we made the file, opened it before
      // we locked it: it is theirs now). A file system that keeps no locks
      // at all (EINVAL, ENOLCK) is written unheld, as it always was.
      if (errno == EAGAIN || errno == EACCES) return kSharingViolation;
    }
    // The lock is ours; the name must still be the file it is on.
    struct stat now {};
    if (s.host.FstatAt(AT_FDCWD, host.c_str(), now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
      continue;
    }
    // A new file of ours left by a run that was killed: nobody writes it
    // now, since its writer would hold this lock.
    const std::string left = DosFile::NewFileName(host);
    if (TakeAwayLeftFile(s.host, left)) s.resolver.NoteWrite(left);
    file = DosFile::Held(s.host, std::move(owned), host, st.st_size, &s.resolver, made);
    s.resolver.NoteWrittenFile(host);
    return kOk;
  }
  return kAccessDenied;
}

int Dos::Open(const std::string& name, FileMode mode, DosFile& file) {
  State& s = *state_;
  static_cast<void>(file.Close());  // the file it held before is done with
  const bool input = mode == FileMode::kInput;
  DosPath& parsed = input ? s.find_parsed : s.name_parsed;
  int result = ParseDosPath(name, s.drives, parsed);
  if (result != kOk) return result;
  std::string host;
  if (mode == FileMode::kAppend || mode == FileMode::kReplace) {
    // OpenHeld asks the host what is there itself.
    Resolved resolved;
    result = s.resolver.ResolveName(parsed, {.for_create = true, .exclusive = true}, host,
                                    resolved);
    if (result != kOk) return result;
    result = OpenHeld(host, file);
    if (result == kOk && mode == FileMode::kReplace) {
      result = file.StartAnew();
      if (result != kOk) static_cast<void>(file.Close());  // the failure is the result
    }
    return result;
  }
  if (mode == FileMode::kRewrite) return OpenToRewrite(parsed, file);
  UniqueFd owned;
  bool made_new = false;
  result = s.resolver.OpenNamed(parsed, input, host, owned, made_new);
  if (result != kOk) return result;
  // A file opened to be read is not asked about: the folder read found a
  // regular file there, and what became of it since its read reports (a
  // folder put in its place fails to read as access denied). Its size is
  // not known then. A file opened to be written is, as its size and kind
  // decide where the writing goes.
  struct stat st {};  // all zero for the new file: its size is 0
  if (!made_new && !input && (s.host.Fstat(owned.Get(), st) != 0 || !S_ISREG(st.st_mode))) {
    return kAccessDenied;
  }
  file = s.MakeFile(owned.Release(), host, st.st_size, !input);
  if (!input) s.resolver.NoteWrittenFile(host);
  return kOk;
}

int Dos::OpenToRewrite(const DosPath& parsed, DosFile& file) {
  State& s = *state_;
  std::string host;
  Resolved resolved;
  int result = s.resolver.ResolveName(parsed, {.for_create = true, .exclusive = true}, host,
                                      resolved);
  if (result != kOk) return result;
  if (resolved.exclusive) {
    // Not there, as far as the folder read knows: made in place by the
    // exclusive create, as a file opened for output is.
    const int fd = s.host.OpenAt(AT_FDCWD, host.c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file = s.MakeFile(fd, host, 0, true);
      s.resolver.NoteWrittenFile(host);
      return kOk;
    }
    if (errno != EEXIST) return DosResultFromErrno(errno, true, kAccessDenied);
    // Made by somebody else since the folder was read: look again.
    s.resolver.NoteWrite(host);
    result = s.resolver.ResolveName(parsed, {.for_create = true}, host, resolved);
    if (result != kOk) return result;
  }
  return OpenRewritten(host, file);
}

int Dos::OpenRewritten(std::string host, DosFile& file) {
  State& s = *state_;
  // Each try ends early only when the name changed under us.
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat at {};
    if (s.host.FstatAt(AT_FDCWD, host.c_str(), at, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return DosResultFromErrno(errno, true, kAccessDenied);
      const int fd = s.host.OpenAt(AT_FDCWD, host.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return DosResultFromErrno(errno, true, kAccessDenied);
      file = s.MakeFile(fd, host, 0, true);
      s.resolver.NoteWrittenFile(host);
      return kOk;
    }
    if (S_ISLNK(at.st_mode)) {
      // A link to a file: the file is written anew beside itself, so that
      // the link stays. A link to nothing is refused.
      std::string real;
      if (s.host.RealPath(host.c_str(), real) != 0) return kAccessDenied;
      host = real;
      continue;
    }
    // A pipe, a device, a socket or a folder is no file to write.
    if (!S_ISREG(at.st_mode)) return kAccessDenied;
    const std::string beside = DosFile::NewFileName(host);
    const auto make = [&] {
      return s.host.OpenAt(AT_FDCWD, beside.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    };
    int fd = make();
    // A new file of ours left by a run that was killed.
    if (fd < 0 && errno == EEXIST && TakeAwayLeftFile(s.host, beside)) fd = make();
    if (fd < 0) return DosResultFromErrno(errno, true, kAccessDenied);
    // It takes the old file's place, with its permissions and, where we may
    // give it, its owner.
    static_cast<void>(s.host.ChangeMode(fd, at.st_mode & 07777));
    static_cast<void>(s.host.ChangeOwner(fd, at.st_uid, at.st_gid));
    file = DosFile::Beside(s.host, UniqueFd(s.host, fd), host, &s.resolver, beside);
    s.resolver.NoteWrite(beside);
    return kOk;
  }
  return kAccessDenied;
}

int Dos::CheckWrite(const std::string& name, bool new_only) {
  State& s = *state_;
  std::string host;
  const int result = Resolve(name, true, host);
  if (result != kOk) return result;
  struct stat st {};
  const bool there = !new_only && s.host.FstatAt(AT_FDCWD, host.c_str(), st, 0) == 0;
  if (there && !S_ISREG(st.st_mode)) return kAccessDenied;
  const size_t slash = host.find_last_of('/');
  const std::string target = there ? host : slash == 0 ? "/" : host.substr(0, slash);
  if (s.host.Access(target.c_str(), there ? W_OK : W_OK | X_OK) != 0) {
    return DosResultFromErrno(errno, true, kAccessDenied);
  }
  if (!there) return kOk;
  // Held by another run: its lock is in the way of ours, as OpenHeld would
  // find. Asked through a descriptor only read from, so nothing changes.
  const int fd = s.host.OpenAt(AT_FDCWD, host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return kOk;
  UniqueFd owned(s.host, fd);
  struct flock lock = WholeFileWriteLock();
  if (s.host.GetLock(fd, lock) == 0 && lock.l_type != F_UNLCK) return kSharingViolation;
  return kOk;
}

void Dos::LetFolderGo() { state_->resolver.CloseMemoFolder(); }

void Dos::KeepWithinFolder(int drive) { state_->resolver.KeepWithinFolder(drive); }

size_t Dos::CacheBytes() const { return state_->resolver.CacheBytes(); }
size_t Dos::CachedFolders() const { return state_->resolver.CachedFolders(); }

}  // namespace platform
