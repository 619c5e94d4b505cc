// A DOS name taken apart: its drive and its components from the drive's
// root, with the current directory, "." and ".." applied. Pure: it asks
// the drive table and nothing else.
#pragma once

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
};

// Parses name into out: kOk, kInvalidDrive (no such letter, or not mapped)
// or kPathNotFound (a control character, two separators in a row, ".."
// above the root). The components are written over those of the last name
// parsed into out, so a run of names of one shape costs no allocation.
[[nodiscard]] int ParseDosPath(std::string_view name, const DriveTable& drives, DosPath& out);

// The components joined with backslashes.
[[nodiscard]] std::string JoinDosParts(const std::vector<std::string>& parts);

}  // namespace platform
