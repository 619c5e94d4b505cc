// A DOS name taken apart: its drive and its components from the drive's
// root, with the current directory, "." and ".." applied. Pure: it asks
// the drive table and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drive_table.h"

namespace platform {

struct DosPath {
  int drive = 0;
  std::vector<std::string> parts;
  // A name ending in a separator, or a bare drive: it names a folder, not
  // an entry of one.
  bool ends_with_separator = false;
  // The last part holds a wildcard (* or ?), told by the parse's one look
  // at each character.
  bool wild_last = false;
  // Parts [0, size of that directory) hold the current directory of
  // cwd_drive as it was at cwd_version (-1: none), so the next relative
  // name of that drive copies nothing while it has not changed.
  int cwd_drive = -1;
  uint64_t cwd_version = 0;
  // The text of the last name parsed up to its last separator, and what
  // it gave (parts [0, folder_parts) on folder_drive; for a folder named
  // from the current directory, as it was at folder_version): a name of the
  // same folder, the next file of a listing, parses its last part alone.
  // Empty when the last name left none to go on from.
  std::string folder_text;
  size_t folder_parts = 0;
  int folder_drive = -1;
  bool folder_relative = false;
  uint64_t folder_version = 0;
};

// Parses name into out: kOk, kInvalidDrive (no such letter, or not mapped)
// or kPathNotFound (a control character, two separators in a row, ".."
// above the root). The components are written over those of the last name
// parsed into out, so a run of names of one shape costs no allocation.
[[nodiscard]] int ParseDosPath(std::string_view name, const DriveTable& drives, DosPath& out);

// The components joined with backslashes.
[[nodiscard]] std::string JoinDosParts(const std::vector<std::string>& parts);

}  // namespace platform
