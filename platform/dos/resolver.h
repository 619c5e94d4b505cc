// The resolver: the only code that walks folders. It owns the folder cache,
// turns DOS paths into host folders and entries, remembers at most its last
// walk (as values, never a pointer into the cache between calls), and hears
// of every file the kernel writes so that the cache takes the change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/directory_cache.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host.h"
#include "platform/dos/open_file.h"

namespace platform {

// What a DOS name points at.
struct Located {
  int drive = 0;
  std::string folder_host;               // host folder holding the last part
  std::vector<std::string> folder_dos;   // DOS names of that folder from the root
  std::string last;                      // the last part as given ("" for the root)
  bool last_wild = false;                // it holds a wildcard
  bool found = false;
  CachedItem item;                       // a copy, when found
  std::string host;                      // host path of the item, when found
  bool read_only_fs = false;
  bool missing_confirmed = false;        // for a create: checked on the host itself
  // For an exclusive create: missing from the folder as we know it, the
  // host not asked; the caller's O_EXCL create asks it.
  bool missing_unchecked = false;
};

// How a name is located.
struct LocateOptions {
  // Every folder on the way is asked of the host again; otherwise what the
  // cache holds is trusted, unless the name looked for is missing from it.
  bool strict = false;
  // The last part need not exist (a file about to be created).
  bool for_create = false;
  // The item found is stat'ed (fresh, unless on a read-only medium).
  bool stat_found = true;
  // The caller looks at the name and the directory bit only: an entry of a
  // read-only medium then needs no stat.
  bool names_only = false;
  // The caller creates a new name with O_EXCL (and looks again when that
  // finds it there after all), so the host need not be asked first.
  bool exclusive = false;
  // The name is looked up to be written, deleted or named (its host path),
  // not read: the boundary of a drive kept within its folder does not hold
  // for it.
  bool writing = false;
};

// The item of a folder that a component names: the exact host name first,
// then the DOS name, then a host name differing only in case. With
// host_next, the exact host name is looked for from there first (see
// CachedFolder::FindHostFrom).
CachedItem* FindComponent(CachedFolder& folder, const std::string& component,
                          size_t* host_next = nullptr);

// The attributes of an item not stat'ed yet as a search for names gives
// them: the directory bit and the hidden one come with the folder read.
inline uint8_t FolderAttribute(const CachedItem& item) {
  return static_cast<uint8_t>((item.is_dir ? kDirectory : kArchive) | (item.hidden ? kHidden : 0));
}

// A search's entry for an item: the attribute given, its DOS name, and its
// time, date and size where it has been stat'ed (zero where not).
inline void FillEntry(const CachedItem& item, uint8_t attribute, FindEntry& entry) {
  entry.attribute = attribute;
  entry.time = item.have_stat ? item.time : 0;
  entry.date = item.have_stat ? item.date : 0;
  entry.size = item.have_stat ? item.size : 0;
  entry.name = item.dos;
}

class Resolver final : public FileChanges {
 public:
  // Over host, walking the drives of drives (both must outlive it).
  Resolver(Host& host, DriveTable& drives);

  DirectoryCache& cache() { return cache_; }
  // The host folder of the last walk.
  const std::string& MemoHost() const { return memo_host_; }
  // The last walk stands as the cache is now (the caller knows that what
  // changed is the walked folder's own entry, read again).
  void KeepWalk() { memo_generation_ = cache_.Generation(); }

  // Lets the folder held open for a run of lookups go.
  void CloseMemoFolder();

  // A file opened by us was written and closed.
  void FileWritten(const std::string& host_path, bool still_there) override;

  // We wrote into this host folder (or this file of it, which may be gone).
  void NoteWrite(const std::string& host_path);

  // We just created or wrote this host file and it is there as a regular
  // file (we hold it open): the host need not be asked.
  void NoteWrittenFile(const std::string& host_path);

  // We deleted this host file.
  void NoteDeleted(const std::string& host_path);

  // The walk kept is forgotten (the drives changed).
  void ForgetWalks();

  // Keeps every read of this drive (-1: of none) within the real path of
  // its folder: a walk that would pass a link leading out of it fails with
  // kNotSameDevice, and so does a look at the details or the content of
  // such a link's target; its name is still given. Writes are not bound:
  // the operator's own folders may lie behind links.
  void KeepWithinFolder(int drive);

  // Whether the item, of the host folder folder_host on drive, is a link
  // that leads out of the folder of the drive kept within (only links can:
  // every other entry is where its folder is).
  bool LeadsOut(int drive, std::string_view folder_host, const CachedFolder& folder,
                const CachedItem& item) {
    return item.is_link && drive == bound_drive_ && LinkLeadsOut(folder_host, folder, item);
  }

  // The identity of the folder that parts names on drive.
  int Identity(int drive, const std::vector<std::string>& parts, FolderIdentity& identity);

  // After a change of the cache that moved its generation from before by
  // one and touched no entry but those of host_path and the folder holding
  // it (our own note of a file, or a read of that folder alone): a walk
  // that does not go through host_path finds what it found before, so it
  // stands. (The walked folder's own entry, which lookups then use, is the
  // changed one itself where the change is in it.)
  void KeepWalksApartFrom(std::string_view host_path, uint64_t before);

  // The result of a folder that could not be read, level folders down
  // from the drive's root.
  static int FolderError(size_t level, int error_number);

