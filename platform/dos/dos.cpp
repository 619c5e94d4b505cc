// The DOS kernel: the drive table and start-up, the calls of INT 21h over the
// resolver (walks and lookups), one search, and the files open by handle.
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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






bool IsCreatableName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.front() == '.' || name.back() == '.') return false;
  int dots = 0;
  for (unsigned char c : name) {
    if (c == '.') {
      if (++dots > 1) return false;
      continue;
    }
    if (!IsDosNameChar(c)) return false;
  }
  return true;
}

// The text of a small file, read until it holds more than most bytes; ""
// when the file cannot be read. False when it is longer than most.
bool ReadSmallFile(const std::string& path, size_t most, std::string& text) {
  text.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > most) return false;
  }
  return true;
}

// The DRIVE lines of a settings file. One longer than the settings reader
// takes is refused whole, by both: its drives and its settings are read
// from one text or not at all.
void ApplySettingsDrives(const std::string& path, const std::string& folder,
                         DriveFolders& drives) {
  std::string text;
  if (ReadSmallFile(path, kMostSettingsBytes, text)) ApplyDriveLines(text, folder, drives);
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
  // Parsed names of the calls that parse one, their room kept: Find's and
  // ResolveToRead's, ChangeDirectory's.
  DosPath find_parsed;
  DosPath directory_parsed;
  // The same for what walks and looks find: ChangeDirectory's and a
  // search's, Resolve's. Each call sets what it reads of it.
  Located walk_located;
  Located resolve_located;

  // The DOS name of a host file (an absolute path), its folder shown through
  // the map as ShowFolder does; "" when no letter is left for it.
  std::string ShowFile(const std::string& file) {
    int drive = 0;
    std::vector<std::string> parts;
    if (!resolver.ShowFolder(HostDirName(file), drive, parts)) return {};
    int error_number = 0;
    std::string name = file.substr(file.find_last_of('/') + 1);
    // The file's DOS name comes from its own folder.
    std::string host_folder = drives.Root(drive);
    Located located;
    if (resolver.WalkFolders(drive, parts, parts.size(), true, located) == kOk) {
      host_folder = located.folder_host;
    }
    CachedFolder* cached = resolver.cache().Get(host_folder, true, error_number);
    CachedItem* item = cached ? cached->FindHost(name) : nullptr;
    parts.push_back(item ? item->dos : DosUpper(name));
    return std::string(1, static_cast<char>('A' + drive)) + ":\\" + JoinDosParts(parts);
  }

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
  std::error_code ignored;
  std::string base = std::filesystem::current_path(ignored).string();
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
  const char* path_env = std::getenv("PATH");
  std::string cwd = NormalizeHostPath(host_cwd, "/");
  std::string program = FindProgramFile(argv0, cwd, path_env ? path_env : "");
  std::string mounts;
  ReadSmallFile("/proc/self/mounts", size_t{1} << 20, mounts);  // its first MiB is plenty
  DriveFolders drives = DefaultDrives(mounts);

  // The settings file named by the caller, else the one beside the program,
  // else the one in the folder current at start.
  std::string settings =
      settings_host_path.empty() ? std::string() : NormalizeHostPath(settings_host_path, cwd);
  std::vector<std::string> folders;
  if (!settings.empty()) {
    ApplySettingsDrives(settings, HostDirName(settings), drives);
  } else {
    if (!program.empty()) folders.push_back(HostDirName(program));
    folders.push_back(cwd);
  }
  for (const std::string& folder : folders) {
    int error_number = 0;
    CachedFolder* cached = state_->resolver.cache().Get(folder, true, error_number);
    if (cached == nullptr) continue;
    CachedItem* item = cached->FindHost("TARVIK.CFG");
    if (item == nullptr) item = cached->FindHostAnyCase("TARVIK.CFG");
    if (item == nullptr || item->is_dir) continue;
    // The settings come from the file the drives came from: with none beside
    // the program (an installed tarvik), the one in the start folder.
    settings = JoinHost(folder, item->host);
    ApplySettingsDrives(settings, folder, drives);
    break;
  }
  state_->drives.MapAll(drives);
  state_->resolver.ForgetWalks();
  SetStart(program, cwd);
  state_->settings_path = settings.empty() ? std::string() : state_->ShowFile(settings);
}

