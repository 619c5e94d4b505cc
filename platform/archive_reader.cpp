// The description member of an archive, read through libarchive from our own
// read and seek callbacks: they go through the host, count the bytes and
// watch the clock, so every bound holds inside the library's own loops too.
#include "platform/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "platform/ascii.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBlock = 16 * 1024;

// A read at an offset, asked again when a signal cut it short.
ssize_t ReadAtRetrying(Host& host, int fd, char* buffer, size_t size, off_t offset) {
  ssize_t got;
  do {
    got = host.ReadAt(fd, buffer, size, offset);
  } while (got < 0 && errno == EINTR);
  return got;
}

// The archive file as libarchive sees it: reads at our own position (so a
// seek costs no call), a count of the bytes given, the deadline.
struct Source {
  Host& host;
  int fd;
  int64_t size;
  const ArchiveLimits& limits;
  Clock::time_point deadline;
  int64_t position = 0;
  size_t bytes_read = 0;
  bool over_bound = false;  // a bound of work ended the look
  bool read_failed = false;
  std::unique_ptr<char[]> buffer = nullptr;  // of kBlock bytes
  // The block read last. Every format bids on the same first bytes, and a
  // small archive's index and members lie in its first block, so reads in
  // it are given from the buffer without asking the host again.
  int64_t block_at = 0;
  size_t block_size = 0;

  // Checks of the deadline left before the clock is read again.
  unsigned unclocked_checks = 0;
  bool late = false;

  // The clock costs more than most of the steps it guards: a small archive,
  // read whole from its first block, asked it sixteen times. So it is
  // read at the first check, before every read from the host (which costs
  // far more than the clock), and at every 16th check between: in between,
  // the library works only on bytes it already has, a step at a time, so
  // the deadline still holds to a few milliseconds.
  static constexpr unsigned kChecksPerClock = 16;

  bool OutOfTime() {
    if (late) return true;
    if (unclocked_checks > 0) {
      --unclocked_checks;
      return false;
    }
    return PastDeadline();
  }

  // The clock read now.
  bool PastDeadline() {
    unclocked_checks = kChecksPerClock - 1;
    late = Clock::now() > deadline;
    over_bound = over_bound || late;
    return late;
  }
};

la_ssize_t ReadBlock(struct archive* archive, void* data, const void** block) {
  Source& source = *static_cast<Source*>(data);
  const int64_t in_block = source.position - source.block_at;
  const bool from_host = in_block < 0 || in_block >= static_cast<int64_t>(source.block_size);
  if ((from_host ? source.PastDeadline() : source.OutOfTime()) ||
      source.bytes_read >= source.limits.archive_bytes) {
    source.over_bound = true;
    archive_set_error(archive, ERANGE, "bound of work reached");
    return -1;
  }
  if (from_host) {
    if (source.position >= source.size) return 0;
    const ssize_t got =
        ReadAtRetrying(source.host, source.fd, source.buffer.get(), kBlock, source.position);
    if (got < 0) {
      source.read_failed = true;
      archive_set_error(archive, errno, "read failed");
      return -1;
    }
    if (got == 0) return 0;
    source.block_at = source.position;
    source.block_size = static_cast<size_t>(got);
  }
  const size_t offset = static_cast<size_t>(source.position - source.block_at);
  const size_t given =
      std::min(source.block_size - offset, source.limits.archive_bytes - source.bytes_read);
  source.position += static_cast<int64_t>(given);
  source.bytes_read += given;
  *block = source.buffer.get() + offset;
  return static_cast<la_ssize_t>(given);
}

la_int64_t SeekTo(struct archive*, void* data, la_int64_t offset, int whence) {
  Source& source = *static_cast<Source*>(data);
  if (source.OutOfTime()) return ARCHIVE_FATAL;
  int64_t base = 0;
  if (whence == SEEK_CUR) base = source.position;
  if (whence == SEEK_END) base = source.size;
  if (offset < -base || offset > INT64_MAX - base) return ARCHIVE_FATAL;
  source.position = base + offset;
  return source.position;
}

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Which description a member name is: 0 FILE_ID.DIZ, 1 DESC.SDI, -1 neither.
// The name's last part counts; `at_root` says whether there is no other (a
// leading "./", as tar writes the members of ".", is none).
int DescriptionRank(std::string_view name, bool& at_root) {
  if (name.starts_with("./")) name.remove_prefix(2);
  const size_t cut = name.find_last_of("/\\");
  const std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
  at_root = cut == std::string_view::npos;
  if (SameName(last, "FILE_ID.DIZ")) return 0;
  if (SameName(last, "DESC.SDI")) return 1;
  return -1;
}