  // Walks the folders of parts[0, count) from the drive's root. Strict
  // revalidates every folder; otherwise a cached folder is trusted unless
  // the name looked for is missing from it. A walk for writing is not kept
  // within the drive's folder (see KeepWithinFolder).
  int WalkFolders(int drive, const std::vector<std::string>& parts, size_t count, bool strict,
                  Located& out, bool writing = false);

  // Locates a DOS name: its folder, and its last part when that exists (and
  // has no wildcards), as the options say.
  int LocateOnce(const DosPath& parsed, const LocateOptions& options, Located& out);

  // The item a name (its last part without wildcards) names in the folder
  // walked last, as a walk and a trusting look at the folder would find it;
  // nullptr when the name is of another folder, the walk is out of date or
  // the entry does not hold it. Again: a name that is likely to be asked
  // for again next (a folder's listing: counted, named, then read), as the
  // detailed looks at one file after another are not. Folder is the entry
  // it is in. Both are valid within this call only.
  CachedItem* MemoItem(const DosPath& parsed, bool again, CachedFolder*& folder);

  // The quick way to one named entry (no wildcards) in the folder walked
  // last: no walk, no copies. False when it cannot answer for sure; the
  // caller then takes the full way.
  // Without details (a search for names) the entry is answered from the
  // folder as the walk left it, the host not asked: the name and the
  // directory bit are all such a caller looks at, and a file gone since
  // fails to open as not found.
  bool QuickFind(const DosPath& parsed, uint8_t mask, bool details, FindEntry& entry);

  // Trusts the cache first and looks again, revalidating every folder on
  // the way, when anything is missing: a host change is never hidden.
  int Locate(const std::string& name, Located& out, LocateOptions options = {});

  int Locate(const DosPath& parsed, Located& out, LocateOptions options = {});
  // Locates a name about to be written: a folder on a mount known as
  // read-only is asked again, and when the mount has become writable the
  // name is located afresh, so the write works at once.
  int LocateToWrite(const std::string& name, Located& out, LocateOptions options = {});

  // The DOS path of a host path through the drive map: the deepest drive
  // root holding it, then each host component's DOS name.
  bool HostToDos(const std::string& host, int& drive, std::vector<std::string>& parts);

  // Shows a host folder through the map, giving it a letter of its own
  // when no drive holds it.
  bool ShowFolder(const std::string& folder, int& drive, std::vector<std::string>& parts);

 private:
  // Whether the folder at host_path is the walked folder at walked or one
  // it lies in (a path ending in a slash, the host's root, counts as any).
  static bool OnWalk(const std::string& walked, std::string_view host_path);

  // Our own note of a file to the cache, keeping the walks it leaves as they were.
  template <typename Note>
  void NoteOwn(const std::string& host_path, Note note);

  int WalkFoldersUncached(int drive, const std::vector<std::string>& parts, size_t count,
                          bool strict, Located& out, bool writing);

  // LeadsOut for a link on the drive kept within: its real path, asked of
  // the host once while its folder's names stay as they are, is tested
  // against the real path of the drive's folder. A link whose real path
  // cannot be found leads out.
  bool LinkLeadsOut(std::string_view folder_host, const CachedFolder& folder,
                    const CachedItem& item);

  bool HostNameTaken(const std::string& folder, const std::string& name);

  // The entry of the folder walked last, while the walk stands and the
  // cache holds it trusted; nullptr otherwise. Valid within this call only.
  CachedFolder* MemoFolder();

  Host& host_;
  DriveTable& drives_;
  DirectoryCache cache_;
  // The last folder walked (see WalkFolders): values only, which stand
  // while memo_generation_ is the cache's. The folder's entry is asked of
  // the cache in each call that uses it.
  int memo_drive_ = -1;
  std::vector<std::string> memo_parts_;
  std::string memo_host_;
  std::vector<std::string> memo_dos_;
  uint64_t memo_generation_ = 0;
  // The last walk was kept within its drive's folder (a read's walk, or
  // one on a drive not kept within): only such a walk serves a read.
  bool memo_within_ = false;
  // The walked folder held open once a run of lookups in it has begun, so
  // that each lookup walks one name instead of the whole path; opened by
  // its path when the run begins, so it is the folder that path names.
  UniqueFd memo_fd_;
  DirectoryCache::HeldMark memo_mark_;  // the cache's, for MemoFolder
  int memo_stats_ = 0;  // lookups in this run that asked the host
  std::string quick_path_;  // QuickFind's host path
  // The item MemoItem found last: its place among the items of its folder's
  // entry, and that entry's names_version then (no other entry ever has
  // it, and the items stay in place while it stands).
  size_t memo_item_index_ = 0;
  uint64_t memo_item_version_ = 0;
  // Where the next detailed look in that folder tries first (the file after
  // the one found last, in host name order), while its names_version stands.
  size_t memo_next_ = 0;
  uint64_t memo_next_version_ = 0;
  DosPath locate_parsed_;  // Locate's, its room kept
  Located identity_located_;  // Identity's, its room kept
  // The drive kept within its folder (-1: none), that folder's real path,
  // and what the links met on it were found to be: inside or not, while
  // their folder's names_version stands.
  int bound_drive_ = -1;
  std::string bound_root_;
  struct LinkVerdict {
    uint64_t names_version = 0;
    bool inside = false;
  };
  std::unordered_map<std::string, LinkVerdict> links_;
  std::string link_path_;  // LinkLeadsOut's, its room kept
  std::string link_real_;
};

}  // namespace platform