void Dos::SetStart(const std::string& program_host_path, const std::string& host_cwd) {
  State& s = *state_;
  s.program_path.clear();
  if (!program_host_path.empty()) {
    s.program_path =
        s.ShowFile(NormalizeHostPath(program_host_path, host_cwd.empty() ? "/" : host_cwd));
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
  Located& located = s.walk_located;
  // The folder itself must still be there; when anything is amiss, walk
  // again checking every folder to tell a lost drive from a lost folder.
  for (bool strict : {false, true}) {
    result = s.resolver.WalkFolders(parsed.drive, parsed.parts, parsed.parts.size(), strict, located);
    if (result == kOk) {
      int error_number = 0;
      const uint64_t before = s.resolver.cache().Generation();
      CachedFolder* folder = s.resolver.cache().Enter(located.folder_host, error_number);
      if (folder == nullptr) {
        result = Resolver::FolderError(parsed.parts.size(), error_number);
      } else {
        if (s.resolver.cache().Generation() <= before + 1) {
          // At most the folder itself was read (again): the folders above it
          // are as the walk found them, so the walk (which WalkFolders has
          // just made the last one) stands, and the lookups in the new
          // current folder that follow start from its entry.
          if (s.resolver.cache().Generation() != before) s.resolver.CloseMemoFolder();
          s.resolver.KeepWalk();
        }
      }
    }
    if (result == kOk) break;
  }
  if (result != kOk) return result;
  s.drives.SetDirectory(parsed.drive, located.folder_dos);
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

// A folder entry of a search as FindFolderNames gives it: "." and ".."
// (and any name starting with a dot) are not.
static bool IsNamedFolder(uint8_t attribute, const std::string& name) {
  return (attribute & kDirectory) && !name.empty() && name[0] != '.';
}

// An entry whose name a search for names alone keeps: a named folder, or
// a file.
static bool IsKept(bool files, uint8_t attribute, const std::string& name) {
  return files ? (attribute & kDirectory) == 0 : IsNamedFolder(attribute, name);
}

int Dos::Find(const std::string& pattern, uint8_t mask, SearchKind kind, DosSearch& search,
              FindEntry& entry, std::vector<std::string>* folders) {
  State& s = *state_;
  const bool files = kind == SearchKind::kFileNames;
  const bool details = kind == SearchKind::kDetails;
  search.entries.clear();
  search.next = 0;
  DosPath& parsed = s.find_parsed;
  int result = ParseDosPath(pattern, s.drives, parsed);
  if (result != kOk) return result;
  if (parsed.parts.empty() || parsed.ends_with_separator) {
    // A folder alone names no entry; but its drive must be there.
    Located located;
    result = s.resolver.WalkFolders(parsed.drive, parsed.parts, parsed.parts.size(), true, located);
    if (result == kOk) {
      int error_number = 0;
      if (s.resolver.cache().Get(located.folder_host, true, error_number) == nullptr) {
        result = Resolver::FolderError(parsed.parts.size(), error_number);
      }
    }
    return result == kOk ? kFileNotFound : result;
  }
  constexpr uint8_t kSpecial = kHidden | kSystem | kDirectory;
  auto wanted = [mask](uint8_t attribute) {
    return ((attribute & kSpecial) & ~mask) == 0;
  };
  const std::string& last = parsed.parts.back();

  if (!parsed.wild_last) {
    // One named entry: the result is never kept in the search, FindNext
    // has nothing more to give.
    if (s.resolver.QuickFind(parsed, mask, details, entry)) {
      if (folders != nullptr && IsKept(files, entry.attribute, entry.name)) {
        folders->push_back(entry.name);
      }
      return kOk;
    }
    Located located;
    result = s.resolver.Locate(parsed, located, {.names_only = !details});
    if (result != kOk) return result;
    if (!located.found || !wanted(located.item.attribute)) return kFileNotFound;
    if (folders != nullptr) {
      if (IsKept(files, located.item.attribute, located.item.dos)) {
        folders->push_back(located.item.dos);
      }
      return kOk;
    }
    FindEntry& found = search.entries.emplace_back();
    FillEntry(located.item, located.item.attribute, found);
  } else {
    Located& located = s.walk_located;
    result = s.resolver.WalkFolders(parsed.drive, parsed.parts, parsed.parts.size() - 1, false, located);
    if (result != kOk) {
      result = s.resolver.WalkFolders(parsed.drive, parsed.parts, parsed.parts.size() - 1, true, located);
    }
    if (result != kOk) return result;
    int error_number = 0;
    CachedFolder* folder = s.resolver.cache().Get(located.folder_host, true, error_number);
    if (folder == nullptr) {
      // The folder went away since we last looked: find out how far.
      result = s.resolver.WalkFolders(parsed.drive, parsed.parts, parsed.parts.size() - 1, true, located);
      if (result == kOk) {
        folder = s.resolver.cache().Get(located.folder_host, true, error_number);
        if (folder == nullptr) result = Resolver::FolderError(parsed.parts.size() - 1, error_number);
      }
      if (result != kOk) return result;
    }
    std::string expanded = ExpandPattern(DosUpper(last));
    // "*.*" and the like: every name matches, none needs comparing.
    const bool every_name = expanded.find_first_not_of('?') == std::string::npos;
    // "." and ".." outside the root, as DOS lists them first.
    const bool dots = !located.folder_dos.empty() && (mask & kDirectory) &&
                      (every_name || MatchesExpanded(expanded, ""));
    // Whether the search gives an item, and with which attribute: the one
    // test of both the folders-only search and the names search below.
    // Names_only is std::true_type for the folders-only search, which never
    // asks for details: its loop, run for every item of every folder of a
    // walk, then tests no more than it needs.
    const auto given = [&](CachedItem& item, uint8_t& attribute, auto names_only) {
      if (!every_name && !MatchesExpanded(expanded, item.dos)) return false;
      if (item.is_dir && !(mask & kDirectory)) return false;
      if (item.hidden && !(mask & kHidden)) return false;
      if ((names_only || !details) && !item.have_stat) {
        // Names and the directory bit come with the folder itself.
        attribute = FolderAttribute(item);
        return true;
      }
      if (details && s.resolver.LeadsOut(parsed.drive, located.folder_host, *folder, item)) {
        return false;
      }
      if (!item.have_stat && !s.resolver.cache().StatItem(JoinHost(located.folder_host, item.host),
                                               *folder, item, false, error_number)) {
        return false;  // gone from the host since the folder was read
      }
      if (!wanted(item.attribute)) return false;
      attribute = item.attribute;
      return true;
    };
    if (folders != nullptr) {
      // Only the folders are kept, and no entry is made: the search of
      // every folder of a walk for its subfolders lists mostly files.
      bool any = dots;
      // A folder lists mostly files: their names take one allocation.
      if (files) folders->reserve(folder->by_dos.size());
      for (uint32_t index : folder->by_dos) {
        CachedItem& item = folder->items[index];
        uint8_t attribute = 0;
        if (!given(item, attribute, std::true_type{})) continue;
        any = true;
        if (IsKept(files, attribute, item.dos)) folders->push_back(item.dos);
      }
      return any ? kOk : kFileNotFound;
    }
    search.entries.reserve(folder->by_dos.size() + 2);
    if (dots) {
      // Their date is the folder's own mtime, which the revalidation above
      // has just read: no need to ask the host again.
      uint16_t date = 0, time = 0;
      s.resolver.cache().DosDate(folder->mtime_sec, date, time);
      for (const char* name : {".", ".."}) {
        FindEntry dot;
        dot.attribute = kDirectory;
        dot.time = time;
        dot.date = date;
        dot.name = name;
        search.entries.push_back(std::move(dot));
      }
    }
    for (uint32_t index : folder->by_dos) {
      CachedItem& item = folder->items[index];
      uint8_t attribute = 0;
      if (!given(item, attribute, std::false_type{})) continue;
      FillEntry(item, attribute, search.entries.emplace_back());
    }
  }
  if (search.entries.empty()) return kFileNotFound;
  entry = search.entries[0];
  search.next = 1;
  return kOk;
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
    if (!IsCreatableName(located.last)) return kPathNotFound;
    host = JoinHost(located.folder_host, DosUpper(located.last));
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
    if (s.host.Fstat(fd, st) == 0) s.host.ChangeMode(fd, st.st_mode & ~static_cast<mode_t>(0222));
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
  int result = access == DosAccess::kRead ? s.resolver.Locate(name, located) : s.resolver.LocateToWrite(name, located);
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
  State& s = *state_;
  if (host_path.empty() || host_path.front() != '/') return {};
  const std::string path = NormalizeHostPath(host_path, "/");
  std::string_view rest;
  const int drive = s.drives.Holding(path, rest);
  if (drive < 0) return {};
  std::string folder = s.drives.Root(drive);
  std::vector<std::string> parts;
  bool there = true;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component.empty()) continue;
    CachedItem* item = nullptr;
    if (there) {
      int error_number = 0;
      CachedFolder* cached = s.resolver.cache().Get(folder, true, error_number);
      item = cached ? cached->FindHost(std::string(component)) : nullptr;
    }
    there = item != nullptr;
    parts.push_back(there ? item->dos : DosUpper(component));
    if (there) folder = JoinHost(folder, item->host);
  }
  std::string name = std::string(1, static_cast<char>('A' + drive)) + ":\\" + JoinDosParts(parts);
  if (host_path.back() == '/' && name.back() != '\\') name += '\\';
  return name;
}

