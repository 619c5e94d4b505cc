// The DOS kernel's memory of host folders: one entry per folder, read once
// with readdir and given DOS names; sizes, dates and attributes stat'ed only
// when asked for. Entries are refreshed when the folder's mtime changes or we
// wrote into it, and the least recently used are dropped beyond a byte bound
// (which grows with the largest folder read, so that no folder is too large
// to stay while it is in use).
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_dates.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/host.h"

namespace platform {

// One host directory entry with its DOS face.
struct CachedItem {
  std::string host;      // the host name
  std::string dos;       // its DOS name (upper case, 8.3)
  bool is_dir = false;
  bool hidden = false;   // host dot-files
  bool is_link = false;  // a symbolic link (is_dir and the stat are its target's)
  bool have_stat = false;
  // The stat is the one the folder read made (for an entry without a type)
  // and no look that wants a fresh one has used it yet.
  bool stat_from_read = false;
  uint8_t attribute = 0;  // valid with have_stat
  uint16_t time = 0;
  uint16_t date = 0;
  int32_t size = 0;
};

struct CachedFolder {
  // Items in no particular order (in DOS name order when read; our own new
  // files are added at the end), so that adding one moves no item; the two
  // index vectors keep the orders that lookups and searches need.
  std::vector<CachedItem> items;
  std::vector<uint32_t> by_dos;       // indices of items sorted by DOS name
  std::vector<uint32_t> by_host;      // indices of items sorted by host name
  // Items whose DOS name is not their upper-cased host name (aliases): with
  // none, a name missing under its upper-cased form is missing in any case.
  uint32_t aliased = 0;
  // How many DOS names hold a '~', or -1 when not counted since the read.
  int32_t tilde_names = -1;
  // With aliases: indices sorted by host name with a-z upper-cased (equal
  // ones by host name), for the lookups that ignore case.
  std::vector<uint32_t> by_folded;
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  ino_t inode = 0;
  dev_t device = 0;
  bool read_only_fs = false;  // the file system is mounted read-only
  bool stale = false;         // we wrote into it: read it again before use
  // Read, and not entered again since (DirectoryCache::Enter): the stats
  // the read made are as fresh as a look would make them.
  bool just_read = false;
  // Changed just before we read it, or changed by our own writes since
  // (whose new mtime we do not ask for): read again when revalidated.
  bool racy = false;
  // How many host names hold a-z, or -1 when not counted since the read.
  // With none, folding a host name leaves it as it is.
  int32_t lower_hosts = -1;
  size_t bytes = 0;           // what the entry costs in memory
  // Moves (to a value no entry had before) whenever the set of DOS names
  // changes: read, an item added or taken away.
  uint64_t names_version = 0;

  [[nodiscard]] size_t Size() const { return items.size(); }
  // Visits every item in DOS name order, or in host name order.
  template <typename Visit>
  void InDosOrder(Visit visit) const {
    for (uint32_t index : by_dos) visit(items[index]);
  }
  template <typename Visit>
  void InHostOrder(Visit visit) const {
    for (uint32_t index : by_host) visit(items[index]);
  }

  // The item of this DOS name, or of this exact host name, or nullptr.
  [[nodiscard]] CachedItem* FindDos(std::string_view dos_name);
  [[nodiscard]] CachedItem* FindHost(std::string_view host_name);
  // A host name that differs only in the case of a-z (the first in host
  // name order), found by binary search.
  [[nodiscard]] CachedItem* FindHostAnyCase(std::string_view host_name);
  // Whether the item's stat is the one the folder read has just made, which
  // then serves a look that wants a fresh stat (once: a later look asks the
  // host again). A folder without entry types is stat'ed whole as it is
  // read; its files need no second stat for the lookups that follow.
  [[nodiscard]] bool TakeReadStat(CachedItem& item) const;
  // Builds by_folded from the items.
  void SortFolded();
  // lower_hosts and tilde_names, counted when not known.
  [[nodiscard]] int32_t LowerHosts();
  [[nodiscard]] int32_t TildeNames();

 private:
  // The item whose name (dos or host) is key, searched in order (by_dos
  // or by_host); its place in that order, or kNowhere.
  [[nodiscard]] CachedItem* FindIn(const std::vector<uint32_t>& order,
                                   std::string CachedItem::*name, std::string_view key);
  static constexpr size_t kNowhere = SIZE_MAX;
  [[nodiscard]] size_t PlaceIn(const std::vector<uint32_t>& order, std::string CachedItem::*name,
                               std::string_view key) const;
};

// Facts about the host file the DOS attributes depend on.
struct HostStat {
  bool is_dir = false;
  uint8_t attribute = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  int32_t size = 0;
};

class DirectoryCache {
 public:
  // Over the real host, or the one given (which must outlive the cache).
  explicit DirectoryCache(size_t max_bytes = kDefaultMaxBytes, Host& host = Host::Real());

