// Results of DOS kernel calls: 0, a DOS error number, or kCritical plus a
// critical-error number (what INT 24h would have been told).
#pragma once

#include <string>

namespace platform {

inline constexpr int kOk = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kInvalidDrive = 15;
// A name of a drive kept within its folder that a link leads out of it.
inline constexpr int kNotSameDevice = 17;
inline constexpr int kNoMoreFiles = 18;
// Another open file holds the lock on it (another run writing the file).
inline constexpr int kSharingViolation = 32;
inline constexpr int kDiskFull = 39;
// A file made only if new (create new file, 5Bh) whose name is taken.
inline constexpr int kFileExists = 80;

inline constexpr int kCritical = 0x100;
inline constexpr int kWriteProtected = kCritical + 0;
inline constexpr int kDriveNotReady = kCritical + 2;
inline constexpr int kWriteFault = kCritical + 10;
inline constexpr int kGeneralFailure = kCritical + 12;

[[nodiscard]] inline bool IsCritical(int result) { return result >= kCritical; }

// A short reason for a message box: "disk full", "drive not ready", ...
[[nodiscard]] std::string DescribeDosResult(int result);

// The DOS result of a failed host call: EACCES/EPERM access denied, EROFS
// write-protected, ENOSPC/EDQUOT/EFBIG disk full, EMFILE/ENFILE too many open
// files, ENOENT/ENOTDIR path not found, EIO write fault (writing) or general
// failure; anything else gives fallback.
[[nodiscard]] int DosResultFromErrno(int error_number, bool writing, int fallback);

}  // namespace platform
