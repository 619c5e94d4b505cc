// The DOS kernel: drives over host folders, DOS names resolved through the
// directory cache, searches, handles.
#include "platform/dos.h"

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

#include "platform/directory_cache.h"
#include "platform/dos_names.h"
#include "platform/drive_map.h"

namespace platform {

namespace {

// Handles 0-4 are the standard devices; a DOS process has 20.
constexpr int kFirstHandle = 5;
constexpr int kHandleCount = 20;

struct Drive {
  std::string root;               // host folder; "" when not mapped
  std::vector<std::string> cwd;   // DOS names from the root
};

// A DOS name taken apart: its drive and its components from the root, with
// "." and ".." already applied.
struct ParsedName {
  int drive = 0;
  std::vector<std::string> parts;
  bool ends_with_separator = false;
};

// What a DOS name points at.
struct Located {
  int drive = 0;
  std::string folder_host;               // host folder holding the last part
  std::vector<std::string> folder_dos;   // DOS names of that folder from the root
  std::string last;                      // the last part as given ("" for the root)
  bool found = false;
  CachedItem item;                       // a copy, when found
  std::string host;                      // host path of the item, when found
  bool read_only_fs = false;
  bool missing_confirmed = false;        // for a create: checked on the host itself
  // For an exclusive create: missing from the folder as we know it, the
  // host not asked; the caller's O_EXCL create asks it.
  bool missing_unchecked = false;
};

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// What a character of a DOS name means to Parse: 0 a part of a component,
// 1 a separator, 2 a control character (which no name may hold).
constexpr std::array<uint8_t, 256> kNameCharKind = [] {
  std::array<uint8_t, 256> kind{};
  for (int c = 0; c < 0x20; ++c) kind[c] = 2;
  kind['\\'] = 1;
  kind['/'] = 1;
  return kind;
}();

std::string JoinDos(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('\\');
    out += parts[i];
  }
  return out;
}

// The item of a folder that a component names: the exact host name first,
// then the DOS name, then a host name differing only in case.
CachedItem* FindComponent(CachedFolder& folder, const std::string& component) {
  if (CachedItem* item = folder.FindHost(component)) return item;
  bool upper = true;
  for (char c : component) {
    if (c >= 'a' && c <= 'z') upper = false;
  }
  if (CachedItem* item = folder.FindDos(upper ? component : DosUpper(component))) return item;
  // With no aliases the DOS index has every host name upper-cased, so the
  // look just made was the case-blind one. A name without a-z that neither
  // index holds differs only in case from no host name unless some host
  // name holds a-z.
  if (folder.aliased == 0) return nullptr;
  if (upper && folder.LowerHosts() == 0) return nullptr;
  return folder.FindHostAnyCase(component);
}

// The attributes of an item not stat'ed yet as a search for names gives
// them: the directory bit and the hidden one come with the folder read.
uint8_t FolderAttribute(const CachedItem& item) {
  return static_cast<uint8_t>((item.is_dir ? kDirectory : kArchive) | (item.hidden ? kHidden : 0));
}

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

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > (1u << 20)) break;  // a settings file is small
  }
  return text;
}

}  // namespace

struct Dos::State {
  std::array<Drive, 26> drives;
  int current = 2;
  std::string program_path;
  std::string settings_path;
  DirectoryCache cache;
  std::array<int, kHandleCount> fds;
  std::array<std::string, kHandleCount> fd_paths;
  std::array<bool, kHandleCount> fd_wrote;
  // The last folder walked (see WalkFolders).
  int memo_drive = -1;
  std::vector<std::string> memo_parts;
  std::string memo_host;
  std::vector<std::string> memo_dos;
  uint64_t memo_generation = 0;
  CachedFolder* memo_folder = nullptr;  // the walked folder's entry, once looked up
  // The walked folder held open once a run of lookups in it has begun, so
  // that each lookup walks one name instead of the whole path; opened by
  // its path when the run begins, so it is the folder that path names.
  int memo_fd = -1;
  int memo_stats = 0;                   // lookups in this run that asked the host
  std::string quick_path;               // QuickFind's host path
  // The item MemoItem found last, the entry it is in and that entry's
  // names_version then.
  CachedItem* memo_item = nullptr;
  const CachedFolder* memo_item_folder = nullptr;
  uint64_t memo_item_version = 0;
  // Parsed names of the calls that parse one, their room kept: Find's and
  // ResolveToRead's, Locate's, ChangeDirectory's.
  ParsedName find_parsed;
  ParsedName locate_parsed;
  ParsedName directory_parsed;
  // The same for what walks and looks find: ChangeDirectory's and a
  // search's, Resolve's. Each call sets what it reads of it.
  Located walk_located;
  Located resolve_located;
  // Walks made before the last one, for the calls that go back to them: a
  // scan goes from the folder it is in to the output folder and back for
  // every listing. Each stands while its generation is the cache's.
  struct KeptWalk {
    int drive = -1;
    std::vector<std::string> parts;
    std::string host;
    std::vector<std::string> dos;
    uint64_t generation = 0;
    CachedFolder* folder = nullptr;
    uint64_t used = 0;
  };
  std::array<KeptWalk, 4> kept_walks;
  uint64_t walk_clock = 0;

