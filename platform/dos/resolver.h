// The resolver, the kernel's drive: the only code that walks folders and
// the only user of the folder cache. It answers the kernel's calls on parsed
// DOS paths (change directory, search, resolve, open by name) with every
// walk and retry they need, remembers at most its last walk (as values,
// never a pointer into the cache between calls), and hears of every file
// the kernel writes so that the cache takes the change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/directory_cache.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_types.h"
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
// then the DOS name, then a host name differing only in case.
[[nodiscard]] CachedItem* FindComponent(CachedFolder& folder, const std::string& component);

// The attributes of an item not stat'ed yet as a search for names gives
// them: the directory bit and the hidden one come with the folder read.
[[nodiscard]] inline uint8_t FolderAttribute(const CachedItem& item) {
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

// How ResolveName takes a name.
struct NameOptions {
  // The last part need not exist: its host path is then the one a create
  // would make.
  bool for_create = false;
  // The caller creates a new name with O_EXCL: the host need not be asked
  // first (Resolved::exclusive says when it was not).
  bool exclusive = false;
  // The name is to be read: the boundary of a drive kept within its
  // folder holds for it.
  bool reading = false;
};

// What ResolveName found besides the host path.
struct Resolved {
  bool folder = false;     // the name is a folder's
  bool exclusive = false;  // missing as far as the folder's entry knows; the host not asked
};

// The drive, as dosbox's drive is: it owns the folder cache and every walk,
// lookup and retry over it, and answers the kernel's calls (a DOS path
// parsed already) with values; nothing of the cache leaves it.
class Resolver final : public FileChanges {
 public:
  // Over host, walking the drives of drives (both must outlive it).
  Resolver(Host& host, DriveTable& drives);

  // --- The kernel's calls ---------------------------------------------
  // Change directory: the folder the path names, walked and entered (read
  // again when it changed), its DOS names from the root in folder_dos.
  [[nodiscard]] int EnterFolder(const DosPath& parsed, std::vector<std::string>& folder_dos);
  // Find first: the entries of the folder that match, as kind says; with
  // names, their DOS names into it and no entries made. Entry is the first.
  [[nodiscard]] int Search(const DosPath& parsed, uint8_t mask, SearchKind kind,
                           DosSearch& search, FindEntry& entry,
                           std::vector<std::string>* names = nullptr);
  // The host path of a DOS name, as options say.
  [[nodiscard]] int ResolveName(const DosPath& parsed, const NameOptions& options,
                                std::string& host_path, Resolved& resolved);
  // The host path of a file to read: the folder walked last answers
  // without a walk; a name the cache does not hold is asked of the host.
  [[nodiscard]] int ResolveToRead(const DosPath& parsed, std::string& host_path);
  // Opens a file by name for a numbered text file: to read (input), or
  // made anew to write; a name found gone or made by somebody else since
  // the folder was read is looked up again. Made_new: made now by the
  // exclusive create, so new, regular and empty.
  [[nodiscard]] int OpenNamed(const DosPath& parsed, bool input, std::string& host,
                              UniqueFd& fd, bool& made_new);

  // Locates a DOS name: trusts the cache first and looks again,
  // revalidating every folder on the way, when anything is missing: a
  // host change is never hidden.
  [[nodiscard]] int Locate(const std::string& name, Located& out, LocateOptions options = {});
  [[nodiscard]] int Locate(const DosPath& parsed, Located& out, LocateOptions options = {});
  // Locates a name about to be written: a folder on a mount known as
  // read-only is asked again, and when the mount has become writable the
  // name is located afresh, so the write works at once.
  [[nodiscard]] int LocateToWrite(const std::string& name, Located& out,
                                  LocateOptions options = {});
  // The host path a create of the located (missing) name makes, or ""
  // when the name cannot be made.
  [[nodiscard]] static std::string NewHostName(const Located& located);

  // The identity of the folder that parts names on drive.
  [[nodiscard]] int Identity(int drive, const std::vector<std::string>& parts,
                             FolderIdentity& identity);

  // --- Start-up -----------------------------------------------------------
  // The host name of the file name (or one differing only in case) in a
  // host folder; false when there is none, or it is a folder.
  [[nodiscard]] bool FileIn(const std::string& folder, const std::string& name,
                            std::string& host_name);
  // The DOS name of a host file (an absolute path), its folder shown
  // through the map as ShowFolder does; "" when no letter is left for it.
  [[nodiscard]] std::string ShowFile(const std::string& file);
  // The DOS name of a host path (an absolute one) through the drive map:
  // the deepest drive whose folder holds it, the folders that are there by
  // their DOS names, the rest upper-cased; a trailing slash becomes a
  // backslash. "" when no drive holds it: no letter is given out for it.
  [[nodiscard]] std::string ShowHostPath(const std::string& host_path);
  // Shows a host folder through the map, giving it a letter of its own
  // when no drive holds it.
  [[nodiscard]] bool ShowFolder(const std::string& folder, int& drive,
                                std::vector<std::string>& parts);

  // --- Changes ------------------------------------------------------------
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
  // Lets the folder held open for a run of lookups go.
  void CloseMemoFolder();

  // Keeps every read of this drive (-1: of none) within the real path of
  // its folder: a walk that would pass a link leading out of it fails with
  // kNotSameDevice, and so does a look at the details or the content of
  // such a link's target; its name is still given. Writes are not bound:
  // the operator's own folders may lie behind links.
  void KeepWithinFolder(int drive);

  // What the folder cache holds: bytes counted over its entries, folders.
  [[nodiscard]] size_t CacheBytes() const { return cache_.Bytes(); }
  [[nodiscard]] size_t CachedFolders() const { return cache_.Folders(); }

 private:
  struct Pattern;

  // Whether the item, of the host folder folder_host on drive, is a link
  // that leads out of the folder of the drive kept within (only links can:
  // every other entry is where its folder is).
  [[nodiscard]] bool LeadsOut(int drive, std::string_view folder_host, const CachedFolder& folder,
                              const CachedItem& item) {
    return item.is_link && drive == bound_drive_ && LinkLeadsOut(folder_host, folder, item);
  }

  // The result of a folder that could not be read, level folders down
  // from the drive's root.
  [[nodiscard]] static int FolderError(size_t level, int error_number);

  // Walks the folders of parts[0, count) from the drive's root. Strict
  // revalidates every folder; otherwise a cached folder is trusted unless
  // the name looked for is missing from it. A walk for writing is not kept
  // within the drive's folder (see KeepWithinFolder).
  [[nodiscard]] int WalkFolders(int drive, const std::vector<std::string>& parts, size_t count,
                                bool strict, Located& out, bool writing = false);

  // Locates a DOS name: its folder, and its last part when that exists (and
  // has no wildcards), as the options say.
  [[nodiscard]] int LocateOnce(const DosPath& parsed, const LocateOptions& options, Located& out);

  // The item a name (its last part without wildcards) names in the folder
  // walked last, as a walk and a trusting look at the folder would find it;
  // nullptr when the name is of another folder, the walk is out of date or
  // the entry does not hold it. Folder is the entry it is in. Both are
  // valid within this call only.
  [[nodiscard]] CachedItem* MemoItem(const DosPath& parsed, CachedFolder*& folder);

  // The quick way to one named entry (no wildcards) in the folder walked
  // last: no walk, no copies. False when it cannot answer for sure; the
  // caller then takes the full way.
  // Without details (a search for names) the entry is answered from the
  // folder as the walk left it, the host not asked: the name and the
  // directory bit are all such a caller looks at, and a file gone since
  // fails to open as not found.
  [[nodiscard]] bool QuickFind(const DosPath& parsed, uint8_t mask, bool details, FindEntry& entry);

  // The steps of Search: a name of a folder alone (no entry, but the drive
  // must be there); one named entry; the folder of a wildcard, walked
  // trusting the cache and again revalidating when that fails; the test
  // of one item; the names or the entries that match.
  [[nodiscard]] int SearchNoEntry(const DosPath& parsed);
  [[nodiscard]] int SearchOne(const DosPath& parsed, uint8_t mask, SearchKind kind,
                              DosSearch& search, FindEntry& entry, std::vector<std::string>* names);
  [[nodiscard]] int FolderToSearch(const DosPath& parsed, Located& located, CachedFolder*& folder);
  template <bool kNamesOnly>
  [[nodiscard]] bool Gives(const Pattern& pattern, CachedFolder& folder, CachedItem& item,
                           uint8_t& attribute);
  [[nodiscard]] int ListNames(const Pattern& pattern, CachedFolder& folder, bool files, bool dots,
                              std::vector<std::string>& names);
  void ListEntries(const Pattern& pattern, CachedFolder& folder, bool dots, DosSearch& search);

  // Resolve for a file to read, the cache not trusted where it misses.
  [[nodiscard]] int ResolveAgainToRead(const DosPath& parsed, std::string& host_path);

  // The DOS path of a host path through the drive map: the deepest drive
  // root holding it, then each host component's DOS name.
  [[nodiscard]] bool HostToDos(const std::string& host, int& drive,
                               std::vector<std::string>& parts);

  // Whether the folder at host_path is the walked folder at walked or one
  // it lies in (a path ending in a slash, the host's root, counts as any).
  [[nodiscard]] static bool OnWalk(const std::string& walked, std::string_view host_path);

  // Our own note of a file to the cache, keeping the walks it leaves as they were.
  template <typename Note>
  void NoteOwn(const std::string& host_path, Note note);

  [[nodiscard]] int WalkFoldersUncached(int drive, const std::vector<std::string>& parts,
                                        size_t count, bool strict, Located& out, bool writing);

  // LeadsOut for a link on the drive kept within: its real path, asked of
  // the host once while its folder's names stay as they are, is tested
  // against the real path of the drive's folder. A link whose real path
  // cannot be found leads out.
  [[nodiscard]] bool LinkLeadsOut(std::string_view folder_host, const CachedFolder& folder,
                                  const CachedItem& item);

  [[nodiscard]] bool HostNameTaken(const std::string& folder, const std::string& name);

  // The entry of the folder walked last, while the walk stands and the
  // cache holds it trusted; nullptr otherwise. Valid within this call only.
  [[nodiscard]] CachedFolder* MemoFolder();

  Host& host_;
  DriveTable& drives_;
  DirectoryCache cache_;
  // The folder walked last (see WalkFolders), the one memo of the resolver:
  // the calls on the files of one folder come in runs (a listing counted,
  // named and read; each of its files looked at), and each of them then
  // costs one look in the folder's entry instead of a walk. Values only,
  // which stand while the cache's generation is the one noted; the folder's
  // entry is asked of the cache in each call that uses it.
  struct LastFolder {
    int drive = -1;
    std::vector<std::string> parts;
    std::string host;
    std::vector<std::string> dos;
    uint64_t generation = 0;
    // The walk was kept within its drive's folder (a read's walk, or one on
    // a drive not kept within): only such a walk serves a read.
    bool within = false;
    // The folder held open once a run of lookups in it has begun (its
    // second look that asks the host), so that each lookup asks the host
    // about one name instead of the whole path; opened by its path, so it
    // is the folder that path names.
    UniqueFd fd;
    int stats = 0;  // lookups in this run that asked the host

    // The walk stands as the cache is at generation now.
    [[nodiscard]] bool Valid(uint64_t now) const { return drive >= 0 && generation == now; }
    // No walk is kept.
    void Reset() {
      drive = -1;
      LetGo();
    }
    // The folder held open is closed; the walk stays.
    void LetGo() {
      static_cast<void>(fd.Reset());
      stats = 0;
    }
  };
  LastFolder last_;
  std::string quick_path_;  // QuickFind's host path, its room kept
  DosPath locate_parsed_;  // Locate's, its room kept
  Located identity_located_;  // Identity's, its room kept
  Located walk_located_;  // EnterFolder's and a search's, its room kept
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
