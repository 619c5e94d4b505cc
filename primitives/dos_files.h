// File, directory and drive primitives: whole-operation calls on the DOS
// kernel that answer with plain results and never stop the program on a
// drive error; the library's one failure code is LastError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace tarvik {

using platform::Machine;

struct FileInfoRecord {
  int16_t Year = 0;
  int16_t Month = 0;
  int16_t Day = 0;
  int16_t Hour = 0;
  int16_t Minute = 0;
  int16_t Second = 0;
  int32_t Size = 0;
  int16_t Attribute = 0;
};

// Names of 12 characters, left-aligned and padded with spaces. The caller
// sizes the array with CountFiles / CountSubdirs; the readers never write
// past its size.
using NameArray = std::vector<std::string>;

[[nodiscard]] int16_t FileExists(Machine& m, const std::string& name);
[[nodiscard]] int32_t FileSize(Machine& m, const std::string& name);
void GetFileInfo(Machine& m, const std::string& name, FileInfoRecord& info);
[[nodiscard]] int16_t CountFiles(Machine& m, const std::string& pattern);
void ReadFileNames(Machine& m, const std::string& pattern, NameArray& names);
// Every file `pattern` matches, by its name as the search gives it (not
// padded), in one search: for a caller that needs them all and no count
// first. False, with LastError set, when the search failed for another
// reason than finding no file; `names` then holds none.
[[nodiscard]] bool ReadAllFileNames(Machine& m, const std::string& pattern,
                                    std::vector<std::string>& names);
[[nodiscard]] int16_t CountSubdirs(Machine& m, const std::string& pattern);
void ReadSubdirNames(Machine& m, const std::string& pattern, NameArray& names);
void CreateEmptyFile(Machine& m, const std::string& name);
void OpenHandle(Machine& m, const std::string& name, int16_t& handle);
void CloseHandle(Machine& m, int16_t handle);
void ChangeDir(Machine& m, const std::string& path);
[[nodiscard]] int16_t CurrentDrive(Machine& m);
[[nodiscard]] std::string CurrentDir(Machine& m, const std::string& drive);
[[nodiscard]] int16_t DriveValid(Machine& m, const std::string& drive);
void SelectDrive(Machine& m, const std::string& drive);
[[nodiscard]] int16_t ValidPathName(const std::string& name);
[[nodiscard]] std::string ProgramPath(Machine& m);

// The three queries of LastError.
[[nodiscard]] int16_t LastCallFailed(Machine& m);
[[nodiscard]] int16_t LastError(Machine& m);
// The DOS result behind the last failure of a guarded call (a drive not
// ready, a path not found, ...); kOk when it failed without asking DOS.
[[nodiscard]] int LastDosResult(Machine& m);
void SetLastError(Machine& m, int16_t code);

}  // namespace tarvik