  State() {
    fds.fill(-1);
    fd_wrote.fill(false);
  }
  ~State() { CloseMemoFolder(); }

  void CloseMemoFolder() {
    if (memo_fd >= 0) close(memo_fd);
    memo_fd = -1;
    memo_stats = 0;
  }

  // Every walk kept is forgotten (the drives changed).
  void ForgetWalks() {
    memo_drive = -1;
    for (KeptWalk& kept : kept_walks) kept.drive = -1;
  }

  // The last walk and a kept one change places.
  void SwapWalks(KeptWalk& kept) {
    std::swap(memo_drive, kept.drive);
    memo_parts.swap(kept.parts);
    memo_host.swap(kept.host);
    memo_dos.swap(kept.dos);
    std::swap(memo_generation, kept.generation);
    std::swap(memo_folder, kept.folder);
    kept.used = ++walk_clock;
  }

  // Whether the folder at host_path is the walked folder at walked or one
  // it lies in (a path ending in a slash, the host's root, counts as any).
  static bool OnWalk(const std::string& walked, std::string_view host_path) {
    if (host_path.empty() || host_path.back() == '/') return true;
    if (walked.size() < host_path.size()) return false;
    if (walked.compare(0, host_path.size(), host_path) != 0) return false;
    return walked.size() == host_path.size() || walked[host_path.size()] == '/';
  }

  // After a change of the cache that moved its generation from before by
  // one and touched no entry but those of host_path and the folder holding
  // it (our own note of a file, or a read of that folder alone): a walk
  // that does not go through host_path finds what it found before, so it
  // stands. (The walked folder's own entry, which lookups then use, is the
  // changed one itself where the change is in it.)
  void KeepWalksApartFrom(std::string_view host_path, uint64_t before) {
    const uint64_t now = cache.Generation();
    if (now != before + 1) return;
    if (memo_drive >= 0 && memo_generation == before && !OnWalk(memo_host, host_path)) {
      memo_generation = now;
    }
    for (KeptWalk& kept : kept_walks) {
      if (kept.drive >= 0 && kept.generation == before && !OnWalk(kept.host, host_path)) {
        kept.generation = now;
      }
    }
  }

  // Our own note of a file to the cache, keeping the walks it leaves as they were.
  template <typename Note>
  void NoteOwn(const std::string& host_path, Note note) {
    const uint64_t before = cache.Generation();
    note();
    KeepWalksApartFrom(host_path, before);
  }

  int Parse(const std::string& name, ParsedName& out) const {
    std::string_view rest(name);
    int drive = current;
    if (rest.size() >= 2 && rest[1] == ':') {
      char letter = ToUpper(rest[0]);
      if (letter < 'A' || letter > 'Z') return kInvalidDrive;
      drive = letter - 'A';
      rest.remove_prefix(2);
    }
    if (drives[drive].root.empty()) return kInvalidDrive;
    out.drive = drive;
    // A bare drive (or nothing) names its current folder, not an entry.
    if (rest.empty()) {
      out.parts = drives[drive].cwd;
      out.ends_with_separator = true;
      return kOk;
    }
    bool absolute = !rest.empty() && (rest.front() == '\\' || rest.front() == '/');
    if (absolute) rest.remove_prefix(1);
    // The components are written over those of the last name parsed into
    // out, so a run of names of one shape costs no allocation.
    size_t used = 0;
    if (!absolute) {
      const std::vector<std::string>& cwd = drives[drive].cwd;
      if (out.parts.size() < cwd.size()) out.parts.resize(cwd.size());
      for (; used < cwd.size(); ++used) out.parts[used].assign(cwd[used]);
    }
    out.ends_with_separator = false;
    while (!rest.empty()) {
      // One pass over the component: its end, or a control character.
      size_t sep = 0;
      while (sep < rest.size() && kNameCharKind[static_cast<unsigned char>(rest[sep])] == 0) {
        ++sep;
      }
      const bool control =
          sep < rest.size() && kNameCharKind[static_cast<unsigned char>(rest[sep])] == 2;
      if (control) return kPathNotFound;
      const bool last = sep == rest.size();
      std::string_view part = rest.substr(0, sep);
      rest = last ? std::string_view() : rest.substr(sep + 1);
      if (part.empty()) {
        if (!last && rest.empty()) {
          out.ends_with_separator = true;
          break;
        }
        return kPathNotFound;  // two separators in a row
      }
      if (part == ".") continue;
      if (part == "..") {
        if (used == 0) return kPathNotFound;
        --used;
        continue;
      }
      if (used < out.parts.size()) {
        if (out.parts[used] != part) out.parts[used].assign(part);
      } else {
        out.parts.emplace_back(part);
      }
      ++used;
      if (last) break;
    }
    out.parts.resize(used);
    return kOk;
  }