  // 8 MB: a walk needs the folders it is in and a few near them, not the
  // thousands it has finished with; a CD of any size stays far inside 32 MB,
  // and the smaller working set makes the scan of a large CD quicker too.
  // A folder larger than half of it raises the bound kept (see Evict).
  static constexpr size_t kDefaultMaxBytes = 8u << 20;

  // The folder's entry. With revalidate the folder is stat'ed and read again
  // when it changed (on a read-only mount, where nothing changes, it is
  // not asked again); without, a cached entry is trusted (the caller asks
  // again with revalidate when something it looks for is missing). On
  // failure nullptr and errno_out holds the host error. The pointer is valid
  // until the next call of Get.
  [[nodiscard]] CachedFolder* Get(const std::string& host_folder, bool revalidate, int& errno_out);
  // Get with revalidate for a walk entering the folder: a folder read
  // before and found as it was is no longer just read (see
  // CachedFolder::TakeReadStat), so the lookups that follow ask the host.
  [[nodiscard]] CachedFolder* Enter(const std::string& host_folder, int& errno_out);

  // The folder's entry when the cache holds it and it is not marked for
  // reading again, or nullptr; the host is not asked and nothing is read.
  // Valid until the next call of the cache.
  [[nodiscard]] CachedFolder* Held(std::string_view host_folder);

  // Fills the item's stat fields when they are not known yet (fresh: always).
  // False (and errno_out) when the host file has gone.
  [[nodiscard]] bool StatItem(const std::string& host_path, const CachedFolder& folder,
                              CachedItem& item, bool fresh, int& errno_out);
  // The same for a name in a folder held open (or AT_FDCWD and a path).
  [[nodiscard]] bool StatItemAt(int dir_fd, const char* name, const CachedFolder& folder,
                                CachedItem& item, bool fresh, int& errno_out);

  // Asked before a write is refused as write-protected: whether the mount
  // of this folder is read-only still. When it has become writable, the
  // folder is read again on next use.
  [[nodiscard]] bool StillReadOnly(const std::string& host_folder);

  // Our own write into this folder (or of this file): read it again on next use.
  void MarkStale(const std::string& host_path);
  // We created, wrote or deleted this file: its folder's entry takes the
  // change at once (in O(log n) for a new name) and stays trusted for
  // lookups; a revalidation reads it again, so a change by somebody else
  // meanwhile still shows.
  void NoteOwnWrite(const std::string& host_path);
  // The same when we know without asking the host: the file is there as a
  // regular file (we just created or wrote it), or gone (we deleted it).
  void NoteOwnFile(const std::string& host_path, bool exists);
  void Clear();

  // Goes up whenever an entry is read, dropped or marked stale.
  [[nodiscard]] uint64_t Generation() const { return generation_; }
  [[nodiscard]] size_t Bytes() const { return bytes_; }
  [[nodiscard]] size_t Folders() const { return map_.size(); }

  // Host facts of one name in a folder held open (or AT_FDCWD and a path)
  // in DOS terms (mtime as DOS date and time, size clamped to 2147483647,
  // read-only when we may not write it).
  [[nodiscard]] bool StatHostAt(int dir_fd, const char* name, bool read_only_fs, HostStat& out,
                                int& errno_out);
  // The same facts from a stat already made.
  void Describe(const struct stat& st, bool read_only_fs, HostStat& out);
  // Dates of folders and files as the kernel shows them.
  void DosDate(int64_t seconds, uint16_t& date, uint16_t& time) {
    dates_.Convert(seconds, date, time);
  }

 private:
  struct Slot {
    CachedFolder folder;
    std::list<std::string>::iterator lru;
  };
  // Host paths hashed as string views, so a parent folder is looked up
  // without building its path.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

