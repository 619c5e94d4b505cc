/*
 * Turns result codes into short texts and host errno values into result codes, with two switches
 * that share no state; the result of the second can be passed to the first for a message.
 */
#include "platform/dos/dos_errors.h"

#include <cerrno>

namespace platform {

std::string DescribeDosResult(int result) {
  switch (result) {
    case kOk: return "no error";
    case kFileNotFound: return "file not found";
    case kPathNotFound: return "path not found";
    case kTooManyOpenFiles: return "too many open files";
    case kAccessDenied: return "access denied";
    case kInvalidHandle: return "invalid handle";
    case kInvalidDrive: return "invalid drive";
    case kNotSameDevice: return "not same device";
    case kNoMoreFiles: return "no more files";
    case kSharingViolation: return "in use";
    case kDiskFull: return "disk full";
    case kFileExists: return "file exists";
    case kWriteProtected: return "write-protected disk";
    case kDriveNotReady: return "drive not ready";
    case kWriteFault: return "write fault";
    case kGeneralFailure: return "general failure";
    default: break;
  }
  // Critical codes with no text above are shown without the kCritical base: 0x101 gives "critical
  // error 1".
  if (IsCritical(result)) return "critical error " + std::to_string(result - kCritical);
  return "DOS error " + std::to_string(result);
}

int DosResultFromErrno(int error_number, bool writing, int fallback) {
  switch (error_number) {
    case EACCES:
    case EPERM:
    case EISDIR:
    // A name already there gives kAccessDenied here, not kFileExists.
    case EEXIST:
    case ETXTBSY:
      return kAccessDenied;
    case EROFS:
      return kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    // A missing file gives kPathNotFound too: ENOENT does not tell which part of the name was
    // missing.
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EIO:
      // The one case where writing changes the result.
      return writing ? kWriteFault : kGeneralFailure;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
      return kDriveNotReady;
    // An error_number of 0 ends here too.
    default:
      return fallback;
  }
}

}  // namespace platform