  static int FolderError(size_t level, int error_number) {
    // The drive's own folder missing or unreadable is a drive without a disc.
    if (level == 0) return error_number == EIO ? kGeneralFailure : kDriveNotReady;
    return DosResultFromErrno(error_number, false, kPathNotFound);
  }

  // Walks the folders of parts[0, count) from the drive's root. Strict
  // revalidates every folder; otherwise a cached folder is trusted unless
  // the name looked for is missing from it.
  int WalkFolders(int drive, const std::vector<std::string>& parts, size_t count, bool strict,
                  Located& out) {
    // Calls on the files of one folder come in runs: the last walk is kept
    // for as long as the cache has not changed, and a few before it.
    if (!strict) {
      const uint64_t generation = cache.Generation();
      const auto same = [&](int walked_drive, const std::vector<std::string>& walked,
                            uint64_t walked_generation) {
        if (walked_generation != generation || walked_drive != drive || walked.size() != count) {
          return false;
        }
        // From the deepest folder up: walks of one drive differ most at their ends.
        for (size_t i = count; i > 0; --i) {
          if (walked[i - 1] != parts[i - 1]) return false;
        }
        return true;
      };
      bool found = same(memo_drive, memo_parts, memo_generation);
      for (size_t i = 0; !found && i < kept_walks.size(); ++i) {
        KeptWalk& kept = kept_walks[i];
        if (same(kept.drive, kept.parts, kept.generation)) {
          SwapWalks(kept);
          CloseMemoFolder();
          found = true;
        }
      }
      if (found) {
        out.drive = drive;
        out.folder_host = memo_host;
        out.folder_dos = memo_dos;
        return kOk;
      }
    }
    int result = WalkFoldersUncached(drive, parts, count, strict, out);
    if (result == kOk) {
      if (memo_drive >= 0) {
        // The last walk is kept in place of the one used longest ago.
        KeptWalk* oldest = &kept_walks[0];
        for (KeptWalk& kept : kept_walks) {
          if (kept.drive < 0) {
            oldest = &kept;
            break;
          }
          if (kept.used < oldest->used) oldest = &kept;
        }
        SwapWalks(*oldest);
      }
      memo_drive = drive;
      memo_parts.assign(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count));
      memo_host = out.folder_host;
      memo_dos = out.folder_dos;
      memo_generation = cache.Generation();
      memo_folder = nullptr;
      CloseMemoFolder();
    } else {
      memo_drive = -1;
    }
    return result;
  }

  int WalkFoldersUncached(int drive, const std::vector<std::string>& parts, size_t count,
                          bool strict, Located& out) {
    out.drive = drive;
    out.folder_host.reserve(drives[drive].root.size() + 16 * count);
    out.folder_host = drives[drive].root;
    out.folder_dos.clear();
    out.folder_dos.reserve(count);
    for (size_t level = 0; level < count; ++level) {
      if (HasWildcards(parts[level])) return kPathNotFound;
      int error_number = 0;
      CachedFolder* folder = cache.Get(out.folder_host, strict, error_number);
      if (folder == nullptr) return FolderError(level, error_number);
      CachedItem* item = FindComponent(*folder, parts[level]);
      if (item == nullptr && !strict) {
        folder = cache.Get(out.folder_host, true, error_number);
        if (folder == nullptr) return FolderError(level, error_number);
        item = FindComponent(*folder, parts[level]);
      }
      if (item == nullptr || !item->is_dir) return kPathNotFound;
      out.folder_dos.push_back(item->dos);
      // The path grows in place: one allocation for the whole walk.
      AppendHostName(out.folder_host, item->host);
    }
    return kOk;
  }

  // Locates a DOS name: its folder, and its last part when that exists (and
  // has no wildcards). The item's stat fields are fresh when found.
  // Names_only: a caller that looks at the name and the directory bit
  // only; an entry of a read-only file system then needs no stat.
  // Exclusive: the caller creates a new name with O_EXCL (and looks again
  // when that finds it there after all), so the host need not be asked first.
  int LocateOnce(const ParsedName& parsed, bool strict, bool for_create, Located& out,
                 bool stat_found = true, bool names_only = false, bool exclusive = false) {
    size_t count = parsed.parts.size();
    bool folder_only = count == 0 || parsed.ends_with_separator;
    size_t folders = folder_only ? count : count - 1;
    int result = WalkFolders(parsed.drive, parsed.parts, folders, strict, out);
    if (result != kOk) return result;
    out.found = false;
    out.missing_confirmed = false;
    out.missing_unchecked = false;
    out.last = folder_only ? std::string() : parsed.parts.back();
    int error_number = 0;
    CachedFolder* folder = cache.Get(out.folder_host, strict, error_number);
    if (folder == nullptr) return FolderError(folders, error_number);
    if (memo_drive == parsed.drive && memo_generation == cache.Generation() &&
        memo_host == out.folder_host) {
      memo_folder = folder;
    }
    out.read_only_fs = folder->read_only_fs;
    if (out.last.empty() || HasWildcards(out.last)) return kOk;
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
      uint64_t before = cache.Generation();
      folder = cache.Get(out.folder_host, true, error_number);
      if (folder == nullptr) return FolderError(folders, error_number);
      if (cache.Generation() != before) item = FindComponent(*folder, out.last);
      // The folder itself is where it was and has no such name.
      if (item == nullptr) out.missing_confirmed = true;
    }
    if (item == nullptr) return kOk;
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
        !cache.StatItem(host, *folder, *item, !folder->read_only_fs, error_number)) {
      return kOk;
    }
    out.found = true;
    out.item = *item;
    out.host = std::move(host);
    return kOk;
  }

  // The item a name (its last part without wildcards) names in the folder
  // walked last, as a walk and a trusting look at the folder would find it;
  // nullptr when the name is of another folder, the walk is out of date or
  // the entry does not hold it. Again: a name that is likely to be asked
  // for again next (a folder's listing: counted, named, then read), as the
  // detailed looks at one file after another are not.
  CachedItem* MemoItem(const ParsedName& parsed, bool again) {
    size_t count = parsed.parts.size();
    if (count == 0 || parsed.ends_with_separator || memo_folder == nullptr ||
        parsed.drive != memo_drive || memo_generation != cache.Generation() ||
        memo_parts.size() != count - 1 ||
        !std::equal(memo_parts.begin(), memo_parts.end(), parsed.parts.begin())) {
      return nullptr;
    }
    // The listing of a folder is asked for by its count, its names and its
    // reading, one after the other: the item found last answers its own
    // host name (which FindComponent looks for first) while the folder's
    // names stay as they were.
    const std::string& last = parsed.parts.back();
    if (!again) return FindComponent(*memo_folder, last);
    if (memo_item != nullptr && memo_item_folder == memo_folder &&
        memo_item_version == memo_folder->names_version && memo_item->host == last) {
      return memo_item;
    }
    CachedItem* item = FindComponent(*memo_folder, last);
    if (item != nullptr) {
      memo_item = item;
      memo_item_folder = memo_folder;
      memo_item_version = memo_folder->names_version;
    }
    return item;
  }

  // The quick way to one named entry (no wildcards) in the folder walked
  // last: no walk, no copies. False when it cannot answer for sure; the
  // caller then takes the full way.
  // Without details (a search for names) an entry of a read-only file
  // system not stat'ed yet is answered from the folder as read: its files
  // cannot change behind our back, and the name and the directory bit are
  // all such a caller looks at.
  bool QuickFind(const ParsedName& parsed, uint8_t mask, bool details, FindEntry& entry) {
    // The caller has made sure the last part has no wildcards.
    CachedItem* item = MemoItem(parsed, !details);
    if (item == nullptr) return false;
    if (!details && !item->have_stat && memo_folder->read_only_fs) {
      if (item->is_dir && !(mask & kDirectory)) return false;
      if (item->hidden && !(mask & kHidden)) return false;
      entry.attribute = FolderAttribute(*item);
      entry.time = 0;
      entry.date = 0;
      entry.size = 0;
      entry.name = item->dos;
      return true;
    }
    int error_number = 0;
    const bool fresh = !memo_folder->read_only_fs;
    if (fresh || !item->have_stat) {
      // The third lookup that asks the host begins a run: this is the call
      // made for every file of every listing. (The two before are the
      // count and the names of a folder's listings, which every folder of a
      // walk gets and which opening the folder would not pay for.)
      if (memo_fd < 0 && ++memo_stats == 3) {
        memo_fd = open(memo_host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      }
      if (memo_fd >= 0) {
        if (!cache.StatItemAt(memo_fd, item->host.c_str(), *memo_folder, *item, fresh,
                              error_number)) {
          return false;
        }
      } else {
        // The path is put together in a buffer kept for it.
        quick_path.assign(memo_host);
        AppendHostName(quick_path, item->host);
        if (!cache.StatItem(quick_path, *memo_folder, *item, fresh, error_number)) return false;
      }
    }
    if (((item->attribute & (kHidden | kSystem | kDirectory)) & ~mask) != 0) return false;
    entry.attribute = item->attribute;
    entry.time = item->time;
    entry.date = item->date;
    entry.size = item->size;
    entry.name = item->dos;
    return true;
  }

  // Trusts the cache first and looks again, revalidating every folder on
  // the way, when anything is missing: a host change is never hidden.
  int Locate(const std::string& name, Located& out, bool for_create = false,
             bool exclusive = false) {
    ParsedName& parsed = locate_parsed;
    int result = Parse(name, parsed);
    if (result != kOk) return result;
    return Locate(parsed, out, for_create, false, exclusive);
  }

  int Locate(const ParsedName& parsed, Located& out, bool for_create = false,
             bool names_only = false, bool exclusive = false) {
    int result = LocateOnce(parsed, false, for_create, out, true, names_only, exclusive);
    if (result == kOk && (out.found || out.missing_confirmed || out.missing_unchecked ||
                          out.last.empty() || HasWildcards(out.last))) {
      return result;
    }
    return LocateOnce(parsed, true, for_create, out, true, names_only);
  }

  static bool HostNameTaken(const std::string& folder, const std::string& name) {
    struct stat st {};
    if (lstat(JoinHost(folder, name).c_str(), &st) == 0) return true;
    const std::string upper = DosUpper(name);
    return upper != name && lstat(JoinHost(folder, upper).c_str(), &st) == 0;
  }

  int AllocateHandle(int fd, const std::string& host, bool writing, int& handle) {
    for (int i = 0; i < kHandleCount - kFirstHandle; ++i) {
      if (fds[i] < 0) {
        fds[i] = fd;
        fd_paths[i] = host;
        fd_wrote[i] = writing;
        handle = i + kFirstHandle;
        return kOk;
      }
    }
    close(fd);
    return kTooManyOpenFiles;
  }

  // The DOS path of a host path through the drive map: the deepest drive
  // root holding it, then each host component's DOS name.
  bool HostToDos(const std::string& host, int& drive, std::vector<std::string>& parts) {
    int best = -1;
    size_t best_length = 0;
    for (int d = 0; d < 26; ++d) {
      const std::string& root = drives[d].root;
      if (root.empty()) continue;
      bool holds = root == "/" || host == root ||
                   (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
                    host[root.size()] == '/');
      if (holds && (best < 0 || root.size() > best_length)) {
        best = d;
        best_length = root.size();
      }
    }
    if (best < 0) return false;
    std::string folder = drives[best].root;
    std::string_view rest(host);
    rest.remove_prefix(folder == "/" ? 1 : std::min(host.size(), folder.size() + 1));
    parts.clear();
    while (!rest.empty()) {
      size_t slash = rest.find('/');
      std::string component(rest.substr(0, slash));
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (component.empty()) continue;
      int error_number = 0;
      CachedFolder* cached = cache.Get(folder, true, error_number);
      if (cached == nullptr) return false;
      CachedItem* item = cached->FindHost(component);
      if (item == nullptr) return false;
      parts.push_back(item->dos);
      folder = JoinHost(folder, item->host);
    }
    drive = best;
    return true;
  }

  int FreeLetter() const {
    for (int d = 2; d < 26; ++d) {
      if (drives[d].root.empty()) return d;
    }
    return -1;
  }

  // Shows a host folder through the map, giving it a letter of its own
  // when no drive holds it.
  bool ShowFolder(const std::string& folder, int& drive, std::vector<std::string>& parts) {
    if (HostToDos(folder, drive, parts)) return true;
    int letter = FreeLetter();
    if (letter < 0) return false;
    drives[letter].root = folder;
    drives[letter].cwd.clear();
    ForgetWalks();
    drive = letter;
    parts.clear();
    return true;
  }

  // The DOS name of a host file (an absolute path), its folder shown through
  // the map as ShowFolder does; "" when no letter is left for it.
  std::string ShowFile(const std::string& file) {
    int drive = 0;
    std::vector<std::string> parts;
    if (!ShowFolder(HostDirName(file), drive, parts)) return {};
    int error_number = 0;
    std::string name = file.substr(file.find_last_of('/') + 1);
    // The file's DOS name comes from its own folder.
    std::string host_folder = drives[drive].root;
    Located located;
    if (WalkFolders(drive, parts, parts.size(), true, located) == kOk) {
      host_folder = located.folder_host;
    }
    CachedFolder* cached = cache.Get(host_folder, true, error_number);
    CachedItem* item = cached ? cached->FindHost(name) : nullptr;
    parts.push_back(item ? item->dos : DosUpper(name));
    return std::string(1, static_cast<char>('A' + drive)) + ":\\" + JoinDos(parts);
  }
};

