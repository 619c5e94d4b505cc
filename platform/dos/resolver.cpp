// The resolver: folder walks, lookups and the notes of our own writes.
#include "platform/dos/resolver.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/ascii.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/drive_map.h"

namespace platform {

namespace {

FolderIdentity IdentityOf(const CachedFolder& folder) {
  return {static_cast<uint64_t>(folder.device), static_cast<uint64_t>(folder.inode)};
}

}  // namespace

// The item of a folder that a component names: the exact host name first,
// then the DOS name, then a host name differing only in case.
CachedItem* FindComponent(CachedFolder& folder, const std::string& component) {
  if (CachedItem* exact = folder.FindHost(component)) return exact;
  const bool upper = std::none_of(component.begin(), component.end(), IsAsciiLower);
  if (CachedItem* item = folder.FindDos(upper ? component : DosUpper(component))) return item;
  // With no aliases the DOS index has every host name upper-cased, so the
  // look just made was the case-blind one. A name without a-z that neither
  // index holds differs only in case from no host name unless some host
  // name holds a-z.
  if (folder.aliased == 0) return nullptr;
  if (upper && folder.LowerHosts() == 0) return nullptr;
  return folder.FindHostAnyCase(component);
}

Resolver::Resolver(Host& host, DriveTable& drives)
    : host_(host), drives_(drives), cache_(DirectoryCache::kDefaultMaxBytes, host) {}

void Resolver::CloseMemoFolder() { last_.LetGo(); }

void Resolver::FileWritten(const std::string& host_path, bool still_there) {
  if (still_there) {
    NoteWrittenFile(host_path);
  } else {
    NoteWrite(host_path);
  }
}

void Resolver::NoteWrite(const std::string& host_path) {
  NoteOwn(host_path, [this, &host_path] { cache_.NoteOwnWrite(host_path); });
}

void Resolver::NoteWrittenFile(const std::string& host_path) {
  NoteOwn(host_path, [this, &host_path] { cache_.NoteOwnFile(host_path, true); });
}

void Resolver::NoteDeleted(const std::string& host_path) {
  NoteOwn(host_path, [this, &host_path] { cache_.NoteOwnFile(host_path, false); });
}

void Resolver::ForgetWalks() {
  last_.Reset();
}

void Resolver::KeepWithinFolder(int drive) {
  // A walk kept from before was not tested against this boundary.
  ForgetWalks();
  boundary_.Reset();
  if (!drives_.Mapped(drive)) return;
  // Links are judged by where they really lead, so the folder is taken as
  // it really is too (it may lie behind a link itself). One that cannot be
  // found cannot be read either: its own path stands in.
  if (host_.RealPath(drives_.Root(drive).c_str(), boundary_.root) != 0) {
    boundary_.root = drives_.Root(drive);
  }
  // The host's root holds everything: nothing to keep out.
  if (boundary_.root != "/") boundary_.drive = drive;
}

bool Resolver::LinkLeadsOut(std::string_view folder_host, const CachedFolder& folder,
                            const CachedItem& item) {
  link_path_.assign(folder_host);
  AppendHostName(link_path_, item.host);
  // A CD of many links keeps no more verdicts than a few folders' worth:
  // one forgotten costs one more question of the host.
  constexpr size_t kMostVerdicts = 4096;
  auto& links = boundary_.links;
  if (links.size() >= kMostVerdicts && links.find(link_path_) == links.end()) links.clear();
  Boundary::LinkVerdict& verdict = links[link_path_];
  if (!verdict.Valid(folder.names_version)) {
    verdict.names_version = folder.names_version;
    const std::string& root = boundary_.root;
    verdict.inside = host_.RealPath(link_path_.c_str(), link_real_) == 0 &&
                     link_real_.compare(0, root.size(), root) == 0 &&
                     (link_real_.size() == root.size() || link_real_[root.size()] == '/');
  }
  return !verdict.inside;
}

int Resolver::Identity(int drive, const std::vector<std::string>& parts,
                       FolderIdentity& identity) {
  // Asked of the folder just entered, most often: its entry is at hand.
  if (last_.Valid(cache_.Generation()) && last_.drive == drive && last_.parts == parts) {
    if (const CachedFolder* held = cache_.Held(last_.host)) {
      identity = IdentityOf(*held);
      return kOk;
    }
  }
  Located& located = identity_located_;
  int result = WalkFolders(drive, parts, parts.size(), false, located);
  if (result != kOk) return result;
  int error_number = 0;
  const CachedFolder* folder = cache_.Get(located.folder_host, false, error_number);
  if (folder == nullptr) return FolderError(parts.size(), error_number);
  identity = IdentityOf(*folder);
  return kOk;
}

CachedFolder* Resolver::MemoFolder() {
  if (!last_.within || !last_.Valid(cache_.Generation())) return nullptr;
  return cache_.Held(last_.host);
}

bool Resolver::OnWalk(const std::string& walked, std::string_view host_path) {
  if (host_path.empty() || host_path.back() == '/') return true;
  if (walked.size() < host_path.size()) return false;
  if (walked.compare(0, host_path.size(), host_path) != 0) return false;
  return walked.size() == host_path.size() || walked[host_path.size()] == '/';
}

template <typename Note>
void Resolver::NoteOwn(const std::string& host_path, Note note) {
  // Our own note of a file changes the entries of that file and of the
  // folder holding it, nothing else: a walk that does not go through the
  // file finds what it found before, so it stands. (The walked folder's own
  // entry, which lookups then use, is the changed one itself where the
  // change is in it.)
  const bool stands = last_.Valid(cache_.Generation()) && !OnWalk(last_.host, host_path);
  note();
  if (stands) last_.generation = cache_.Generation();
}

int Resolver::FolderError(size_t level, int error_number) {
  // The drive's own folder missing or unreadable is a drive without a disc.
  if (level == 0) return error_number == EIO ? kGeneralFailure : kDriveNotReady;
  return DosResultFromErrno(error_number, false, kPathNotFound);
}

int Resolver::WalkFolders(int drive, const std::vector<std::string>& parts, size_t count,
                          bool strict, Located& out, bool writing) {
  // Calls on the files of one folder come in runs: the last walk is kept
  // for as long as the cache has not changed.
  if (!strict && last_.Valid(cache_.Generation()) && last_.drive == drive &&
      last_.parts.size() == count && (writing || last_.within)) {
    // From the deepest folder up: walks of one drive differ most at their ends.
    bool found = true;
    for (size_t i = count; found && i > 0; --i) found = last_.parts[i - 1] == parts[i - 1];
    if (found) {
      out.drive = drive;
      out.folder_host = last_.host;
      out.folder_dos = last_.dos;
      return kOk;
    }
  }
  int result = WalkFoldersUncached(drive, parts, count, strict, out, writing);
  if (result == kOk) {
    last_.LetGo();
    last_.within = !writing || drive != boundary_.drive;
    last_.drive = drive;
    last_.parts.assign(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count));
    last_.host = out.folder_host;
    last_.dos = out.folder_dos;
    last_.generation = cache_.Generation();
  } else {
    last_.Reset();
  }
  return result;
}

