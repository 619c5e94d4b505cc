#include "platform/dos/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/ascii.h"
#include "platform/dos/dos_types.h"
#include "platform/dos/dos_names.h"

namespace platform {

namespace {

// A folder whose mtime is this close to the moment we read it may change
// again within the same timestamp tick (file systems stamp with a coarse
// clock: a few milliseconds, or whole seconds where mtimes carry no
// nanoseconds), so it is read again on every revalidation until it settles.
constexpr int64_t kRacyNanos = 50'000'000;
constexpr int64_t kRacyNanosCoarse = 2'000'000'000;

// The room for reading a folder that is kept between reads (in items):
// enough for the folders of a CD, not a large one's worth forever.
constexpr size_t kKeptReadingRoom = 1024;

int64_t NowNanos() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool IsRacy(int64_t mtime_sec, int64_t mtime_nsec) {
  int64_t mtime = mtime_sec * 1'000'000'000 + mtime_nsec;
  int64_t window = mtime_nsec == 0 ? kRacyNanosCoarse : kRacyNanos;
  return NowNanos() - mtime < window;
}

// The order of std::string (bytes compared unsigned), eight bytes at a
// time and without a call: a lookup compares a dozen names.
uint64_t BigEndian(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

bool Before(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = BigEndian(a.data() + i), y = BigEndian(b.data() + i);
    if (x != y) return x < y;
  }
  for (; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The first 16 bytes of a name as two big-endian numbers, zero-padded,
// read a word at a time where the name is long enough.
void SortKeyOf(std::string_view text, uint64_t& high, uint64_t& low) {
  const size_t size = text.size();
  const char* data = text.data();
  if (size >= 16) {
    high = BigEndian(data);
    low = BigEndian(data + 8);
  } else if (size >= 8) {
    high = BigEndian(data);
    // The word ending at the name's end, its bytes before the eighth shifted out.
    low = size == 8 ? 0 : BigEndian(data + size - 8) << (8 * (16 - size));
  } else {
    high = 0;
    for (size_t i = 0; i < size; ++i) {
      high |= uint64_t{static_cast<unsigned char>(data[i])} << (8 * (7 - i));
    }
    low = 0;
  }
}

}  // namespace

// Compares with a-z upper-cased, as DOS sees names.
int FoldedCompare(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The order of by_folded: folded names, equal ones by host name.
bool FoldedBefore(std::string_view a, std::string_view b) {
  const int folded = FoldedCompare(a, b);
  return folded != 0 ? folded < 0 : a < b;
}

namespace {

// True when dos is host upper-cased (a-z only, as DOS does): no alias.
bool IsUpperOf(std::string_view dos, std::string_view host) {
  if (dos.size() != host.size()) return false;
  for (size_t i = 0; i < dos.size(); ++i) {
    if (dos[i] != AsciiUpper(host[i])) return false;
  }
  return true;
}

// The folder of a path whose last slash is at slash.
std::string_view ParentOf(const std::string& path, size_t slash) {
  return slash == 0 ? std::string_view("/") : std::string_view(path).substr(0, slash);
}

size_t StringHeap(const std::string& s) {
  // Short strings live inside the object.
  return s.capacity() > 15 ? s.capacity() + 1 : 0;
}

// An item takes what a stat of its file found (the hidden bit stays its
// name's).
void TakeStat(const HostStat& hs, CachedItem& item) {
  item.attribute = static_cast<uint8_t>(hs.attribute | (item.hidden ? kHidden : 0));
  item.date = hs.date;
  item.time = hs.time;
  item.size = hs.size;
  item.have_stat = true;
}

}  // namespace

std::string JoinHost(const std::string& folder, std::string_view name) {
  std::string out = folder;
  AppendHostName(out, name);
  return out;
}

size_t CachedFolder::PlaceIn(const std::vector<uint32_t>& order, std::string CachedItem::*name,
                             std::string_view key) const {
  auto it = std::lower_bound(order.begin(), order.end(), key,
                             [this, name](uint32_t index, std::string_view wanted) {
                               return Before(items[index].*name, wanted);
                             });
  if (it != order.end() && items[*it].*name == key) return static_cast<size_t>(it - order.begin());
  return kNowhere;
}

CachedItem* CachedFolder::FindIn(const std::vector<uint32_t>& order,
                                  std::string CachedItem::*name, std::string_view key) {
  const size_t place = PlaceIn(order, name, key);
  return place == kNowhere ? nullptr : &items[order[place]];
}

CachedItem* CachedFolder::FindDos(std::string_view dos_name) {
  return FindIn(by_dos, &CachedItem::dos, dos_name);
}

CachedItem* CachedFolder::FindHost(std::string_view host_name) {
  return FindIn(by_host, &CachedItem::host, host_name);
}

bool CachedFolder::TakeReadStat(CachedItem& item) const {
  if (!item.have_stat || !item.stat_from_read || !just_read) return false;
  item.stat_from_read = false;
  return true;
}

CachedItem* CachedFolder::FindHostAnyCase(std::string_view host_name) {
  // Without aliases every DOS name is its host name upper-cased, so the
  // DOS index answers (a folder of thousands of output listings is asked
  // this for every new one).
  if (aliased == 0) return FindDos(DosUpper(host_name));
  // With no a-z in any host name, only the name upper-cased is one.
  if (LowerHosts() == 0) return FindHost(DosUpper(host_name));
  auto it = std::lower_bound(by_folded.begin(), by_folded.end(), host_name,
                             [this](uint32_t index, std::string_view key) {
                               return FoldedCompare(items[index].host, key) < 0;
                             });
  if (it != by_folded.end() && FoldedCompare(items[*it].host, host_name) == 0) {
    return &items[*it];
  }
  return nullptr;
}

namespace {

bool HasLower(std::string_view name) {
  return std::any_of(name.begin(), name.end(), IsAsciiLower);
}

}  // namespace

int32_t CachedFolder::LowerHosts() {
  if (lower_hosts < 0) {
    lower_hosts = static_cast<int32_t>(std::count_if(
        items.begin(), items.end(), [](const CachedItem& item) { return HasLower(item.host); }));
  }
  return lower_hosts;
}

int32_t CachedFolder::TildeNames() {
  if (tilde_names < 0) {
    tilde_names = static_cast<int32_t>(std::count_if(
        items.begin(), items.end(),
        [](const CachedItem& item) { return item.dos.find('~') != std::string::npos; }));
  }
  return tilde_names;
}

void CachedFolder::SortFolded() {
  if (LowerHosts() == 0) {
    // Folding changes no host name: the folded order is the host order.
    by_folded = by_host;
    return;
  }
  by_folded.resize(items.size());
  for (uint32_t i = 0; i < by_folded.size(); ++i) by_folded[i] = i;
  std::sort(by_folded.begin(), by_folded.end(), [this](uint32_t a, uint32_t b) {
    return FoldedBefore(items[a].host, items[b].host);
  });
}

DirectoryCache::DirectoryCache(size_t max_bytes, Host& host)
    : host_(host), max_bytes_(max_bytes) {
  // Groups that cannot be told leave the effective one: a file writable by
  // another group of ours then shows read-only, which is safe.
  static_cast<void>(host_.Credentials(euid_, groups_));
}

bool DirectoryCache::Writable(uid_t owner, gid_t group, mode_t mode) const {
  if (euid_ == 0) return true;
  if (owner == euid_) return (mode & S_IWUSR) != 0;
  if (std::find(groups_.begin(), groups_.end(), group) != groups_.end()) {
    return (mode & S_IWGRP) != 0;
  }
  return (mode & S_IWOTH) != 0;
}

bool DirectoryCache::StatHostAt(int dir_fd, const char* name, bool read_only_fs, HostStat& out,
                                int& errno_out) {
  struct stat st {};
  if (host_.FstatAt(dir_fd, name, st, 0) != 0) {
    errno_out = errno;
    return false;
  }
  Describe(st, read_only_fs, out);
  return true;
}

void DirectoryCache::Describe(const struct stat& st, bool read_only_fs, HostStat& out) {
  out.is_dir = S_ISDIR(st.st_mode);
  out.attribute = out.is_dir ? kDirectory : kArchive;
  if (!out.is_dir && (read_only_fs || !Writable(st.st_uid, st.st_gid, st.st_mode))) {
    out.attribute |= kReadOnly;
  }
  // DOS sizes are 32-bit signed: a file of 2 GiB or more shows as the
  // largest size that stays positive.
  if (out.is_dir) {
    out.size = 0;
  } else if (st.st_size > INT32_MAX) {
    out.size = INT32_MAX;
  } else {
    out.size = static_cast<int32_t>(st.st_size);
  }
  dates_.Convert(st.st_mtim.tv_sec, out.date, out.time);
}

bool DirectoryCache::Load(const std::string& host_folder, CachedFolder& folder, int& errno_out) {
  ++generation_;
  // The folder is read with getdents64 on a descriptor of our own: opendir
  // would stat it a second time, once per folder of a CD.
  const UniqueFd owned(
      host_, host_.OpenAt(AT_FDCWD, host_folder.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0));
  if (!owned.IsOpen()) {
    errno_out = errno;
    return false;
  }
  // The folder's own facts, and the mount it is on (which decides
  // read-only, not the device: a bind mount may be read-only over a
  // writable file system).
  struct statx sx {};
  if (host_.Statx(owned.Get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, sx) != 0) {
    errno_out = errno;
    return false;
  }
  const dev_t device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  const MountKey mount = (sx.stx_mask & STATX_MNT_ID) ? MountKey{true, sx.stx_mnt_id}
                                                      : MountKey{false, uint64_t{device}};
  const bool read_only_fs = ReadOnlyMount(owned.Get(), mount);

  std::vector<CachedItem> items;
  bool all_plain = true;  // every name is a valid DOS name as it stands
  if (!ReadItems(owned.Get(), read_only_fs, items, all_plain, errno_out)) return false;
  NameItems(items, all_plain, folder);
  folder.mtime_sec = sx.stx_mtime.tv_sec;
  folder.mtime_nsec = sx.stx_mtime.tv_nsec;
  folder.inode = static_cast<ino_t>(sx.stx_ino);
  folder.device = device;
  folder.read_only_fs = read_only_fs;
  folder.stale = false;
  folder.just_read = true;
  folder.racy = IsRacy(folder.mtime_sec, folder.mtime_nsec);
  folder.bytes = EntryBytes(host_folder, folder);
  return true;
}

namespace {

bool IsDots(const char* text) {
  return text[0] == '.' && (text[1] == '\0' || (text[1] == '.' && text[2] == '\0'));
}

}  // namespace

bool DirectoryCache::ReadItems(int fd, bool read_only_fs, std::vector<CachedItem>& items,
                               bool& all_plain, int& errno_out) {
  // The items are made as the names come, in room for the names of each
  // buffer read, and the room is cut to their number at the end (when a
  // name was left out, or the room grew ahead): the room a folder holds is
  // what it counts. Past the first buffer the room at least doubles, so
  // that a folder of 100,000 names is not moved a hundred times as it is read.
  // The items stay in the order read; only the indices are sorted.
  alignas(8) char buffer[32768];
  while (true) {
    const ssize_t got = host_.GetDents(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      errno_out = errno;
      return false;
    }
    if (got == 0) break;
    size_t names = 0;
    for (ssize_t at = 0; at < got;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += d->d_reclen;
      if (!IsDots(d->d_name)) ++names;
    }
    if (items.capacity() < items.size() + names) {
      items.reserve(std::max(items.size() + names, 2 * items.capacity()));
    }
    for (ssize_t at = 0; at < got;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += d->d_reclen;
      if (!IsDots(d->d_name)) AddItem(fd, *d, read_only_fs, items, all_plain);
    }
  }
  if (items.capacity() != items.size()) items.shrink_to_fit();
  return true;
}

void DirectoryCache::AddItem(int fd, const struct dirent64& d, bool read_only_fs,
                             std::vector<CachedItem>& items, bool& all_plain) {
  const char* const text = d.d_name;
  bool is_dir = false;
  bool is_link = d.d_type == DT_LNK;
  // Filled only for entries the folder read gives no type for.
  struct stat target;
  const struct stat* stat_now = nullptr;
  switch (d.d_type) {
    case DT_DIR:
      is_dir = true;
      break;
    case DT_REG:
      break;
    case DT_LNK:
    case DT_UNKNOWN: {
      target = {};
      // An entry without a type is asked what it is itself first (one
      // stat, as for the type alone): a link is told apart from what
      // it points at, as the boundary of a drive needs.
      if (!is_link) {
        if (host_.FstatAt(fd, text, target, AT_SYMLINK_NOFOLLOW) != 0) return;
        is_link = S_ISLNK(target.st_mode);
      }
      // Links are followed; what they point at decides. One that
      // cannot be followed is left out, and only it.
      if (is_link && host_.FstatAt(fd, text, target, 0) != 0) return;
      if (S_ISDIR(target.st_mode)) {
        is_dir = true;
      } else if (!S_ISREG(target.st_mode)) {
        return;
      }
      // Kept, so that a search for sizes and dates need not ask again:
      // on a read-only medium for good, elsewhere for the first look
      // (see TakeReadStat).
      stat_now = &target;
      break;
    }
    default:
      // Devices, pipes and sockets are no DOS files (opening a pipe
      // would hang the program).
      return;
  }
  // Its length and whether it is a DOS name as it stands, in one pass
  // while every name so far has been.
  size_t size = 0;
  if (all_plain) {
    if (!IsValidDosNameAt(text, size)) all_plain = false;
  } else {
    size = std::strlen(text);
  }
  CachedItem& item = items.emplace_back();
  item.host.assign(text, size);
  item.is_dir = is_dir;
  item.is_link = is_link;
  item.hidden = text[0] == '.';
  if (stat_now != nullptr) {
    HostStat hs;
    Describe(*stat_now, read_only_fs, hs);
    TakeStat(hs, item);
    item.stat_from_read = true;
  }
}

void DirectoryCache::NameItems(std::vector<CachedItem>& items, bool all_plain,
                               CachedFolder& folder) {
  uint32_t aliased = 0;
  bool dos_is_host = true;  // every DOS name is its host name as it stands
  const bool plain_before =
      std::all_of(folder.items.begin(), folder.items.end(),
                  [](const CachedItem& item) { return item.dos == item.host; });
  if (all_plain && plain_before) {
    // The usual CD: every name is its own DOS name, and none had another
    // one before that it would have to keep.
    // (Such names are short: they stay inside their strings.)
    for (CachedItem& item : items) item.dos = item.host;
  } else {
    std::vector<std::string> hosts, previous_hosts, previous_dos;
    hosts.reserve(items.size());
    for (const CachedItem& item : items) hosts.push_back(item.host);
    previous_hosts.reserve(folder.items.size());
    previous_dos.reserve(folder.items.size());
    for (CachedItem& item : folder.items) {
      previous_hosts.push_back(std::move(item.host));
      previous_dos.push_back(std::move(item.dos));
    }
    std::vector<std::string> dos_names = AssignDosNames(hosts, previous_hosts, previous_dos);
    for (size_t i = 0; i < items.size(); ++i) {
      if (!IsUpperOf(dos_names[i], hosts[i])) ++aliased;
      if (dos_is_host && dos_names[i] != hosts[i]) dos_is_host = false;
      items[i].dos = std::move(dos_names[i]);
    }
  }
  folder.items = std::move(items);
  folder.names_version = ++names_clock_;
  folder.tilde_names = -1;
  folder.lower_hosts = -1;
  folder.aliased = aliased;
  folder.by_dos.resize(folder.items.size());
  for (uint32_t i = 0; i < folder.by_dos.size(); ++i) folder.by_dos[i] = i;
  folder.by_dos.shrink_to_fit();
  SortIndices(folder.items, &CachedItem::dos, folder.by_dos);
  folder.by_host = folder.by_dos;  // the same order when the names are the same
  if (!dos_is_host) SortIndices(folder.items, &CachedItem::host, folder.by_host);
  folder.by_folded.clear();
  if (aliased > 0) folder.SortFolded();
  folder.by_folded.shrink_to_fit();
}

size_t DirectoryCache::EntryBytes(const std::string& host_folder, const CachedFolder& folder) {
  size_t bytes = sizeof(Slot) + StringHeap(host_folder) + host_folder.size() + 64 +
                 folder.items.capacity() * sizeof(CachedItem) +
                 (folder.by_dos.capacity() + folder.by_host.capacity() +
                  folder.by_folded.capacity()) *
                     sizeof(uint32_t);
  for (const CachedItem& item : folder.items) {
    bytes += StringHeap(item.host) + StringHeap(item.dos);
  }
  return bytes;
}

void DirectoryCache::SortIndices(const std::vector<CachedItem>& items,
                                 std::string CachedItem::*name, std::vector<uint32_t>& order) {
  // The names of one folder are distinct, so the order is the same however
  // it is sorted; comparing their first 16 bytes as two numbers (names
  // hold no NUL, so zero padding sorts a prefix first) leaves the strings
  // alone for all but long names that share those bytes.
  sort_keys_.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const std::string& text = items[order[i]].*name;
    sort_keys_[i] = SortKey{0, 0, order[i]};
    SortKeyOf(text, sort_keys_[i].high, sort_keys_[i].low);
  }
  const auto before = [&items, name](const SortKey& a, const SortKey& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return items[a.index].*name < items[b.index].*name;
  };
  // A CD (ISO 9660 keeps a folder's records in name order) lists its 8.3
  // names in this order already; any other order is told at its first
  // step back.
  if (!std::is_sorted(sort_keys_.begin(), sort_keys_.end(), before)) {
    std::sort(sort_keys_.begin(), sort_keys_.end(), before);
  }
  for (size_t i = 0; i < order.size(); ++i) order[i] = sort_keys_[i].index;
  if (sort_keys_.capacity() > kKeptReadingRoom) sort_keys_ = std::vector<SortKey>();
}

CachedFolder* DirectoryCache::Held(std::string_view host_folder) {
  Slot* slot = FindSlot(host_folder);
  return slot != nullptr && !slot->folder.stale ? &slot->folder : nullptr;
}


CachedFolder* DirectoryCache::Get(const std::string& host_folder, bool revalidate,
                                  int& errno_out) {
  if (Slot* found = FindSlot(host_folder)) {
    Slot& slot = *found;
    if (slot.lru != lru_.begin()) lru_.splice(lru_.begin(), lru_, slot.lru);
    bool reload = slot.folder.stale;
    if (!reload && revalidate && slot.folder.racy) reload = true;
    // Nothing can change or swap a folder on a read-only mount: its entry
    // stands as read, and asking the host again would only walk its path.
    if (!reload && revalidate && !slot.folder.read_only_fs) {
      struct stat st {};
      if (host_.FstatAt(AT_FDCWD, host_folder.c_str(), st, 0) != 0) {
        errno_out = errno;
        ++generation_;
        Erase(map_.find(host_folder));
        return nullptr;
      }
      reload = st.st_mtim.tv_sec != slot.folder.mtime_sec ||
               st.st_mtim.tv_nsec != slot.folder.mtime_nsec || st.st_ino != slot.folder.inode ||
               st.st_dev != slot.folder.device;
    }
    if (!reload) return &slot.folder;
    size_t old_bytes = slot.folder.bytes;
    // A read that fails leaves the entry as it was, to be dropped whole.
    if (!Load(host_folder, slot.folder, errno_out)) {
      Erase(map_.find(host_folder));
      return nullptr;
    }
    bytes_ = bytes_ - old_bytes + slot.folder.bytes;
    largest_ = std::max(largest_, slot.folder.bytes);
    Evict(host_folder);
    return &slot.folder;
  }

  CachedFolder folder;
  if (!Load(host_folder, folder, errno_out)) return nullptr;
  lru_.push_front(host_folder);
  auto [inserted, ok] = map_.emplace(host_folder, Slot{std::move(folder), lru_.begin()});
  if (ok) ++key_filter_[KeyFilterIndex(host_folder)];
  Remember(inserted->first, inserted->second);
  bytes_ += inserted->second.folder.bytes;
  largest_ = std::max(largest_, inserted->second.folder.bytes);
  Evict(host_folder);
  return &inserted->second.folder;
}

CachedFolder* DirectoryCache::Enter(const std::string& host_folder, int& errno_out) {
  const uint64_t before = generation_;
  CachedFolder* folder = Get(host_folder, true, errno_out);
  // Not read now: a file may have changed since the read without its
  // folder changing.
  if (folder != nullptr && generation_ == before) folder->just_read = false;
  return folder;
}

DirectoryCache::Slot* DirectoryCache::FindSlot(std::string_view host_folder) {
  // Paths of one walk differ mostly at their ends: the key itself (out of
  // line when long) is compared only when its length and tail match.
  const uint64_t tail = KeyTail(host_folder);
  for (Recent& recent : recent_) {
    if (recent.slot != nullptr && recent.tail == tail && recent.key.size() == host_folder.size() &&
        recent.key == host_folder) {
      recent.used = ++recent_clock_;
      return recent.slot;
    }
  }
  if (key_filter_[KeyFilterIndex(host_folder)] == 0) return nullptr;
  auto it = map_.find(host_folder);
  if (it == map_.end()) return nullptr;
  Remember(it->first, it->second);
  return &it->second;
}

uint64_t DirectoryCache::KeyTail(std::string_view key) {
  if (key.size() >= 8) return BigEndian(key.data() + key.size() - 8);
  uint64_t tail = 0;
  for (char c : key) tail = (tail << 8) | static_cast<unsigned char>(c);
  return tail;
}

size_t DirectoryCache::KeyFilterIndex(std::string_view key) {
  // Paths differ mostly in their last bytes and their length.
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15u;
  uint64_t h = (key.size() + 1) * kMix;
  if (key.size() >= 16) {
    h = (h ^ BigEndian(key.data() + key.size() - 8)) * kMix;
    h = (h ^ BigEndian(key.data() + key.size() - 16)) * kMix;
  } else {
    for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * kMix;
  }
  return static_cast<size_t>(h >> (64 - kKeyFilterBits));
}

void DirectoryCache::Remember(const std::string& key, Slot& slot) {
  // The key is not there yet: FindSlot looked for it first.
  Recent* oldest = &recent_[0];
  for (Recent& recent : recent_) {
    if (recent.slot == nullptr) {
      oldest = &recent;
      break;
    }
    if (recent.used < oldest->used) oldest = &recent;
  }
  oldest->key.assign(key);
  oldest->tail = KeyTail(key);
  oldest->slot = &slot;
  oldest->used = ++recent_clock_;
}

void DirectoryCache::Erase(Map::iterator it) {
  bytes_ -= it->second.folder.bytes;
  lru_.erase(it->second.lru);
  --key_filter_[KeyFilterIndex(it->first)];
  for (Recent& recent : recent_) {
    if (recent.slot == &it->second) recent.slot = nullptr;
  }
  map_.erase(it);
}

void DirectoryCache::Evict(const std::string& keep) {
  // A folder larger than the bound would be dropped whenever another one is
  // read, and read again at the next look into it: in a folder of 100,000
  // files, the walk to it and the folder itself for every few files of its
  // listing. The bound holds the largest folder read and half the bound
  // besides, so that such a folder stays while in use with room for the
  // others, and memory grows with the largest folder, not beyond.
  const size_t bound = std::max(max_bytes_, largest_ + max_bytes_ / 2);
  while (bytes_ > bound && lru_.size() > 1) {
    const std::string& victim = lru_.back();
    if (victim == keep) break;
    auto it = map_.find(victim);
    if (it != map_.end()) {
      Erase(it);
    } else {
      lru_.pop_back();
    }
    ++generation_;
  }
}

bool DirectoryCache::StatItem(const std::string& host_path, const CachedFolder& folder,
                              CachedItem& item, bool fresh, int& errno_out) {
  return StatItemAt(AT_FDCWD, host_path.c_str(), folder, item, fresh, errno_out);
}

bool DirectoryCache::StatItemAt(int dir_fd, const char* name, const CachedFolder& folder,
                                CachedItem& item, bool fresh, int& errno_out) {
  if (item.have_stat && (!fresh || folder.TakeReadStat(item))) return true;
  HostStat hs;
  if (!StatHostAt(dir_fd, name, folder.read_only_fs, hs, errno_out)) {
    item.have_stat = false;
    return false;
  }
  item.is_dir = hs.is_dir;
  TakeStat(hs, item);
  item.stat_from_read = false;
  return true;
}

void DirectoryCache::NoteOwnWrite(const std::string& host_path) {
  struct stat st {};
  const bool exists = host_.FstatAt(AT_FDCWD, host_path.c_str(), st, 0) == 0 &&
                      (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
  ApplyOwnChange(host_path, exists, exists && S_ISDIR(st.st_mode));
}

void DirectoryCache::NoteOwnFile(const std::string& host_path, bool exists) {
  ApplyOwnChange(host_path, exists, false);
}

void DirectoryCache::ApplyOwnChange(const std::string& host_path, bool exists, bool is_dir) {
  ++generation_;
  if (Slot* own = FindSlot(host_path)) own->folder.stale = true;  // written into as a folder
  const size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return;
  Slot* slot = FindSlot(ParentOf(host_path, slash));
  if (slot == nullptr) return;
  CachedFolder& folder = slot->folder;
  std::string_view name = std::string_view(host_path).substr(slash + 1);

  // Put the one change into the entry instead of reading a folder of
  // thousands of output listings again after every one we write.
  // Where the name is or would go in host order (searched once).
  const auto host_at = std::lower_bound(folder.by_host.begin(), folder.by_host.end(), name,
                                        [&folder](uint32_t i, std::string_view key) {
                                          return Before(folder.items[i].host, key);
                                        });
  CachedItem* item = host_at != folder.by_host.end() && folder.items[*host_at].host == name
                         ? &folder.items[*host_at]
                         : nullptr;
  if (item != nullptr && exists) {
    item->have_stat = false;
    item->is_dir = is_dir;
  } else if (item != nullptr) {
    RemoveItem(folder, static_cast<uint32_t>(item - folder.items.data()));
  } else if (exists) {
    AddItem(folder, name, is_dir, static_cast<size_t>(host_at - folder.by_host.begin()));
  }
  // The folder's new mtime is our own doing, but a change by somebody else
  // in the same timestamp tick would hide behind it: the entry is trusted
  // for lookups and read again when revalidated.
  folder.racy = true;
}

void DirectoryCache::RemoveItem(CachedFolder& folder, uint32_t index) {
  const CachedItem& item = folder.items[index];
  size_t freed = sizeof(CachedItem) + 2 * sizeof(uint32_t) + StringHeap(item.host) +
                 StringHeap(item.dos);
  freed = std::min(freed, folder.bytes);
  folder.bytes -= freed;
  bytes_ -= freed;
  if (!IsUpperOf(item.dos, item.host) && folder.aliased > 0) --folder.aliased;
  if (folder.tilde_names > 0 && item.dos.find('~') != std::string::npos) --folder.tilde_names;
  if (folder.lower_hosts > 0 && HasLower(item.host)) --folder.lower_hosts;
  folder.names_version = ++names_clock_;
  folder.items.erase(folder.items.begin() + index);
  for (std::vector<uint32_t>* order : {&folder.by_dos, &folder.by_host, &folder.by_folded}) {
    order->erase(std::remove(order->begin(), order->end(), index), order->end());
    for (uint32_t& i : *order) {
      if (i > index) --i;
    }
  }
}

std::string DirectoryCache::OwnDosName(CachedFolder& folder, std::string_view name,
                                       size_t& dos_position) {
  const auto dos_at = [&folder](std::string_view dos) {
    return std::lower_bound(folder.by_dos.begin(), folder.by_dos.end(), dos,
                            [&folder](uint32_t i, std::string_view key) {
                              return Before(folder.items[i].dos, key);
                            });
  };
  std::string upper = DosUpper(name);
  if (IsValidDosName(upper)) {
    // Its upper-cased name, when that is free.
    const auto at = dos_at(upper);
    dos_position = static_cast<size_t>(at - folder.by_dos.begin());
    if (at == folder.by_dos.end() || folder.items[*at].dos != upper) {
      if (folder.tilde_names >= 0 && upper.find('~') != std::string::npos) ++folder.tilde_names;
      folder.names_version = ++names_clock_;
      return upper;
    }
  }
  AliasStem stem(name);
  int number = 0;
  bool run = false;  // the alias continues or begins a run
  if (alias_run_.folder == &folder && alias_run_.names_version == folder.names_version &&
      alias_run_.stem->SameStem(stem) && alias_run_.last < kMostAliasNumber / 2) {
    number = alias_run_.last + 1;
    run = true;
  } else {
    number = FreeAliasNumber(stem, [&folder](const std::string& alias) {
      return folder.FindDos(alias) != nullptr;
    });
    // With no '~' in any name, no number of this stem is taken at all.
    run = number == 1 && folder.TildeNames() == 0;
  }
  std::string alias = stem.Alias(number);
  if (folder.tilde_names >= 0) ++folder.tilde_names;  // an alias holds a '~'
  folder.names_version = ++names_clock_;
  if (run) {
    alias_run_.stem = std::move(stem);
    alias_run_.last = number;
    alias_run_.folder = &folder;
    alias_run_.names_version = folder.names_version;
  }
  dos_position = static_cast<size_t>(dos_at(alias) - folder.by_dos.begin());
  return alias;
}

void DirectoryCache::AddItem(CachedFolder& folder, std::string_view name, bool is_dir,
                             size_t host_position) {
  CachedItem added;
  added.host = std::string(name);
  size_t dos_position = 0;
  added.dos = OwnDosName(folder, name, dos_position);
  const bool alias = !IsUpperOf(added.dos, added.host);
  added.is_dir = is_dir;
  added.hidden = !name.empty() && name[0] == '.';
  const uint32_t index = static_cast<uint32_t>(folder.items.size());
  bytes_ -= folder.bytes;
  folder.bytes += sizeof(CachedItem) + 2 * sizeof(uint32_t) + StringHeap(added.host) +
                  StringHeap(added.dos);
  bytes_ += folder.bytes;
  // Counted before the new name joins the items.
  const int32_t lower_before = folder.LowerHosts();
  const bool lower = HasLower(name);
  folder.items.push_back(std::move(added));
  folder.by_dos.insert(folder.by_dos.begin() + static_cast<std::ptrdiff_t>(dos_position), index);
  folder.by_host.insert(folder.by_host.begin() + static_cast<std::ptrdiff_t>(host_position),
                        index);
  if (folder.aliased > 0) {
    const std::string& host = folder.items[index].host;
    if (lower_before == 0 && !lower) {
      // Folding changes no host name: the folded order is the host order.
      folder.by_folded.insert(
          folder.by_folded.begin() + static_cast<std::ptrdiff_t>(host_position), index);
    } else {
      auto folded_at = std::lower_bound(
          folder.by_folded.begin(), folder.by_folded.end(), host,
          [&folder](uint32_t i, const std::string& key) {
            return FoldedBefore(folder.items[i].host, key);
          });
      folder.by_folded.insert(folded_at, index);
    }
  }
  folder.lower_hosts = lower_before + (lower ? 1 : 0);
  if (alias && ++folder.aliased == 1) folder.SortFolded();  // the first alias
}

void DirectoryCache::MarkStale(const std::string& host_path) {
  auto mark = [this](std::string_view key) {
    if (Slot* slot = FindSlot(key)) slot->folder.stale = true;
  };
  ++generation_;
  mark(host_path);
  const size_t slash = host_path.find_last_of('/');
  if (slash != std::string::npos) mark(ParentOf(host_path, slash));
}

bool DirectoryCache::ReadOnlyMount(int dir_fd, MountKey mount) {
  for (const auto& [key, read_only] : mounts_) {
    if (key == mount) return read_only;
  }
  struct statvfs vfs {};
  if (host_.Fstatvfs(dir_fd, vfs) != 0) return false;  // asked again next time
  const bool read_only = (vfs.f_flag & ST_RDONLY) != 0;
  // Decided once per mount: a write refused as write-protected asks again
  // (StillReadOnly), so a mount made writable meanwhile works at once.
  mounts_.emplace_back(mount, read_only);
  return read_only;
}

bool DirectoryCache::StillReadOnly(const std::string& host_folder) {
  const UniqueFd fd(host_, host_.OpenAt(AT_FDCWD, host_folder.c_str(),
                                        O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
  struct statvfs vfs {};
  if (!fd.IsOpen() || host_.Fstatvfs(fd.Get(), vfs) != 0 || (vfs.f_flag & ST_RDONLY) != 0) {
    return true;
  }
  // Writable now: every verdict may be out of date, and what the folder's
  // entry learned as read-only (the read-only bit of its files) too.
  mounts_.clear();
  ++generation_;
  if (Slot* slot = FindSlot(host_folder)) slot->folder.stale = true;
  return false;
}

void DirectoryCache::Clear() {
  mounts_.clear();
  ++generation_;
  for (Recent& recent : recent_) recent.slot = nullptr;
  key_filter_.fill(0);
  map_.clear();
  lru_.clear();
  bytes_ = 0;
  largest_ = 0;
}

}  // namespace platform