Dos::Dos() : state_(std::make_unique<State>()) {}

Dos::~Dos() {
  for (int fd : state_->fds) {
    if (fd >= 0) close(fd);
  }
}

void Dos::MapDrive(char letter, const std::string& host_folder) {
  letter = ToUpper(letter);
  if (letter < 'A' || letter > 'Z') return;
  Drive& drive = state_->drives[letter - 'A'];
  std::error_code ignored;
  std::string base = std::filesystem::current_path(ignored).string();
  drive.root = host_folder.empty() ? std::string()
                                   : NormalizeHostPath(host_folder, base.empty() ? "/" : base);
  drive.cwd.clear();
  state_->ForgetWalks();
}

std::string Dos::DriveFolder(char letter) const {
  letter = ToUpper(letter);
  if (letter < 'A' || letter > 'Z') return {};
  return state_->drives[letter - 'A'].root;
}

void Dos::ConfigureFromHost(const std::string& argv0, const std::string& host_cwd,
                            const std::string& settings_host_path) {
  const char* path_env = std::getenv("PATH");
  std::string cwd = NormalizeHostPath(host_cwd, "/");
  std::string program = FindProgramFile(argv0, cwd, path_env ? path_env : "");
  DriveFolders drives = DefaultDrives(ReadSmallFile("/proc/self/mounts"));

  // The settings file named by the caller, else the one beside the program,
  // else the one in the folder current at start.
  std::string settings =
      settings_host_path.empty() ? std::string() : NormalizeHostPath(settings_host_path, cwd);
  std::vector<std::string> folders;
  if (!settings.empty()) {
    ApplyDriveLines(ReadSmallFile(settings), HostDirName(settings), drives);
  } else {
    if (!program.empty()) folders.push_back(HostDirName(program));
    folders.push_back(cwd);
  }
  for (const std::string& folder : folders) {
    int error_number = 0;
    CachedFolder* cached = state_->cache.Get(folder, true, error_number);
    if (cached == nullptr) continue;
    CachedItem* item = cached->FindHost("TARVIK.CFG");
    if (item == nullptr) item = cached->FindHostAnyCase("TARVIK.CFG");
    if (item == nullptr || item->is_dir) continue;
    // The settings come from the file the drives came from: with none beside
    // the program (an installed tarvik), the one in the start folder.
    settings = JoinHost(folder, item->host);
    ApplyDriveLines(ReadSmallFile(settings), folder, drives);
    break;
  }
  for (int d = 0; d < 26; ++d) {
    state_->drives[d].root = drives[d];
    state_->drives[d].cwd.clear();
  }
  state_->ForgetWalks();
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
    if (s.ShowFolder(NormalizeHostPath(host_cwd, "/"), drive, parts)) {
      s.current = drive;
      s.drives[drive].cwd = parts;
    }
  }
}