int Resolver::WalkFoldersUncached(int drive, const std::vector<std::string>& parts, size_t count,
                        bool strict, Located& out, bool writing) {
  out.drive = drive;
  out.folder_host.reserve(drives_.Root(drive).size() + 16 * count);
  out.folder_host = drives_.Root(drive);
  out.folder_dos.clear();
  out.folder_dos.reserve(count);
  for (size_t level = 0; level < count; ++level) {
    if (HasWildcards(parts[level])) return kPathNotFound;
    int error_number = 0;
    CachedFolder* folder = cache_.Get(out.folder_host, strict, error_number);
    if (folder == nullptr) return FolderError(level, error_number);
    CachedItem* item = FindComponent(*folder, parts[level]);
    if (item == nullptr && !strict) {
      folder = cache_.Get(out.folder_host, true, error_number);
      if (folder == nullptr) return FolderError(level, error_number);
      item = FindComponent(*folder, parts[level]);
    }
    if (item == nullptr || !item->is_dir) return kPathNotFound;
    if (!writing && LeadsOut(drive, out.folder_host, *folder, *item)) return kNotSameDevice;
    out.folder_dos.push_back(item->dos);
    // The path grows in place: one allocation for the whole walk.
    AppendHostName(out.folder_host, item->host);
  }
  return kOk;
}

