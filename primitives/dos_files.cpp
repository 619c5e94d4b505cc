// File, directory and drive primitives over the DOS kernel. Each guarded
// call runs inside a DosGuard: LastError cleared at the start, a critical
// error turned into its LastError code and the call's failure exit, never a
// prompt.
#include "primitives/dos_files.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_errors.h"

namespace tarvik {

namespace {

using platform::kMaskAnything;
using platform::kMaskFiles;
using platform::kMaskSubdirs;
constexpr size_t kNameWidth = 12;

// The library's own uses of DOS error numbers.
constexpr int kRefusedName = 19;     // LastError 64
constexpr int kNoDriveLetter = 26;   // LastError 82
constexpr int kDirectoryFull = 22;   // LastError 67
constexpr int kReadOnlyFile = 32;    // LastError 87

// LastError of a DOS error number (numbers above 33 count as 33).
int16_t CodeOfDosError(int number) {
  static constexpr int16_t kTable[34] = {
      0,   127, 53, 76, 78, 75, 52, 127, 127, 127, 127, 127, 127, 127, 127, 77, 75,
      74,  53,  64, 58, 61, 67, 62, 80,  81,  82,  83,  84,  73,  85,  86,  87, 127};
  if (number < 0) number = 33;
  if (number > 33) number = 33;
  return kTable[number];
}

// LastError of a critical-error number (numbers above 13 count as 13).
int16_t CodeOfCriticalError(int number) {
  static constexpr int16_t kTable[14] = {70, 68, 71, 57, 57, 57, 57, 72, 57, 27, 25, 57, 57, 127};
  if (number < 0 || number > 13) number = 13;
  return kTable[number];
}

// The guarded frame. DOS here never prompts: the kernel answers a critical
// error as a result of its own, which Call turns into LastError and the
// failure exit, as the library's critical-error handler would.
class DosGuard {
 public:
  explicit DosGuard(Machine& m) : m_(m) {
    m_.last_error = 0;
    m_.last_dos_result = platform::kOk;
  }

  // Passes a kernel result on. A critical error sets LastError from the
  // critical-error table and marks the call as failed for good.
  int Call(int result) {
    if (platform::IsCritical(result)) {
      m_.last_error = CodeOfCriticalError(result - platform::kCritical);
      m_.last_dos_result = result;
      critical_ = true;
    }
    return result;
  }
  bool Critical() const { return critical_; }
  // A DOS error (not a critical one) becomes LastError through its table.
  void Fail(int dos_error) {
    if (critical_) return;
    m_.last_error = CodeOfDosError(dos_error);
    m_.last_dos_result = dos_error;
  }