struct ArchiveCloser {
  void operator()(struct archive* archive) const { archive_read_free(archive); }
};

class Look {
 public:
  explicit Look(Source& source) : source_(source) {}

  ArchiveMember Run() {
    // A file that starts as a ZIP file does (by far the most of them) is
    // bid on by the ZIP readers alone, which win such a file's bidding
    // anyway: the other readers' setting up costs more than their look. Of
    // the two, the one that reads the central directory is set up first and
    // alone: it wins wherever it bids, and the one that reads the local
    // headers in turn (whose setting up zeroes 8 KiB) is needed only where
    // it does not, in a file with no central directory it can find, such
    // as one cut short. That file is then opened again as before.
    const bool zip = StartsAsZip();
    int opened = Open(zip ? Readers::kZipWithIndex : Readers::kAll);
    if (opened != ARCHIVE_OK && zip && archive_ && NoneBid()) opened = Open(Readers::kZip);
    if (!archive_) return Result(ArchiveStatus::kUnreadable);  // no memory for the library
    if (opened != ARCHIVE_OK) return Failed(false);
    struct archive* a = archive_.get();

    bool any_header = false;
    for (size_t entries = 0;; ++entries) {
      if (entries >= source_.limits.entries || source_.OutOfTime()) {
        source_.over_bound = true;
        return Failed(any_header);
      }
      struct archive_entry* entry = nullptr;
      const int read = archive_read_next_header(a, &entry);
      if (read == ARCHIVE_EOF) return Settle(ArchiveStatus::kNoMember);
      if (read < ARCHIVE_WARN) return Failed(any_header);
      any_header = true;
      // A folder, a link or a device of that name is no description.
      const char* path = archive_entry_pathname(entry);
      if (path == nullptr || archive_entry_filetype(entry) != AE_IFREG) {
        if (!PassOver()) return Failed(true);
        continue;
      }
      bool at_root = false;
      const int rank = DescriptionRank(path, at_root);
      if (rank < 0 || !at_root || found_[rank]) {  // the first of a name counts
        unsafe_seen_ = unsafe_seen_ || (rank >= 0 && !at_root);
        if (!PassOver()) return Failed(true);
        continue;
      }
      found_[rank] = ReadMember(entry);
      const ArchiveStatus status = found_[rank]->status;
      if (rank == 0 && status == ArchiveStatus::kFound) return std::move(*found_[0]);
      // A member that broke the stream ends the look; an encrypted or
      // oversized one is passed over and the look goes on.
      if (status != ArchiveStatus::kFound && status != ArchiveStatus::kEncrypted &&
          status != ArchiveStatus::kTooLarge) {
        return Settle(status);
      }
    }
  }

 private:
  // The readers an archive is opened with: the formats of the archives
  // found on BBS CDs that the library reads; no filters, and never the raw
  // format, so a plain file is no archive.
  enum class Readers { kZipWithIndex, kZip, kAll };

  // Opens the file anew, from its start, with those readers: ARCHIVE_OK,
  // or what the library's open gave.
  int Open(Readers readers) {
    archive_.reset(archive_read_new());
    struct archive* a = archive_.get();
    if (a == nullptr) return ARCHIVE_FATAL;
    if (readers == Readers::kZipWithIndex) {
      archive_read_support_format_zip_seekable(a);
    } else {
      archive_read_support_format_zip(a);
    }
    if (readers == Readers::kAll) {
      archive_read_support_format_7zip(a);
      archive_read_support_format_rar(a);
      archive_read_support_format_rar5(a);
      archive_read_support_format_lha(a);
      archive_read_support_format_cab(a);
      archive_read_support_format_tar(a);
    }
    source_.position = 0;
    archive_read_set_callback_data(a, &source_);
    archive_read_set_read_callback(a, ReadBlock);
    archive_read_set_seek_callback(a, SeekTo);
    return archive_read_open1(a);
  }