int Resolver::LocateOnce(const DosPath& parsed, const LocateOptions& options, Located& out) {
  const bool strict = options.strict, for_create = options.for_create;
  const bool stat_found = options.stat_found, names_only = options.names_only;
  const bool exclusive = options.exclusive;
  const bool writing = options.writing || for_create;
  size_t count = parsed.parts.size();
  bool folder_only = count == 0 || parsed.ends_with_separator;
  size_t folders = folder_only ? count : count - 1;
  int result = WalkFolders(parsed.drive, parsed.parts, folders, strict, out, writing);
  if (result != kOk) return result;
  out.found = false;
  out.missing_confirmed = false;
  out.missing_unchecked = false;
  out.last = folder_only ? std::string() : parsed.parts.back();
  out.last_wild = !folder_only && parsed.wild_last;
  int error_number = 0;
  CachedFolder* folder = cache_.Get(out.folder_host, strict, error_number);
  if (folder == nullptr) return FolderError(folders, error_number);
  out.read_only_fs = folder->read_only_fs;
  if (out.last.empty() || out.last_wild) return kOk;
  CachedItem* item = FindComponent(*folder, out.last);
  if (item == nullptr && !strict) {
    // A folder we keep writing into (the output listings) stays racy; for
    // a new name, asking the host about that one name is enough, and the
    // exclusive create of an upper-case name is that question.
    if (for_create && folder->racy) {
      if (exclusive && out.last == DosUpper(out.last)) {
        out.missing_unchecked = true;
        return kOk;
      }
      if (!HostNameTaken(out.folder_host, out.last)) {
        out.missing_confirmed = true;
        return kOk;
      }
    }
    uint64_t before = cache_.Generation();
    folder = cache_.Get(out.folder_host, true, error_number);
    if (folder == nullptr) return FolderError(folders, error_number);
    if (cache_.Generation() != before) item = FindComponent(*folder, out.last);
    // The folder itself is where it was and has no such name.
    if (item == nullptr) out.missing_confirmed = true;
  }
  if (item == nullptr) return kOk;
  // What a link out of the drive's folder leads to is not read; its name
  // alone is given.
  if (!writing && !names_only && LeadsOut(out.drive, out.folder_host, *folder, *item)) {
    return kNotSameDevice;
  }
  std::string host = JoinHost(out.folder_host, item->host);
  if (names_only && folder->read_only_fs && !item->have_stat) {
    out.found = true;
    out.item = *item;
    out.item.attribute = FolderAttribute(*item);
    out.host = std::move(host);
    return kOk;
  }
  // Files on a read-only file system (a CD) cannot change behind our back.
  if (stat_found &&
      !cache_.StatItem(host, *folder, *item, !folder->read_only_fs, error_number)) {
    return kOk;
  }
  out.found = true;
  out.item = *item;
  out.host = std::move(host);
  return kOk;
}

CachedItem* Resolver::MemoItem(const DosPath& parsed, CachedFolder*& folder) {
  size_t count = parsed.parts.size();
  if (count == 0 || parsed.ends_with_separator || parsed.drive != last_.drive ||
      last_.parts.size() != count - 1 ||
      !std::equal(last_.parts.begin(), last_.parts.end(), parsed.parts.begin())) {
    return nullptr;
  }
  folder = MemoFolder();
  if (folder == nullptr) return nullptr;
  return FindComponent(*folder, parsed.parts.back());
}