int Dos::CurrentDrive() const { return state_->current; }

void Dos::SelectDrive(int drive) {
  if (drive < 0 || drive >= 26 || state_->drives[drive].root.empty()) return;
  state_->current = drive;
}

int Dos::GetCurrentDirectory(int drive, std::string& path) {
  path.clear();
  int d = drive == 0 ? state_->current : drive - 1;
  if (d < 0 || d >= 26 || state_->drives[d].root.empty()) return kInvalidDrive;
  path = JoinDos(state_->drives[d].cwd);
  return kOk;
}

int Dos::ChangeDirectory(const std::string& path) {
  State& s = *state_;
  ParsedName& parsed = s.directory_parsed;
  int result = s.Parse(path, parsed);
  if (result != kOk) return result;
  // A bare drive names no directory.
  std::string_view rest(path);
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  if (rest.empty()) return kPathNotFound;
  Located& located = s.walk_located;
  // The folder itself must still be there; when anything is amiss, walk
  // again checking every folder to tell a lost drive from a lost folder.
  for (bool strict : {false, true}) {
    result = s.WalkFolders(parsed.drive, parsed.parts, parsed.parts.size(), strict, located);
    if (result == kOk) {
      int error_number = 0;
      const uint64_t before = s.cache.Generation();
      CachedFolder* folder = s.cache.Get(located.folder_host, true, error_number);
      if (folder == nullptr) {
        result = State::FolderError(parsed.parts.size(), error_number);
      } else {
        s.KeepWalksApartFrom(located.folder_host, before);
        if (s.cache.Generation() <= before + 1) {
          // At most the folder itself was read (again): the folders above it
          // are as the walk found them, so the walk (which WalkFolders has
          // just made the last one) stands, and the lookups in the new
          // current folder that follow start from its entry.
          if (s.cache.Generation() != before) s.CloseMemoFolder();
          s.memo_generation = s.cache.Generation();
          s.memo_folder = folder;
        }
      }
    }
    if (result == kOk) break;
  }
  if (result != kOk) return result;
  s.drives[parsed.drive].cwd = located.folder_dos;
  return kOk;
}