char Dos::FreeDriveLetter() const {
  const int drive = state_->drives.FreeDrive();
  return drive < 0 ? '\0' : static_cast<char>('A' + drive);
}

std::string Dos::SettingsPath() const { return state_->settings_path; }

int Dos::Resolve(const std::string& name, bool for_create, std::string& host_path) {
  bool exclusive = false;
  return Resolve(name, for_create, host_path, exclusive, false, false);
}

int Dos::ResolveAgainToRead(const std::string& name, std::string& host_path) {
  bool exclusive = false;
  return Resolve(name, false, host_path, exclusive, false, true);
}

int Dos::ResolveToCreate(const std::string& name, std::string& host_path, bool& exclusive) {
  return Resolve(name, true, host_path, exclusive, true, false);
}

int Dos::Resolve(const std::string& name, bool for_create, std::string& host_path,
                 bool& exclusive, bool exclusive_ok, bool reading) {
  State& s = *state_;
  Located& located = s.resolve_located;
  int result = s.resolver.Locate(
      name, located, {.for_create = for_create, .exclusive = exclusive_ok, .writing = !reading});
  // Only a look that succeeded has set the flag for this name: a failed one
  // leaves what an earlier call put in the Located kept between calls.
  exclusive = result == kOk && located.missing_unchecked;
  if (result != kOk) return result;
  if (located.last.empty()) {
    host_path = located.folder_host;
    return kOk;
  }
  if (located.last_wild) return kPathNotFound;
  if (located.found) {
    host_path = located.host;
    return kOk;
  }
  if (!for_create) return kFileNotFound;
  if (!IsCreatableName(located.last)) return kPathNotFound;
  host_path = JoinHost(located.folder_host, DosUpper(located.last));
  return kOk;
}