  // Whether an open failed only because no reader bid for the file: not
  // for a bound of work or a failed read.
  bool NoneBid() {
    return archive_format(archive_.get()) == 0 && !source_.over_bound && !source_.read_failed;
  }

  ArchiveMember Result(ArchiveStatus status) {
    ArchiveMember member;
    member.status = status;
    return member;
  }

  // Goes past the data of an entry not taken. The library skips it by
  // itself, except in a 7z archive: there (up to libarchive 3.7.4) a member
  // skipped whose size is a multiple of 64 KiB leaves the next member
  // unreadable ("Truncated 7-Zip file body"), so its data is read and
  // dropped instead; in a solid 7z a skip unpacks it all the same. False
  // when the data does not read or a bound of work is reached.
  bool PassOver() {
    if (archive_format(archive_.get()) != ARCHIVE_FORMAT_7ZIP) return true;
    for (;;) {
      if (source_.OutOfTime()) return false;
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      const int read = archive_read_data_block(archive_.get(), &block, &size, &offset);
      if (read == ARCHIVE_EOF) return true;
      if (read < ARCHIVE_WARN) return false;
    }
  }

  ArchiveMember ReadMember(struct archive_entry* entry) {
    ArchiveMember member;
    if (archive_entry_is_data_encrypted(entry)) return Result(ArchiveStatus::kEncrypted);
    const size_t bound = source_.limits.member_bytes;
    if (archive_entry_size_is_set(entry) &&
        archive_entry_size(entry) > static_cast<la_int64_t>(bound)) {
      return Result(ArchiveStatus::kTooLarge);
    }
    // Read in pieces into a text that grows with them: a description is a
    // few hundred bytes, and room for the whole bound each time would cost
    // more than the read. One byte past the bound tells a member that lied
    // about its size.
    char piece[4096];
    while (member.bytes.size() <= bound) {
      if (source_.OutOfTime()) return Result(ArchiveStatus::kTooMuchWork);
      const size_t want = std::min(sizeof piece, bound + 1 - member.bytes.size());
      const la_ssize_t got = archive_read_data(archive_.get(), piece, want);
      if (got == 0) break;
      if (got < 0) return Result(Classify(true));
      member.bytes.append(piece, static_cast<size_t>(got));
    }
    if (member.bytes.size() > bound) return Result(ArchiveStatus::kTooLarge);
    member.status = ArchiveStatus::kFound;
    return member;
  }

  // Why the library gave up: our own bounds and reads first; a file whose
  // first header never came, and that the library took for no format, is
  // no archive we read; then what the format knows of encryption (asked only
  // of a format the library chose: without one the question crashes it).
  ArchiveStatus Classify(bool any_header) {
    if (source_.over_bound) return ArchiveStatus::kTooMuchWork;
    if (source_.read_failed) return ArchiveStatus::kUnreadable;
    if (archive_format(archive_.get()) == 0) {
      if (any_header) return ArchiveStatus::kDamaged;
      return OfAKindNotRead() ? ArchiveStatus::kOtherArchive : ArchiveStatus::kNotArchive;
    }
    if (archive_read_has_encrypted_entries(archive_.get()) > 0) return ArchiveStatus::kEncrypted;
    return ArchiveStatus::kDamaged;
  }

  // Whether the file starts with a ZIP file's local header (its first
  // block is in the source's buffer).
  bool StartsAsZip() const {
    return source_.block_at == 0 && source_.block_size >= 4 &&
           std::memcmp(source_.buffer.get(), "PK\x03\x04", 4) == 0;
  }

  // Whether the file starts as an archive of the kinds BBS CDs hold that the
  // library cannot read: ARJ (60 EA and a header size of at most 2600), ARC
  // (1A, a method 1 to 11, a name of up to 12 characters ended by a NUL),
  // ZOO ("ZOO " and its tag at 20). The head is the buffer's while the
  // first block is still in it, as it is after a bidding that found nothing.
  bool OfAKindNotRead() {
    unsigned char head[24] = {};
    ssize_t got = 0;
    if (source_.block_at == 0) {
      got = static_cast<ssize_t>(std::min(source_.block_size, sizeof head));
      std::memcpy(head, source_.buffer.get(), static_cast<size_t>(got));
    } else {
      got = ReadAtRetrying(source_.host, source_.fd, reinterpret_cast<char*>(head), sizeof head, 0);
    }
    if (got < 4) return false;
    if (head[0] == 0x60 && head[1] == 0xEA) return (head[2] | head[3] << 8) <= 2600;
    if (head[0] == 0x1A && head[1] >= 1 && head[1] <= 11 && got >= 15) {
      const unsigned char* name = head + 2;
      const unsigned char* end = std::find(name, name + 13, 0);
      return end != name && end != name + 13 &&
             std::all_of(name, end, [](unsigned char c) { return c > 0x20 && c < 0x7F; });
    }
    static constexpr unsigned char kZooTag[] = {0xDC, 0xA7, 0xC4, 0xFD};
    return got == sizeof head && std::equal(head, head + 4, "ZOO ") &&
           std::equal(kZooTag, kZooTag + 4, head + 20);
  }