  // The entry of this folder, or nullptr; the last few found are kept at
  // hand, as the kernel asks for the same few folders many times in a row.
  [[nodiscard]] Slot* FindSlot(std::string_view host_folder);
  void Remember(const std::string& key, Slot& slot);
  // Drops an entry: its bytes, its place among the least recently used, and
  // the lookups kept at hand that found it.
  void Erase(Map::iterator it);
  // Reads the folder into its entry: its own facts, its items, their DOS
  // names and orders, what the entry costs.
  [[nodiscard]] bool Load(const std::string& host_folder, CachedFolder& folder, int& errno_out);
  // The steps of Load. The items of the folder open at fd, in the order
  // read; all_plain stays true while every name is a DOS name as it stands.
  [[nodiscard]] bool ReadItems(int fd, bool read_only_fs, std::vector<CachedItem>& items,
                               bool& all_plain, int& errno_out);
  // One entry of the read as an item, when it is a file or a folder.
  void AddItem(int fd, const struct dirent64& entry, bool read_only_fs,
               std::vector<CachedItem>& items, bool& all_plain);
  // The items' DOS names (aliases kept from the folder's items before) and
  // orders, made the folder's items.
  void NameItems(std::vector<CachedItem>& items, bool all_plain, CachedFolder& folder);
  [[nodiscard]] static size_t EntryBytes(const std::string& host_folder,
                                         const CachedFolder& folder);
  // Our own change of one file, put into its folder's entry: the item
  // taken away, added or told to ask the host again.
  void ApplyOwnChange(const std::string& host_path, bool exists, bool is_dir);
  // The steps of ApplyOwnChange. The item at index taken out of the
  // folder's items and orders.
  void RemoveItem(CachedFolder& folder, uint32_t index);
  // A new name added to the folder: its place in host order given, its DOS
  // name (OwnDosName) and its other orders found.
  void AddItem(CachedFolder& folder, std::string_view name, bool is_dir, size_t host_position);
  // The DOS name of a new host name (its upper-cased one when free, else
  // the next alias) and its place in DOS order; the folder's names_version moves.
  [[nodiscard]] std::string OwnDosName(CachedFolder& folder, std::string_view name,
                                       size_t& dos_position);
  // A mount: its id where the host tells it, else the device.
  struct MountKey {
    bool is_mount_id = false;
    uint64_t id = 0;
    bool operator==(const MountKey&) const = default;
  };
  [[nodiscard]] bool ReadOnlyMount(int dir_fd, MountKey mount);
  void Evict(const std::string& keep);
  [[nodiscard]] bool Writable(uid_t owner, gid_t group, mode_t mode) const;

  Host& host_;
  DosDates dates_;
  size_t max_bytes_;
  size_t largest_ = 0;  // the bytes of the largest entry read since the start or Clear
  size_t bytes_ = 0;
  uint64_t generation_ = 0;
  Map map_;
  // The entries FindSlot found last, so that a walk asking for the same few
  // folders again and again hashes no path: a map node stays put until
  // erased, and Erase and Clear forget it here. The least recently used
  // one makes room.
  struct Recent {
    std::string key;
    uint64_t tail = 0;  // the key's last 8 bytes: most keys differ there
    Slot* slot = nullptr;
    uint64_t used = 0;
  };
  [[nodiscard]] static uint64_t KeyTail(std::string_view key);
  static constexpr size_t kRecent = 8;
  std::array<Recent, kRecent> recent_;
  uint64_t recent_clock_ = 0;
  // How many entries have a key of each filter index: most paths looked up
  // and not there (each of our own files, asked whether it is a folder we
  // hold) are turned away here without hashing or searching the map.
  static constexpr size_t kKeyFilterBits = 12;
  [[nodiscard]] static size_t KeyFilterIndex(std::string_view key);
  std::array<uint32_t, size_t{1} << kKeyFilterBits> key_filter_{};
  // Sort keys for the indices of a folder being read.
  struct SortKey {
    uint64_t high;  // the first 16 bytes of the name, big-endian, zero-padded
    uint64_t low;
    uint32_t index;
  };
  std::vector<SortKey> sort_keys_;
  void SortIndices(const std::vector<CachedItem>& items, std::string CachedItem::*name,
                   std::vector<uint32_t>& order);
  // The last run of aliases of one stem given to our own new files in one
  // folder: while nothing else has changed the folder's names since, and
  // no number of the stem above the last one was taken when the run began,
  // the search for a free number would give the next one (it follows the
  // path it took before up to the last number, taken now, and finds every
  // number above it free), so a folder taking a thousand long names in a
  // row costs no search per name.
  struct AliasRun {
    const CachedFolder* folder = nullptr;
    uint64_t names_version = 0;  // the folder's, right after the last alias
    std::optional<AliasStem> stem;
    int last = 0;
  };
  AliasRun alias_run_;
  uint64_t names_clock_ = 0;
  std::list<std::string> lru_;  // most recently used first
  uid_t euid_ = static_cast<uid_t>(-1);  // nobody, until the host tells
  std::vector<gid_t> groups_;
  // Whether each mount seen is read-only: asked once per mount, not once
  // per folder read.
  std::vector<std::pair<MountKey, bool>> mounts_;
};


// Compares names with a-z upper-cased: <0, 0 or >0.
[[nodiscard]] int FoldedCompare(std::string_view a, std::string_view b);
// The order of CachedFolder::by_folded: folded names, equal ones by host name.
[[nodiscard]] bool FoldedBefore(std::string_view a, std::string_view b);

// Adds a name to a host folder's path with exactly one slash, in place
// (in a buffer kept for it, or a path being walked).
inline void AppendHostName(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
}

// Joins a host folder and a name with exactly one slash.
[[nodiscard]] std::string JoinHost(const std::string& folder, std::string_view name);

}  // namespace platform