int Dos::ResolveToRead(const std::string& name, std::string& host_path) {
  State& s = *state_;
  DosPath& parsed = s.find_parsed;
  int result = ParseDosPath(name, s.drives, parsed);
  if (result != kOk) return result;
  if (!parsed.parts.empty() && !parsed.wild_last) {
    // A file of the folder walked last (the listing of the current folder)
    // is put together from the entry without another walk.
    CachedFolder* folder = nullptr;
    if (const CachedItem* item = s.resolver.MemoItem(parsed, true, folder)) {
      if (item->is_dir) return kAccessDenied;
      if (s.resolver.LeadsOut(parsed.drive, s.resolver.MemoHost(), *folder, *item)) {
        return kNotSameDevice;
      }
      host_path.assign(s.resolver.MemoHost());
      AppendHostName(host_path, item->host);
      return kOk;
    }
  }
  Located located;
  result = s.resolver.LocateOnce(parsed, {.stat_found = false}, located);
  if (result == kOk && located.found) {
    if (located.item.is_dir) return kAccessDenied;
    host_path = located.host;
    return kOk;
  }
  result = ResolveAgainToRead(name, host_path);
  // A folder is no file to read (its opening would succeed on the host).
  const Located& resolved = s.resolve_located;
  if (result == kOk && (resolved.last.empty() || resolved.item.is_dir)) return kAccessDenied;
  return result;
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
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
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
    struct stat left_st {};
    if (s.host.FstatAt(AT_FDCWD, left.c_str(), left_st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(left_st.st_mode) && s.host.UnlinkAt(AT_FDCWD, left.c_str()) == 0) {
      s.resolver.NoteWrite(left);
    }
    file = DosFile::Held(s.host, std::move(owned), host, st.st_size, &s.resolver, made);
    s.resolver.NoteWrittenFile(host);
    return kOk;
  }
  return kAccessDenied;
}