  ArchiveMember Failed(bool any_header) { return Settle(Classify(any_header)); }

  // The end of a look: a DESC.SDI read whole stands in for a FILE_ID.DIZ
  // that was not there (or not readable); else the first reason found.
  ArchiveMember Settle(ArchiveStatus ending) {
    if (found_[1] && found_[1]->status == ArchiveStatus::kFound) return std::move(*found_[1]);
    for (auto& member : found_) {
      if (member) return std::move(*member);
    }
    const bool unsafe = ending == ArchiveStatus::kNoMember && unsafe_seen_;
    return Result(unsafe ? ArchiveStatus::kUnsafeName : ending);
  }

  Source& source_;
  std::unique_ptr<struct archive, ArchiveCloser> archive_;
  std::optional<ArchiveMember> found_[2];
  bool unsafe_seen_ = false;
};

}  // namespace

std::string_view ArchiveStatusName(ArchiveStatus status) {
  switch (status) {
    case ArchiveStatus::kFound:
      return "found";
    case ArchiveStatus::kNoMember:
      return "no description inside";
    case ArchiveStatus::kNotArchive:
      return "not an archive";
    case ArchiveStatus::kOtherArchive:
      return "an ARJ, ARC or ZOO archive, not read";
    case ArchiveStatus::kUnreadable:
      return "unreadable";
    case ArchiveStatus::kEncrypted:
      return "encrypted";
    case ArchiveStatus::kDamaged:
      return "damaged";
    case ArchiveStatus::kTooLarge:
      return "description too large";
    case ArchiveStatus::kUnsafeName:
      return "unsafe member name";
    case ArchiveStatus::kTooMuchWork:
      return "too much work";
  }
  return "";
}

ArchiveMember ReadArchiveDescription(const std::string& host_path, const ArchiveLimits& limits,
                                     Host& host) {
  const Clock::time_point deadline = Clock::now() + limits.time;
  ArchiveMember unreadable;
  unreadable.status = ArchiveStatus::kUnreadable;
  // Non-blocking, so that a FIFO in a CD's tree cannot hold the open; it is
  // no regular file and goes no further.
  UniqueFd fd(host, host.OpenAt(AT_FDCWD, host_path.c_str(),
                                O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0));
  if (!fd.IsOpen()) return unreadable;
  // The first block is read before the file's status is asked: every
  // format bids on it, and a file shorter than a block (a small archive) is
  // then read whole, its size being what came. Only a read that fills the
  // block (a larger file, or a device with no end) or that gives nothing (an
  // empty file, or a device such as /dev/null) leaves it to the status to
  // say how large the file is and whether it is a regular file at all. A
  // folder or a pipe fails the read.
  auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
  const ssize_t got = ReadAtRetrying(host, fd.Get(), buffer.get(), kBlock, 0);
  if (got < 0) return unreadable;
  int64_t size = got;
  if (got == 0 || static_cast<size_t>(got) == kBlock) {
    struct stat st {};
    if (host.Fstat(fd.Get(), st) != 0 || !S_ISREG(st.st_mode)) return unreadable;
    size = st.st_size;
  }
  Source source{host, fd.Get(), size, limits, deadline};
  source.buffer = std::move(buffer);
  source.block_size = static_cast<size_t>(got);
  return Look(source).Run();
}

void ReadTimeZoneOnce() {
  constexpr const char* kZoneFile = "/etc/localtime";
  if (std::getenv("TZ") == nullptr && access(kZoneFile, R_OK) == 0) {
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
  }
}

}  // namespace platform
