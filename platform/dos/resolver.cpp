// The resolver: folder walks, lookups and the notes of our own writes.
#include "platform/dos/resolver.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/ascii.h"
#include "platform/dos/dos_names.h"

namespace platform {

namespace {

FolderIdentity IdentityOf(const CachedFolder& folder) {
  return {static_cast<uint64_t>(folder.device), static_cast<uint64_t>(folder.inode)};
}

}  // namespace

// The item of a folder that a component names: the exact host name first,
// then the DOS name, then a host name differing only in case.
CachedItem* FindComponent(CachedFolder& folder, const std::string& component,
                          size_t* host_next) {
  CachedItem* exact =
      host_next != nullptr ? folder.FindHostFrom(component, *host_next) : folder.FindHost(component);
  if (exact != nullptr) return exact;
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

void Resolver::CloseMemoFolder() {
  memo_mark_ = {};
  memo_fd_.Reset();
  memo_stats_ = 0;
}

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
  memo_drive_ = -1;
  CloseMemoFolder();
}

void Resolver::KeepWithinFolder(int drive) {
  // A walk kept from before was not tested against this boundary.
  ForgetWalks();
  links_.clear();
  bound_drive_ = -1;
  bound_root_.clear();
  if (!drives_.Mapped(drive)) return;
  // Links are judged by where they really lead, so the folder is taken as
  // it really is too (it may lie behind a link itself). One that cannot be
  // found cannot be read either: its own path stands in.
  if (host_.RealPath(drives_.Root(drive).c_str(), bound_root_) != 0) {
    bound_root_ = drives_.Root(drive);
  }
  // The host's root holds everything: nothing to keep out.
  if (bound_root_ != "/") bound_drive_ = drive;
}

bool Resolver::LinkLeadsOut(std::string_view folder_host, const CachedFolder& folder,
                            const CachedItem& item) {
  link_path_.assign(folder_host);
  AppendHostName(link_path_, item.host);
  // A CD of many links keeps no more verdicts than a few folders' worth:
  // one forgotten costs one more question of the host.
  constexpr size_t kMostVerdicts = 4096;
  if (links_.size() >= kMostVerdicts && links_.find(link_path_) == links_.end()) links_.clear();
  LinkVerdict& verdict = links_[link_path_];
  if (verdict.names_version != folder.names_version) {
    verdict.names_version = folder.names_version;
    const std::string& root = bound_root_;
    verdict.inside = host_.RealPath(link_path_.c_str(), link_real_) == 0 &&
                     link_real_.compare(0, root.size(), root) == 0 &&
                     (link_real_.size() == root.size() || link_real_[root.size()] == '/');
  }
  return !verdict.inside;
}

int Resolver::Identity(int drive, const std::vector<std::string>& parts,
                       FolderIdentity& identity) {
  // Asked of the folder just entered, most often: its entry is at hand.
  if (memo_drive_ == drive && memo_generation_ == cache_.Generation() && memo_parts_ == parts) {
    if (const CachedFolder* held = cache_.Held(memo_host_, memo_mark_)) {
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
  if (memo_drive_ < 0 || !memo_within_ || memo_generation_ != cache_.Generation()) return nullptr;
  return cache_.Held(memo_host_, memo_mark_);
}

bool Resolver::OnWalk(const std::string& walked, std::string_view host_path) {
  if (host_path.empty() || host_path.back() == '/') return true;
  if (walked.size() < host_path.size()) return false;
  if (walked.compare(0, host_path.size(), host_path) != 0) return false;
  return walked.size() == host_path.size() || walked[host_path.size()] == '/';
}

void Resolver::KeepWalksApartFrom(std::string_view host_path, uint64_t before) {
  const uint64_t now = cache_.Generation();
  if (now != before + 1) return;
  if (memo_drive_ >= 0 && memo_generation_ == before && !OnWalk(memo_host_, host_path)) {
    memo_generation_ = now;
  }
}

template <typename Note>
void Resolver::NoteOwn(const std::string& host_path, Note note) {
  const uint64_t before = cache_.Generation();
  note();
  KeepWalksApartFrom(host_path, before);
}

int Resolver::FolderError(size_t level, int error_number) {
  // The drive's own folder missing or unreadable is a drive without a disc.
  if (level == 0) return error_number == EIO ? kGeneralFailure : kDriveNotReady;
  return DosResultFromErrno(error_number, false, kPathNotFound);
}

int Resolver::WalkFolders(int drive, const std::vector<std::string>& parts, size_t count, bool strict,
                Located& out, bool writing) {
  // Calls on the files of one folder come in runs: the last walk is kept
  // for as long as the cache has not changed.
  if (!strict && memo_generation_ == cache_.Generation() && memo_drive_ == drive &&
      memo_parts_.size() == count && (writing || memo_within_)) {
    // From the deepest folder up: walks of one drive differ most at their ends.
    bool found = true;
    for (size_t i = count; found && i > 0; --i) found = memo_parts_[i - 1] == parts[i - 1];
    if (found) {
      out.drive = drive;
      out.folder_host = memo_host_;
      out.folder_dos = memo_dos_;
      return kOk;
    }
  }
  int result = WalkFoldersUncached(drive, parts, count, strict, out, writing);
  if (result == kOk) {
    memo_within_ = !writing || drive != bound_drive_;
    memo_drive_ = drive;
    memo_parts_.assign(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count));
    memo_host_ = out.folder_host;
    memo_dos_ = out.folder_dos;
    memo_generation_ = cache_.Generation();
    CloseMemoFolder();
  } else {
    memo_drive_ = -1;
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

CachedItem* Resolver::MemoItem(const DosPath& parsed, bool again, CachedFolder*& folder) {
  size_t count = parsed.parts.size();
  if (count == 0 || parsed.ends_with_separator || parsed.drive != memo_drive_ ||
      memo_parts_.size() != count - 1 ||
      !std::equal(memo_parts_.begin(), memo_parts_.end(), parsed.parts.begin())) {
    return nullptr;
  }
  folder = MemoFolder();
  if (folder == nullptr) return nullptr;
  // The listing of a folder is asked for by its count, its names and its
  // reading, one after the other: the item found last answers its own
  // host name (which FindComponent looks for first) while the folder's
  // names stay as they were.
  const std::string& last = parsed.parts.back();
  if (!again) {
    // Detailed looks come one file of a listing after another, most often
    // in the folder's own order.
    if (memo_next_version_ != folder->names_version) {
      memo_next_ = 0;
      memo_next_version_ = folder->names_version;
    }
    return FindComponent(*folder, last, &memo_next_);
  }
  if (memo_item_version_ == folder->names_version && memo_item_index_ < folder->items.size() &&
      folder->items[memo_item_index_].host == last) {
    return &folder->items[memo_item_index_];
  }
  CachedItem* item = FindComponent(*folder, last);
  if (item != nullptr) {
    memo_item_index_ = static_cast<size_t>(item - folder->items.data());
    memo_item_version_ = folder->names_version;
  }
  return item;
}

bool Resolver::QuickFind(const DosPath& parsed, uint8_t mask, bool details, FindEntry& entry) {
  // The caller has made sure the last part has no wildcards.
  CachedFolder* folder = nullptr;
  CachedItem* item = MemoItem(parsed, !details, folder);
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
  if (LeadsOut(memo_drive_, memo_host_, *folder, *item)) return false;
  int error_number = 0;
  const bool fresh = !folder->read_only_fs;
  // A fresh stat the folder read has just made (of an entry without a
  // type) needs no second one.
  if (fresh ? !folder->TakeReadStat(*item) : !item->have_stat) {
    // The second lookup that asks the host begins a run (the call made for
    // every file of a listing): one lookup alone would not pay for opening
    // the folder and closing it again.
    if (!memo_fd_.IsOpen() && ++memo_stats_ == 2) {
      memo_fd_ = UniqueFd(host_, host_.OpenAt(AT_FDCWD, memo_host_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    }
    if (memo_fd_.IsOpen()) {
      if (!cache_.StatItemAt(memo_fd_.Get(), item->host.c_str(), *folder, *item, fresh,
                            error_number)) {
        return false;
      }
    } else {
      // The path is put together in a buffer kept for it.
      quick_path_.assign(memo_host_);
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