int Dos::Open(const std::string& name, FileMode mode, DosFile& file) {
  State& s = *state_;
  file.Close();
  std::string host;
  const bool input = mode == FileMode::kInput;
  bool exclusive = false;
  int result = input ? ResolveToRead(name, host) : ResolveToCreate(name, host, exclusive);
  if (result != kOk) return result;
  if (mode == FileMode::kAppend || mode == FileMode::kReplace) {
    result = OpenHeld(host, file);
    if (result == kOk && mode == FileMode::kReplace) {
      result = file.StartAnew();
      if (result != kOk) file.Close();
    }
    return result;
  }
  const bool rewrite = mode == FileMode::kRewrite;
  if (rewrite && !exclusive) return OpenRewritten(host, file);
  const int flags = O_CLOEXEC | (input ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC);
  const auto open_host = [&](int extra) {
    return s.host.OpenAt(AT_FDCWD, host.c_str(), flags | extra, 0666);
  };
  int fd = open_host(exclusive ? O_EXCL : 0);
  // A file the exclusive create made is new, regular and empty: nothing to
  // ask the host about it.
  const bool made_new = fd >= 0 && exclusive;
  if (fd < 0 && exclusive && errno == EEXIST) {
    // Made by somebody else since the folder was read: look again, and open
    // (or refuse) what is there as any other.
    s.resolver.NoteWrite(host);
    result = Resolve(name, true, host);
    if (result != kOk) return result;
    if (rewrite) return OpenRewritten(host, file);
    fd = open_host(0);
  }
  if (fd < 0 && input && (errno == ENOENT || errno == ENOTDIR)) {
    // Gone since the folder was read: the walk, asking the host, says what
    // became of it (or finds it again under its new host name).
    result = ResolveAgainToRead(name, host);
    if (result != kOk) return result;
    fd = open_host(0);
  }
  if (fd < 0) {
    return DosResultFromErrno(errno, !input, input ? kFileNotFound : kAccessDenied);
  }
  UniqueFd owned(s.host, fd);
  // A file opened to be read is not asked about: the folder read found a
  // regular file there, and what became of it since its read reports (a
  // folder put in its place fails to read as access denied). Its size is
  // not known then. A file opened to be written is, as its size and kind
  // decide where the writing goes.
  struct stat st {};  // all zero for the new file: its size is 0
  if (!made_new && !input && (s.host.Fstat(fd, st) != 0 || !S_ISREG(st.st_mode))) {
    return kAccessDenied;
  }
  file = s.MakeFile(owned.Release(), host, st.st_size, !input);
  if (!input) s.resolver.NoteWrittenFile(host);
  return kOk;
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
    // A new file of ours left by a run that was killed: no DOS name has its
    // form, so it is no other program's.
    struct stat left {};
    if (fd < 0 && errno == EEXIST &&
        s.host.FstatAt(AT_FDCWD, beside.c_str(), left, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(left.st_mode) && s.host.UnlinkAt(AT_FDCWD, beside.c_str()) == 0) {
      fd = make();
    }
    if (fd < 0) return DosResultFromErrno(errno, true, kAccessDenied);
    // It takes the old file's place, with its permissions and, where we may
    // give it, its owner.
    s.host.ChangeMode(fd, at.st_mode & 07777);
    s.host.ChangeOwner(fd, at.st_uid, at.st_gid);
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
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (s.host.GetLock(fd, lock) == 0 && lock.l_type != F_UNLCK) return kSharingViolation;
  return kOk;
}

void Dos::LetFolderGo() { state_->resolver.CloseMemoFolder(); }

void Dos::KeepWithinFolder(int drive) { state_->resolver.KeepWithinFolder(drive); }

size_t Dos::CacheBytes() const { return state_->resolver.cache().Bytes(); }
size_t Dos::CachedFolders() const { return state_->resolver.cache().Folders(); }

}  // namespace platform