int Dos::FindFirst(const std::string& pattern, uint8_t mask, DosSearch& search,
                   FindEntry& entry) {
  return Find(pattern, mask, true, search, entry);
}

int Dos::FindFirstNames(const std::string& pattern, uint8_t mask, DosSearch& search,
                        FindEntry& entry) {
  return Find(pattern, mask, false, search, entry);
}

int Dos::FindFolderNames(const std::string& pattern, uint8_t mask,
                         std::vector<std::string>& folders) {
  folders.clear();
  DosSearch search;
  FindEntry entry;
  return Find(pattern, mask, false, search, entry, &folders);
}

// A folder entry of a search as FindFolderNames gives it: "." and ".."
// (and any name starting with a dot) are not.
static bool IsNamedFolder(uint8_t attribute, const std::string& name) {
  return (attribute & kDirectory) && !name.empty() && name[0] != '.';
}

int Dos::Find(const std::string& pattern, uint8_t mask, bool details, DosSearch& search,
              FindEntry& entry, std::vector<std::string>* folders) {
  State& s = *state_;
  search.entries.clear();
  search.next = 0;
  ParsedName& parsed = s.find_parsed;
  int result = s.Parse(pattern, parsed);
  if (result != kOk) return result;
  if (parsed.parts.empty() || parsed.ends_with_separator) {
    // A folder alone names no entry; but its drive must be there.
    Located located;
    result = s.WalkFolders(parsed.drive, parsed.parts, parsed.parts.size(), true, located);
    if (result == kOk) {
      int error_number = 0;
      if (s.cache.Get(located.folder_host, true, error_number) == nullptr) {
        result = State::FolderError(parsed.parts.size(), error_number);
      }
    }
    return result == kOk ? kFileNotFound : result;
  }
  constexpr uint8_t kSpecial = kHidden | kSystem | kDirectory;
  auto wanted = [mask](uint8_t attribute) {
    return ((attribute & kSpecial) & ~mask) == 0;
  };
  const std::string& last = parsed.parts.back();

  if (!HasWildcards(last)) {
    // One named entry: the result is never kept in the search, FindNext
    // has nothing more to give.
    if (s.QuickFind(parsed, mask, details, entry)) {
      if (folders != nullptr && IsNamedFolder(entry.attribute, entry.name)) {
        folders->push_back(entry.name);
      }
      return kOk;
    }
    Located located;
    result = s.Locate(parsed, located, false, !details);
    if (result != kOk) return result;
    if (!located.found || !wanted(located.item.attribute)) return kFileNotFound;
    if (folders != nullptr) {
      if (IsNamedFolder(located.item.attribute, located.item.dos)) {
        folders->push_back(located.item.dos);
      }
      return kOk;
    }
    FindEntry found;
    found.attribute = located.item.attribute;
    found.time = located.item.time;
    found.date = located.item.date;
    found.size = located.item.size;
    found.name = located.item.dos;
    search.entries.push_back(std::move(found));
  } else {
    Located& located = s.walk_located;
    result = s.WalkFolders(parsed.drive, parsed.parts, parsed.parts.size() - 1, false, located);
    if (result != kOk) {
      result = s.WalkFolders(parsed.drive, parsed.parts, parsed.parts.size() - 1, true, located);
    }
    if (result != kOk) return result;
    int error_number = 0;
    CachedFolder* folder = s.cache.Get(located.folder_host, true, error_number);
    if (folder == nullptr) {
      // The folder went away since we last looked: find out how far.
      result = s.WalkFolders(parsed.drive, parsed.parts, parsed.parts.size() - 1, true, located);
      if (result == kOk) {
        folder = s.cache.Get(located.folder_host, true, error_number);
        if (folder == nullptr) result = State::FolderError(parsed.parts.size() - 1, error_number);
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
      if (!item.have_stat && !s.cache.StatItem(JoinHost(located.folder_host, item.host),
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
      for (uint32_t index : folder->by_dos) {
        CachedItem& item = folder->items[index];
        uint8_t attribute = 0;
        if (!given(item, attribute, std::true_type{})) continue;
        any = true;
        if (IsNamedFolder(attribute, item.dos)) folders->push_back(item.dos);
      }
      return any ? kOk : kFileNotFound;
    }
    search.entries.reserve(folder->by_dos.size() + 2);
    if (dots) {
      // Their date is the folder's own mtime, which the revalidation above
      // has just read: no need to ask the host again.
      uint16_t date = 0, time = 0;
      DosDateTime(folder->mtime_sec, date, time);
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
      FindEntry found;
      found.attribute = attribute;
      if (item.have_stat) {
        found.time = item.time;
        found.date = item.date;
        found.size = item.size;
      }
      found.name = item.dos;
      search.entries.push_back(std::move(found));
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
  State& s = *state_;
  Located located;
  int result = s.Locate(name, located, true);
  if (result != kOk) return result;
  if (located.last.empty() || HasWildcards(located.last)) return kPathNotFound;
  std::string host;
  if (located.found) {
    if (located.item.is_dir) return kAccessDenied;
    if (located.item.attribute & kReadOnly) return kAccessDenied;
    host = located.host;
  } else {
    if (!IsCreatableName(located.last)) return kPathNotFound;
    host = JoinHost(located.folder_host, DosUpper(located.last));
  }
  if (located.read_only_fs) return kWriteProtected;
  int fd = open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    int error_number = errno;
    // DOS reports a full directory as access denied.
    if (error_number == ENOSPC || error_number == EDQUOT) return kAccessDenied;
    return DosResultFromErrno(error_number, true, kAccessDenied);
  }
  if (attribute & kReadOnly) {
    struct stat st {};
    if (fstat(fd, &st) == 0) fchmod(fd, st.st_mode & ~static_cast<mode_t>(0222));
  }
  s.NoteOwn(host, [&s, &host] { s.cache.NoteOwnFile(host, true); });
  return s.AllocateHandle(fd, host, true, handle);
}

int Dos::OpenFile(const std::string& name, int access, int& handle) {
  State& s = *state_;
  Located located;
  int result = s.Locate(name, located);
  if (result != kOk) return result;
  if (located.last.empty() || HasWildcards(located.last) || !located.found) return kFileNotFound;
  if (located.item.is_dir) return kAccessDenied;
  int flags = 0;
  switch (access & 7) {
    case 0: flags = O_RDONLY; break;
    case 1: flags = O_WRONLY; break;
    case 2: flags = O_RDWR; break;
    default: return kAccessDenied;
  }
  bool writing = (access & 7) != 0;
  if (writing && located.read_only_fs) return kWriteProtected;
  if (writing && (located.item.attribute & kReadOnly)) return kAccessDenied;
  int fd = open(located.host.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return DosResultFromErrno(errno, writing, kAccessDenied);
  return s.AllocateHandle(fd, located.host, writing, handle);
}

int Dos::CloseFile(int handle) {
  State& s = *state_;
  int index = handle - kFirstHandle;
  if (handle < kFirstHandle || index >= kHandleCount - kFirstHandle || s.fds[index] < 0) {
    return kInvalidHandle;
  }
  int result = close(s.fds[index]) == 0 ? kOk : DosResultFromErrno(errno, true, kWriteFault);
  if (s.fd_wrote[index]) {
    const std::string& path = s.fd_paths[index];
    s.NoteOwn(path, [&s, &path] { s.cache.NoteOwnFile(path, true); });
  }
  s.fds[index] = -1;
  s.fd_paths[index].clear();
  s.fd_wrote[index] = false;
  return result;
}

int Dos::DeleteFile(const std::string& name) {
  State& s = *state_;
  Located located;
  int result = s.Locate(name, located);
  if (result != kOk) return result;
  if (located.last.empty() || HasWildcards(located.last)) return kFileNotFound;
  if (!located.found) return kFileNotFound;
  if (located.item.is_dir || (located.item.attribute & kReadOnly)) return kAccessDenied;
  if (located.read_only_fs) return kWriteProtected;
  if (unlink(located.host.c_str()) != 0) return DosResultFromErrno(errno, true, kAccessDenied);
  s.NoteOwn(located.host, [&s, &located] { s.cache.NoteOwnFile(located.host, false); });
  return kOk;
}

int Dos::GetAttributes(const std::string& name, uint8_t& attribute) {
  Located located;
  int result = state_->Locate(name, located);
  if (result != kOk) return result;
  if (located.last.empty()) return kPathNotFound;
  if (HasWildcards(located.last) || !located.found) return kFileNotFound;
  attribute = located.item.attribute;
  return kOk;
}

std::string Dos::ProgramPath() const { return state_->program_path; }

std::string Dos::SettingsPath() const { return state_->settings_path; }

int Dos::Resolve(const std::string& name, bool for_create, std::string& host_path) {
  bool exclusive = false;
  return Resolve(name, for_create, host_path, exclusive, false);
}

int Dos::ResolveToCreate(const std::string& name, std::string& host_path, bool& exclusive) {
  return Resolve(name, true, host_path, exclusive, true);
}

int Dos::Resolve(const std::string& name, bool for_create, std::string& host_path,
                 bool& exclusive, bool exclusive_ok) {
  State& s = *state_;
  Located& located = s.resolve_located;
  int result = s.Locate(name, located, for_create, exclusive_ok);
  // Only a look that succeeded has set the flag for this name: a failed one
  // leaves what an earlier call put in the Located kept between calls.
  exclusive = result == kOk && located.missing_unchecked;
  if (result != kOk) return result;
  if (located.last.empty()) {
    host_path = located.folder_host;
    return kOk;
  }
  if (HasWildcards(located.last)) return kPathNotFound;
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
  ParsedName& parsed = s.find_parsed;
  int result = s.Parse(name, parsed);
  if (result != kOk) return result;
  if (!parsed.parts.empty() && !HasWildcards(parsed.parts.back())) {
    // A file of the folder walked last (the listing of the current folder)
    // is put together from the entry without another walk.
    if (const CachedItem* item = s.MemoItem(parsed, true)) {
      host_path.assign(s.memo_host);
      AppendHostName(host_path, item->host);
      return kOk;
    }
  }
  Located located;
  result = s.LocateOnce(parsed, false, false, located, false);
  if (result == kOk && located.found) {
    host_path = located.host;
    return kOk;
  }
  return Resolve(name, false, host_path);
}

void Dos::NoteWrite(const std::string& host_path) {
  State& s = *state_;
  s.NoteOwn(host_path, [&s, &host_path] { s.cache.NoteOwnWrite(host_path); });
}

void Dos::NoteWrittenFile(const std::string& host_path) {
  State& s = *state_;
  s.NoteOwn(host_path, [&s, &host_path] { s.cache.NoteOwnFile(host_path, true); });
}

size_t Dos::CacheBytes() const { return state_->cache.Bytes(); }
size_t Dos::CachedFolders() const { return state_->cache.Folders(); }

}  // namespace platform