bool Resolver::QuickFind(const DosPath& parsed, uint8_t mask, bool details, FindEntry& entry) {
  // The caller has made sure the last part has no wildcards.
  CachedFolder* folder = nullptr;
  CachedItem* item = MemoItem(parsed, folder);
  if (item == nullptr) return false;
  if (!details) {
    // A search for names is answered from the folder's entry as the walk
    // left it, on any file system: asking the host whether the file is
    // still there would tell nothing that opening it does not (a file gone
    // fails to open as not found, and the open then reads the folder again).
    if (item->is_dir && !(mask & kDirectory)) return false;
    if (item->hidden && !(mask & kHidden)) return false;
    const uint8_t attribute = item->have_stat ? item->attribute : FolderAttribute(*item);
    if (((attribute & (kHidden | kSystem | kDirectory)) & ~mask) != 0) return false;
    FillEntry(*item, attribute, entry);
    // Names alone: no size or date, stat'ed or not.
    entry.time = 0;
    entry.date = 0;
    entry.size = 0;
    return true;
  }
  // A link out of the drive's folder: the full way says so.
  if (LeadsOut(last_.drive, last_.host, *folder, *item)) return false;
  int error_number = 0;
  const bool fresh = !folder->read_only_fs;
  // A fresh stat the folder read has just made (of an entry without a
  // type) needs no second one.
  if (fresh ? !folder->TakeReadStat(*item) : !item->have_stat) {
    // The second lookup that asks the host begins a run (the call made for
    // every file of a listing): one lookup alone would not pay for opening
    // the folder and closing it again.
    if (!last_.fd.IsOpen() && ++last_.stats == 2) {
      last_.fd = UniqueFd(host_, host_.OpenAt(AT_FDCWD, last_.host.c_str(),
                                              O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    }
    if (last_.fd.IsOpen()) {
      if (!cache_.StatItemAt(last_.fd.Get(), item->host.c_str(), *folder, *item, fresh,
                            error_number)) {
        return false;
      }
    } else {
      // The path is put together in a buffer kept for it.
      quick_path_.assign(last_.host);
      AppendHostName(quick_path_, item->host);
      if (!cache_.StatItem(quick_path_, *folder, *item, fresh, error_number)) return false;
    }
  }
  if (((item->attribute & (kHidden | kSystem | kDirectory)) & ~mask) != 0) return false;
  FillEntry(*item, item->attribute, entry);
  return true;
}

int Resolver::Locate(const std::string& name, Located& out, LocateOptions options) {
  DosPath& parsed = locate_parsed_;
  int result = ParseDosPath(name, drives_, parsed);
  if (result != kOk) return result;
  return Locate(parsed, out, options);
}

int Resolver::Locate(const DosPath& parsed, Located& out, LocateOptions options) {
  options.strict = false;
  int result = LocateOnce(parsed, options, out);
  if (result == kOk && (out.found || out.missing_confirmed || out.missing_unchecked ||
                        out.last.empty() || out.last_wild)) {
    return result;
  }
  options.strict = true;
  options.exclusive = false;
  return LocateOnce(parsed, options, out);
}

bool Resolver::HostNameTaken(const std::string& folder, const std::string& name) {
  struct stat st {};
  const auto taken = [&](const std::string& path) {
    return host_.FstatAt(AT_FDCWD, path.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
  };
  if (taken(JoinHost(folder, name))) return true;
  const std::string upper = DosUpper(name);
  return upper != name && taken(JoinHost(folder, upper));
}

int Resolver::LocateToWrite(const std::string& name, Located& out, LocateOptions options) {
  options.writing = true;
  int result = Locate(name, out, options);
  if (result == kOk && out.read_only_fs && !cache_.StillReadOnly(out.folder_host)) {
    result = Locate(name, out, options);
  }
  return result;
}

int Resolver::EnterFolder(const DosPath& parsed, std::vector<std::string>& folder_dos) {
  Located& located = walk_located_;
  int result = kOk;
  // The folder itself must still be there; when anything is amiss, walk
  // again checking every folder to tell a lost drive from a lost folder.
  for (bool strict : {false, true}) {
    result = WalkFolders(parsed.drive, parsed.parts, parsed.parts.size(), strict, located);
    if (result != kOk) continue;
    int error_number = 0;
    const uint64_t before = cache_.Generation();
    if (cache_.Enter(located.folder_host, error_number) == nullptr) {
      result = FolderError(parsed.parts.size(), error_number);
      continue;
    }
    if (cache_.Generation() <= before + 1) {
      // At most the folder itself was read (again): the folders above it
      // are as the walk found them, so the walk (which WalkFolders has
      // just made the last one) stands, and the lookups in the new
      // current folder that follow start from its entry.
      if (cache_.Generation() != before) CloseMemoFolder();
      last_.generation = cache_.Generation();
    }
    break;
  }
  if (result == kOk) folder_dos = located.folder_dos;
  return result;
}

bool Resolver::FileIn(const std::string& folder, const std::string& name,
                      std::string& host_name) {
  int error_number = 0;
  CachedFolder* cached = cache_.Get(folder, true, error_number);
  if (cached == nullptr) return false;
  CachedItem* item = cached->FindHost(name);
  if (item == nullptr) item = cached->FindHostAnyCase(name);
  if (item == nullptr || item->is_dir) return false;
  host_name = item->host;
  return true;
}

std::string Resolver::ShowFile(const std::string& file) {
  int drive = 0;
  std::vector<std::string> parts;
  if (!ShowFolder(HostDirName(file), drive, parts)) return {};
  int error_number = 0;
  std::string name = file.substr(file.find_last_of('/') + 1);
  // The file's DOS name comes from its own folder.
  std::string host_folder = drives_.Root(drive);
  Located located;
  if (WalkFolders(drive, parts, parts.size(), true, located) == kOk) {
    host_folder = located.folder_host;
  }
  CachedFolder* cached = cache_.Get(host_folder, true, error_number);
  CachedItem* item = cached ? cached->FindHost(name) : nullptr;
  parts.push_back(item ? item->dos : DosUpper(name));
  return std::string(1, static_cast<char>('A' + drive)) + ":\\" + JoinDosParts(parts);
}

std::string Resolver::ShowHostPath(const std::string& host_path) {
  if (host_path.empty() || host_path.front() != '/') return {};
  const std::string path = NormalizeHostPath(host_path, "/");
  std::string_view rest;
  const int drive = drives_.Holding(path, rest);
  if (drive < 0) return {};
  std::string folder = drives_.Root(drive);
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
      CachedFolder* cached = cache_.Get(folder, true, error_number);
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

namespace {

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

}  // namespace

std::string Resolver::NewHostName(const Located& located) {
  if (!IsCreatableName(located.last)) return {};
  return JoinHost(located.folder_host, DosUpper(located.last));
}

int Resolver::ResolveName(const DosPath& parsed, const NameOptions& options,
                          std::string& host_path, Resolved& resolved) {
  Located located;
  resolved = {};
  int result = Locate(parsed, located,
                      {.for_create = options.for_create,
                       .exclusive = options.exclusive,
                       .writing = !options.reading});
  if (result != kOk) return result;
  resolved.exclusive = located.missing_unchecked;
  if (located.last.empty()) {
    resolved.folder = true;
    host_path = located.folder_host;
    return kOk;
  }
  if (located.last_wild) return kPathNotFound;
  if (located.found) {
    resolved.folder = located.item.is_dir;
    host_path = located.host;
    return kOk;
  }
  if (!options.for_create) return kFileNotFound;
  std::string made = NewHostName(located);
  if (made.empty()) return kPathNotFound;
  host_path = std::move(made);
  return kOk;
}

int Resolver::ResolveAgainToRead(const DosPath& parsed, std::string& host_path) {
  Resolved resolved;
  const int result = ResolveName(parsed, {.reading = true}, host_path, resolved);
  // A folder is no file to read (its opening would succeed on the host).
  if (result == kOk && resolved.folder) return kAccessDenied;
  return result;
}

int Resolver::ResolveToRead(const DosPath& parsed, std::string& host_path) {
  if (!parsed.parts.empty() && !parsed.wild_last) {
    // A file of the folder walked last (the listing of the current folder)
    // is put together from the entry without another walk.
    CachedFolder* folder = nullptr;
    if (const CachedItem* item = MemoItem(parsed, folder)) {
      if (item->is_dir) return kAccessDenied;
      if (LeadsOut(parsed.drive, last_.host, *folder, *item)) return kNotSameDevice;
      host_path.assign(last_.host);
      AppendHostName(host_path, item->host);
      return kOk;
    }
  }
  Located located;
  const int result = LocateOnce(parsed, {.stat_found = false}, located);
  if (result == kOk && located.found) {
    if (located.item.is_dir) return kAccessDenied;
    host_path = located.host;
    return kOk;
  }
  return ResolveAgainToRead(parsed, host_path);
}

int Resolver::OpenNamed(const DosPath& parsed, bool input, std::string& host, UniqueFd& fd,
                        bool& made_new) {
  made_new = false;
  Resolved resolved;
  int result = input ? ResolveToRead(parsed, host)
                     : ResolveName(parsed, {.for_create = true, .exclusive = true}, host,
                                   resolved);
  if (result != kOk) return result;
  const bool exclusive = resolved.exclusive;
  const int flags = O_CLOEXEC | (input ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC);
  const auto open_host = [&](int extra) {
    fd = UniqueFd(host_, host_.OpenAt(AT_FDCWD, host.c_str(), flags | extra, 0666));
    return fd.IsOpen();
  };
  // A file the exclusive create made is new, regular and empty: nothing to
  // ask the host about it.
  made_new = open_host(exclusive ? O_EXCL : 0) && exclusive;
  if (!fd.IsOpen() && exclusive && errno == EEXIST) {
    // Made by somebody else since the folder was read: look again, and open
    // (or refuse) what is there as any other.
    NoteWrite(host);
    result = ResolveName(parsed, {.for_create = true}, host, resolved);
    if (result != kOk) return result;
    open_host(0);
  }
  if (!fd.IsOpen() && input && (errno == ENOENT || errno == ENOTDIR)) {
    // Gone since the folder was read: the walk, asking the host, says what
    // became of it (or finds it again under its new host name).
    result = ResolveAgainToRead(parsed, host);
    if (result != kOk) return result;
    open_host(0);
  }
  if (!fd.IsOpen()) return DosResultFromErrno(errno, !input, input ? kFileNotFound : kAccessDenied);
  return kOk;
}

// --- Searches ----------------------------------------------------------------

namespace {

// A folder entry of a search as FindFolderNames gives it: "." and ".."
// (and any name starting with a dot) are not.
bool IsNamedFolder(uint8_t attribute, const std::string& name) {
  return (attribute & kDirectory) && !name.empty() && name[0] != '.';
}

// An entry whose name a search for names alone keeps: a named folder, or
// a file.
bool IsKept(bool files, uint8_t attribute, const std::string& name) {
  return files ? (attribute & kDirectory) == 0 : IsNamedFolder(attribute, name);
}

// Whether a search with this mask gives an entry of these attributes.
bool Wanted(uint8_t mask, uint8_t attribute) {
  constexpr uint8_t kSpecial = kHidden | kSystem | kDirectory;
  return ((attribute & kSpecial) & ~mask) == 0;
}

}  // namespace

// What a search of one folder compares each item with.
struct Resolver::Pattern {
  std::string expanded;    // the last part, 8.3 fields filled out
  bool every_name = false; // "*.*" and the like: none needs comparing
  uint8_t mask = 0;
  bool details = false;
  int drive = 0;
  const std::string* folder_host = nullptr;
};

int Resolver::Search(const DosPath& parsed, uint8_t mask, SearchKind kind, DosSearch& search,
                     FindEntry& entry, std::vector<std::string>* names) {
  search.entries.clear();
  search.next = 0;
  if (parsed.parts.empty() || parsed.ends_with_separator) return SearchNoEntry(parsed);
  if (!parsed.wild_last) return SearchOne(parsed, mask, kind, search, entry, names);
  Located& located = walk_located_;
  CachedFolder* folder = nullptr;
  int result = FolderToSearch(parsed, located, folder);
  if (result != kOk) return result;
  Pattern pattern;
  pattern.expanded = ExpandPattern(DosUpper(parsed.parts.back()));
  pattern.every_name = pattern.expanded.find_first_not_of('?') == std::string::npos;
  pattern.mask = mask;
  pattern.details = kind == SearchKind::kDetails;
  pattern.drive = parsed.drive;
  pattern.folder_host = &located.folder_host;
  // "." and ".." outside the root, as DOS lists them first.
  const bool dots = !located.folder_dos.empty() && (mask & kDirectory) &&
                    (pattern.every_name || MatchesExpanded(pattern.expanded, ""));
  if (names != nullptr) {
    return ListNames(pattern, *folder, kind == SearchKind::kFileNames, dots, *names);
  }
  ListEntries(pattern, *folder, dots, search);
  if (search.entries.empty()) return kFileNotFound;
  entry = search.entries[0];
  search.next = 1;
  return kOk;
}

int Resolver::SearchNoEntry(const DosPath& parsed) {
  // A folder alone names no entry; but its drive must be there.
  Located located;
  int result = WalkFolders(parsed.drive, parsed.parts, parsed.parts.size(), true, located);
  if (result == kOk) {
    int error_number = 0;
    if (cache_.Get(located.folder_host, true, error_number) == nullptr) {
      result = FolderError(parsed.parts.size(), error_number);
    }
  }
  return result == kOk ? kFileNotFound : result;
}

int Resolver::SearchOne(const DosPath& parsed, uint8_t mask, SearchKind kind, DosSearch& search,
                        FindEntry& entry, std::vector<std::string>* names) {
  // One named entry: the result is never kept in the search, FindNext
  // has nothing more to give.
  const bool files = kind == SearchKind::kFileNames;
  const bool details = kind == SearchKind::kDetails;
  if (QuickFind(parsed, mask, details, entry)) {
    if (names != nullptr && IsKept(files, entry.attribute, entry.name)) {
      names->push_back(entry.name);
    }
    return kOk;
  }
  Located located;
  const int result = Locate(parsed, located, {.names_only = !details});
  if (result != kOk) return result;
  if (!located.found || !Wanted(mask, located.item.attribute)) return kFileNotFound;
  if (names != nullptr) {
    if (IsKept(files, located.item.attribute, located.item.dos)) {
      names->push_back(located.item.dos);
    }
    return kOk;
  }
  FillEntry(located.item, located.item.attribute, entry);
  search.entries.push_back(entry);
  search.next = 1;
  return kOk;
}

int Resolver::FolderToSearch(const DosPath& parsed, Located& located, CachedFolder*& folder) {
  const size_t count = parsed.parts.size() - 1;
  int result = WalkFolders(parsed.drive, parsed.parts, count, false, located);
  if (result != kOk) result = WalkFolders(parsed.drive, parsed.parts, count, true, located);
  if (result != kOk) return result;
  int error_number = 0;
  folder = cache_.Get(located.folder_host, true, error_number);
  if (folder != nullptr) return kOk;
  // The folder went away since we last looked: find out how far.
  result = WalkFolders(parsed.drive, parsed.parts, count, true, located);
  if (result != kOk) return result;
  folder = cache_.Get(located.folder_host, true, error_number);
  return folder != nullptr ? kOk : FolderError(count, error_number);
}

// Whether the search gives an item, and with which attribute: the one test
// of both the names search and the detailed one. NamesOnly is true for the
// searches for names alone, which never ask for details: their loop, run
// for every item of every folder of a walk, then tests no more than it needs.
template <bool kNamesOnly>
bool Resolver::Gives(const Pattern& pattern, CachedFolder& folder, CachedItem& item,
                     uint8_t& attribute) {
  if (!pattern.every_name && !MatchesExpanded(pattern.expanded, item.dos)) return false;
  if (item.is_dir && !(pattern.mask & kDirectory)) return false;
  if (item.hidden && !(pattern.mask & kHidden)) return false;
  if ((kNamesOnly || !pattern.details) && !item.have_stat) {
    // Names and the directory bit come with the folder itself.
    attribute = FolderAttribute(item);
    return true;
  }
  if (pattern.details && LeadsOut(pattern.drive, *pattern.folder_host, folder, item)) {
    return false;
  }
  int error_number = 0;
  if (!item.have_stat && !cache_.StatItem(JoinHost(*pattern.folder_host, item.host), folder,
                                          item, false, error_number)) {
    return false;  // gone from the host since the folder was read
  }
  if (!Wanted(pattern.mask, item.attribute)) return false;
  attribute = item.attribute;
  return true;
}

int Resolver::ListNames(const Pattern& pattern, CachedFolder& folder, bool files, bool dots,
                        std::vector<std::string>& names) {
  // Only the names are kept, and no entry is made: the search of every
  // folder of a walk for its subfolders lists mostly files.
  bool any = dots;
  // A folder lists mostly files: their names take one allocation.
  if (files) names.reserve(folder.by_dos.size());
  for (uint32_t index : folder.by_dos) {
    CachedItem& item = folder.items[index];
    uint8_t attribute = 0;
    if (!Gives<true>(pattern, folder, item, attribute)) continue;
    any = true;
    if (IsKept(files, attribute, item.dos)) names.push_back(item.dos);
  }
  return any ? kOk : kFileNotFound;
}

void Resolver::ListEntries(const Pattern& pattern, CachedFolder& folder, bool dots,
                           DosSearch& search) {
  search.entries.reserve(folder.by_dos.size() + 2);
  if (dots) {
    // Their date is the folder's own mtime, which the revalidation has
    // just read: no need to ask the host again.
    uint16_t date = 0, time = 0;
    cache_.DosDate(folder.mtime_sec, date, time);
    for (const char* name : {".", ".."}) {
      FindEntry& dot = search.entries.emplace_back();
      dot.attribute = kDirectory;
      dot.time = time;
      dot.date = date;
      dot.name = name;
    }
  }
  for (uint32_t index : folder.by_dos) {
    CachedItem& item = folder.items[index];
    uint8_t attribute = 0;
    if (!Gives<false>(pattern, folder, item, attribute)) continue;
    FillEntry(item, attribute, search.entries.emplace_back());
  }
}


bool Resolver::HostToDos(const std::string& host, int& drive, std::vector<std::string>& parts) {
  std::string_view rest;
  const int best = drives_.Holding(host, rest);
  if (best < 0) return false;
  std::string folder = drives_.Root(best);
  parts.clear();
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string component(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component.empty()) continue;
    int error_number = 0;
    CachedFolder* cached = cache_.Get(folder, true, error_number);
    if (cached == nullptr) return false;
    CachedItem* item = cached->FindHost(component);
    if (item == nullptr) return false;
    parts.push_back(item->dos);
    folder = JoinHost(folder, item->host);
  }
  drive = best;
  return true;
}

bool Resolver::ShowFolder(const std::string& folder, int& drive, std::vector<std::string>& parts) {
  if (HostToDos(folder, drive, parts)) return true;
  const int letter = drives_.FreeDrive();
  if (letter < 0) return false;
  drives_.Map(letter, folder);
  ForgetWalks();
  drive = letter;
  parts.clear();
  return true;
}

}  // namespace platform