 private:
  Machine& m_;
  bool critical_ = false;
};

// The 65-byte name buffer: DOS sees the name up to a NUL. An empty name or
// one over 64 characters is refused before DOS is called.
const std::string* AcceptName(Machine& m, const std::string& name, std::string& buffer) {
  if (name.empty() || name.size() > 64) {
    m.last_error = CodeOfDosError(kRefusedName);
    return nullptr;
  }
  size_t nul = name.find('\0');
  if (nul == std::string::npos) return &name;
  buffer = name.substr(0, nul);
  return &buffer;
}

std::string Padded(const std::string& name) {
  std::string out = name.substr(0, kNameWidth);
  out.resize(kNameWidth, ' ');
  return out;
}

// The drive number of a drive argument: its first character, A = 0; -1
// for a character that is no drive letter.
int DriveIndex(const std::string& drive) {
  const char c = platform::AsciiUpper(drive[0]);
  if (c < 'A' || c > 'Z') return -1;
  return c - 'A';
}

}  // namespace

int16_t FileExists(Machine& m, const std::string& name) {
  DosGuard guard(m);
  std::string buffer;
  const std::string* accepted = AcceptName(m, name, buffer);
  if (accepted == nullptr) return 0;
  platform::DosSearch search;
  platform::FindEntry entry;
  int result = guard.Call(m.dos.FindFirstNames(*accepted, kMaskFiles, search, entry));
  if (result == platform::kOk) return -1;
  if (result != platform::kFileNotFound) guard.Fail(result);
  return 0;
}

int32_t FileSize(Machine& m, const std::string& name) {
  DosGuard guard(m);
  std::string buffer;
  const std::string* accepted = AcceptName(m, name, buffer);
  if (accepted == nullptr) return -1;
  platform::DosSearch search;
  platform::FindEntry entry;
  int result = guard.Call(m.dos.FindFirst(*accepted, kMaskFiles, search, entry));
  if (result != platform::kOk) {
    guard.Fail(result);
    return -1;
  }
  return entry.size;
}

void GetFileInfo(Machine& m, const std::string& name, FileInfoRecord& info) {
  DosGuard guard(m);
  std::string buffer;
  const std::string* accepted = AcceptName(m, name, buffer);
  if (accepted == nullptr) return;
  info.Year = 0;
  platform::DosSearch search;
  platform::FindEntry entry;
  int result = guard.Call(m.dos.FindFirst(*accepted, kMaskAnything, search, entry));
  if (result != platform::kOk) {
    guard.Fail(result);
    return;
  }
  info.Year = static_cast<int16_t>(1980 + (entry.date >> 9));
  info.Month = static_cast<int16_t>((entry.date >> 5) & 0x0F);
  info.Day = static_cast<int16_t>(entry.date & 0x1F);
  info.Hour = static_cast<int16_t>(entry.time >> 11);
  info.Minute = static_cast<int16_t>((entry.time >> 5) & 0x3F);
  info.Second = static_cast<int16_t>((entry.time & 0x1F) * 2);
  info.Size = entry.size;
  info.Attribute = entry.attribute;
}

int16_t CountFiles(Machine& m, const std::string& pattern) {
  DosGuard guard(m);
  std::string buffer;
  const std::string* accepted = AcceptName(m, pattern, buffer);
  if (accepted == nullptr) return 0;
  platform::DosSearch search;
  platform::FindEntry entry;
  int result = guard.Call(m.dos.FindFirstNames(*accepted, kMaskFiles, search, entry));
  if (result != platform::kOk) {
    if (result != platform::kFileNotFound && result != platform::kNoMoreFiles) guard.Fail(result);
    return 0;
  }
  int16_t count = 0;
  do {
    if (count == INT16_MAX) break;  // the count is a 16-bit number
    ++count;
    result = guard.Call(m.dos.FindNext(search, entry));
  } while (result == platform::kOk);
  return count;
}

void ReadFileNames(Machine& m, const std::string& pattern, NameArray& names) {
  DosGuard guard(m);
  std::string buffer;
  const std::string* accepted = AcceptName(m, pattern, buffer);
  if (accepted == nullptr) return;
  platform::DosSearch search;
  platform::FindEntry entry;
  int result = guard.Call(m.dos.FindFirstNames(*accepted, kMaskFiles, search, entry));
  if (result != platform::kOk) {
    guard.Fail(result);
    return;
  }
  // A folder that grew since it was counted fills the array and no more.
  size_t stored = 0;
  do {
    if (stored >= names.size()) break;
    names[stored++] = Padded(entry.name);
    result = guard.Call(m.dos.FindNext(search, entry));
  } while (result == platform::kOk);
}

bool ReadAllFileNames(Machine& m, const std::string& pattern, std::vector<std::string>& names) {
  names.clear();
  DosGuard guard(m);
  std::string buffer;
  const std::string* accepted = AcceptName(m, pattern, buffer);
  if (accepted == nullptr) return false;
  // The names alone: no entry is made for any of them.
  const int result = guard.Call(m.dos.FindFileNames(*accepted, kMaskFiles, names));
  if (result == platform::kOk || result == platform::kFileNotFound ||
      result == platform::kNoMoreFiles) {
    return true;
  }
  names.clear();
  guard.Fail(result);
  return false;
}

int16_t CountSubdirs(Machine& m, const std::string& pattern) {
  DosGuard guard(m);
  std::string buffer;
  const std::string* accepted = AcceptName(m, pattern, buffer);
  if (accepted == nullptr) return 0;
  // The search gives the folders alone: counting them needs no entry per file.
  std::vector<std::string> folders;
  int result = guard.Call(m.dos.FindFolderNames(*accepted, kMaskSubdirs, folders));
  if (result != platform::kOk) {
    if (result != platform::kFileNotFound) guard.Fail(result);
    return 0;
  }
  return static_cast<int16_t>(std::min<size_t>(folders.size(), INT16_MAX));
}

void ReadSubdirNames(Machine& m, const std::string& pattern, NameArray& names) {
  DosGuard guard(m);
  std::string buffer;
  const std::string* accepted = AcceptName(m, pattern, buffer);
  if (accepted == nullptr) return;
  std::vector<std::string> folders;
  int result = guard.Call(m.dos.FindFolderNames(*accepted, kMaskSubdirs, folders));
  if (result != platform::kOk) {
    guard.Fail(result);  // nothing found at all gives 53 too
    return;
  }
  const size_t stored = std::min(folders.size(), names.size());
  for (size_t i = 0; i < stored; ++i) names[i] = Padded(folders[i]);
  if (stored == 0) guard.Fail(platform::kFileNotFound);
}

void CreateEmptyFile(Machine& m, const std::string& name) {
  DosGuard guard(m);
  std::string buffer;
  const std::string* accepted = AcceptName(m, name, buffer);
  if (accepted == nullptr) return;
  int handle = -1;
  int result = guard.Call(m.dos.CreateFile(*accepted, platform::kArchive, handle));
  if (result == platform::kOk) {
    result = guard.Call(m.dos.CloseFile(handle));
    if (result != platform::kOk) guard.Fail(result);
    return;
  }
  if (result == platform::kAccessDenied) {
    // Access denied says little: a missing file means the directory is
    // full, an existing read-only one says so.
    uint8_t attribute = 0;
    if (m.dos.GetAttributes(*accepted, attribute) != platform::kOk) {
      guard.Fail(kDirectoryFull);
    } else if (attribute & platform::kReadOnly) {
      guard.Fail(kReadOnlyFile);
    } else {
      guard.Fail(platform::kAccessDenied);
    }
    return;
  }
  guard.Fail(result);
}

void OpenHandle(Machine& m, const std::string& name, int16_t& handle) {
  DosGuard guard(m);
  std::string buffer;
  const std::string* accepted = AcceptName(m, name, buffer);
  if (accepted == nullptr) {
    handle = -1;
    return;
  }
  int opened = -1;
  int result = guard.Call(m.dos.OpenFile(*accepted, platform::DosAccess::kReadWrite, opened));
  if (result != platform::kOk) {
    // No file sharing here, so access denied stays access denied.
    guard.Fail(result);
    handle = -1;
    return;
  }
  handle = static_cast<int16_t>(opened);
}

void CloseHandle(Machine& m, int16_t handle) {
  DosGuard guard(m);
  if (handle >= 0 && handle <= 4) {
    guard.Fail(platform::kInvalidHandle);  // the standard devices stay open
    return;
  }
  int result = guard.Call(m.dos.CloseFile(handle));
  if (result != platform::kOk) guard.Fail(result);
}

void ChangeDir(Machine& m, const std::string& path) {
  DosGuard guard(m);
  std::string buffer;
  const std::string* accepted = AcceptName(m, path, buffer);
  if (accepted == nullptr) return;
  int result = guard.Call(m.dos.ChangeDirectory(*accepted));
  if (result != platform::kOk) guard.Fail(result);
}

int16_t CurrentDrive(Machine& m) {
  m.last_error = 0;
  return static_cast<int16_t>(65 + m.dos.CurrentDrive());
}

std::string CurrentDir(Machine& m, const std::string& drive) {
  DosGuard guard(m);
  int number = drive.empty() ? 0 : DriveIndex(drive) + 1;
  std::string path;
  int result = number == 0 && !drive.empty() ? platform::kInvalidDrive
                          : guard.Call(m.dos.GetCurrentDirectory(number, path));
  if (result != platform::kOk) {
    guard.Fail(result);
    return {};
  }
  return "\\" + path;
}

int16_t DriveValid(Machine& m, const std::string& drive) {
  m.last_error = 0;
  int remembered = m.dos.CurrentDrive();
  if (drive.empty()) return 0;
  int wanted = DriveIndex(drive);
  m.dos.SelectDrive(wanted);
  int now = m.dos.CurrentDrive();
  m.dos.SelectDrive(remembered);
  return now == wanted ? -1 : 0;
}

void SelectDrive(Machine& m, const std::string& drive) {
  m.last_error = 0;
  if (drive.empty()) {
    m.last_error = CodeOfDosError(kNoDriveLetter);
    return;
  }
  int wanted = DriveIndex(drive);
  m.dos.SelectDrive(wanted);
  if (m.dos.CurrentDrive() != wanted) m.last_error = CodeOfDosError(platform::kInvalidDrive);
}

int16_t ValidPathName(const std::string& name) {
  if (name.empty() || name.size() > 64) return 0;
  bool dot_seen = false;
  bool after_backslash = false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    size_t position = i + 1;
    if (c == '.') {
      if (dot_seen || position == 1) return 0;
      char before = name[i - 1];
      if (before == '\\' || before == ':') return 0;
      dot_seen = true;
      continue;
    }
    if (c < 0x21) return 0;
    switch (c) {
      case '"': case '/': case '[': case ']': case '*': case '?': case '|': case '<':
      case '>': case '+': case '=': case ';': case ',':
        return 0;
      default:
        break;
    }
    if (c == '\\') {
      if (after_backslash) return 0;
      dot_seen = false;
      after_backslash = true;
      continue;
    }
    after_backslash = false;
    if (c == ':') {
      if (position != 2) return 0;
      char before = name[0];
      bool letter = (before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z');
      if (!letter) return 0;
    }
  }
  char last = name.back();
  if (last == ':' || last == '\\') return 0;
  return -1;
}

std::string ProgramPath(Machine& m) {
  // DOS is version 5 here, so the path is always there to take.
  if (m.dos.Version() < 3) return {};
  return m.dos.ProgramPath();
}

int16_t LastCallFailed(Machine& m) { return m.last_error != 0 ? -1 : 0; }
int16_t LastError(Machine& m) { return m.last_error; }
int LastDosResult(Machine& m) { return m.last_dos_result; }
void SetLastError(Machine& m, int16_t code) { m.last_error = code; }

}  // namespace tarvik
