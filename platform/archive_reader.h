// The description member of an archive on the host: FILE_ID.DIZ, else
// DESC.SDI, read into memory through libarchive, never unpacked to the disk,
// with every piece of work bounded so that no archive can stall a scan.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos/host.h"

namespace platform {

// What became of the look into one file. Only kFound carries bytes; every
// other value is a reason a caller can count. kNoMember and kNotArchive are
// no fault of the file; kOtherArchive is an archive not looked into; the
// rest (IsArchiveFault) are files that a description may have been kept from.
enum class ArchiveStatus {
  kFound,         // the member's bytes are in ArchiveMember::bytes
  kNoMember,      // an archive, but with no FILE_ID.DIZ or DESC.SDI at its root
  kNotArchive,    // none of the formats read (ZIP, 7z, RAR, LHA/LZH, CAB, tar) nor told
  kOtherArchive,  // an ARJ, ARC or ZOO archive: told by its first bytes, not read
  kUnreadable,    // the host would not open or read the file, or it is no regular file
  kEncrypted,     // the member (or the archive's own index) is encrypted
  kDamaged,       // truncated or malformed: the archive or the member does not read whole
  kTooLarge,      // the member is, or expands to, more than the member bound
  kUnsafeName,    // FILE_ID.DIZ or DESC.SDI found only under a path (`../`, `/`,
                  // `DOCS/`), never at the root
  kTooMuchWork,   // a bound of work was reached: bytes read, entries, time
};

// The words for a status, for notices and test output ("encrypted").
[[nodiscard]] std::string_view ArchiveStatusName(ArchiveStatus status);

[[nodiscard]] inline bool IsArchiveFault(ArchiveStatus status) {
  return status != ArchiveStatus::kFound && status != ArchiveStatus::kNoMember &&
         status != ArchiveStatus::kNotArchive && status != ArchiveStatus::kOtherArchive;
}

// The bounds of one look. The defaults are what a scan uses; tests set
// small ones to reach a bound without a large file or a slow machine.
struct ArchiveLimits {
  // The member's bytes: a member declared or found larger gives kTooLarge.
  size_t member_bytes = 64 * 1024;
  // Bytes read from the archive file, seeks over data not counted.
  size_t archive_bytes = 8 * 1024 * 1024;
  // Entries whose names are looked at.
  size_t entries = 16384;
  // Wall-clock time from the open on.
  std::chrono::milliseconds time{2000};
};

struct ArchiveMember {
  std::string bytes;  // the member as stored in the archive, every byte kept
  ArchiveStatus status = ArchiveStatus::kNoMember;
};

// Reads the description member of the archive at host_path. Member names
// are matched without regard to case; FILE_ID.DIZ wins over DESC.SDI
// wherever each lies in the archive. The archive is read through `host`
// (its opens, stats and reads), nothing is written anywhere, and no more
// than limits.member_bytes (plus one byte, to tell a member over the bound)
// of the member is held.
[[nodiscard]] ArchiveMember ReadArchiveDescription(const std::string& host_path,
                                                   const ArchiveLimits& limits = {},
                                                   Host& host = Host::Real());

// glibc's mktime, which libarchive calls for the date of every member it
// reads, looks at the time zone file again (a stat of /etc/localtime) on
// every call when TZ is not set; with TZ naming that file, the zone is read
// once. So, for a process that looks into many archives: sets
// TZ=:/etc/localtime when TZ is not set and the file is there. It is the
// zone the process had, so every local date stays the same.
void ReadTimeZoneOnce();

}  // namespace platform
