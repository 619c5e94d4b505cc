// Parsing of DOS names.
#include "platform/dos/dos_path.h"

#include <array>
#include <cstdint>

#include "platform/ascii.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_names.h"

namespace platform {

namespace {

// What a character of a DOS name means to the parse: 0 a part of a
// component, kSeparator, kControl (which no name may hold), kWildcard (a
// part of a component too).
constexpr uint8_t kSeparator = 1;
constexpr uint8_t kControl = 2;
constexpr uint8_t kWildcard = 4;
constexpr std::array<uint8_t, 256> kNameCharKind = [] {
  std::array<uint8_t, 256> kind{};
  for (int c = 0; c < 0x20; ++c) kind[c] = kControl;
  kind['\\'] = kSeparator;
  kind['/'] = kSeparator;
  kind['*'] = kWildcard;
  kind['?'] = kWildcard;
  return kind;
}();

bool IsDots(std::string_view part) { return part == "." || part == ".."; }

// The last part of a name of the folder the last parse named, parsed onto
// the parts that parse left; false when the name is not such a one, or
// the drive or current directory it was named from has changed since.
bool ParseInSameFolder(std::string_view name, const DriveTable& drives, DosPath& out) {
  const std::string& folder = out.folder_text;
  if (folder.empty() || name.size() <= folder.size() || !name.starts_with(folder)) return false;
  const bool lettered = folder.size() >= 2 && folder[1] == ':';
  if (!lettered && drives.Current() != out.folder_drive) return false;
  if (!drives.Mapped(out.folder_drive)) return false;
  if (out.folder_relative && drives.DirectoryVersion() != out.folder_version) return false;
  const std::string_view last = name.substr(folder.size());
  uint8_t kinds = 0;
  for (const char c : last) kinds |= kNameCharKind[static_cast<unsigned char>(c)];
  if ((kinds & (kSeparator | kControl)) != 0 || IsDots(last)) return false;
  out.drive = out.folder_drive;
  out.ends_with_separator = false;
  out.wild_last = (kinds & kWildcard) != 0;
  const size_t at = out.folder_parts;
  if (out.parts.size() > at) {
    out.parts.resize(at + 1);
    if (out.parts[at] != last) out.parts[at].assign(last);
  } else {
    out.parts.emplace_back(last);
  }
  return true;
}

// Notes what a parse that succeeded leaves for ParseInSameFolder: the
// name's folder, when its last part is a name of that folder.
void NoteFolder(std::string_view name, const DriveTable& drives, bool absolute, DosPath& out) {
  const size_t separator = name.find_last_of("\\/");
  if (separator == std::string_view::npos || separator + 1 == name.size() ||
      IsDots(name.substr(separator + 1)) || out.parts.empty()) {
    return;
  }
  out.folder_text.assign(name.substr(0, separator + 1));
  out.folder_parts = out.parts.size() - 1;
  out.folder_drive = out.drive;
  out.folder_relative = !absolute;
  out.folder_version = drives.DirectoryVersion();
}

}  // namespace

int ParseDosPath(std::string_view name, const DriveTable& drives, DosPath& out) {
  if (ParseInSameFolder(name, drives, out)) return kOk;
  // The parts are about to be written over: nothing stands to go on from
  // until this parse has succeeded.
  out.folder_text.clear();
  std::string_view rest(name);
  int drive = drives.Current();
  if (rest.size() >= 2 && rest[1] == ':') {
    char letter = AsciiUpper(rest[0]);
    if (letter < 'A' || letter > 'Z') return kInvalidDrive;
    drive = letter - 'A';
    rest.remove_prefix(2);
  }
  if (!drives.Mapped(drive)) return kInvalidDrive;
  out.drive = drive;
  out.wild_last = false;
  const std::vector<std::string>& cwd = drives.Directory(drive);
  // A bare drive (or nothing) names its current folder, not an entry.
  if (rest.empty()) {
    out.parts = cwd;
    out.ends_with_separator = true;
    out.cwd_drive = drive;
    out.cwd_version = drives.DirectoryVersion();
    return kOk;
  }
  bool absolute = !rest.empty() && (rest.front() == '\\' || rest.front() == '/');
  if (absolute) rest.remove_prefix(1);
  size_t used = 0;
  if (absolute) {
    // The parts are written from the first: whatever current directory
    // they held (of this drive or another) is gone.
    out.cwd_drive = -1;
  } else {
    if (out.cwd_drive != drive || out.cwd_version != drives.DirectoryVersion() ||
        out.parts.size() < cwd.size()) {
      if (out.parts.size() < cwd.size()) out.parts.resize(cwd.size());
      for (size_t i = 0; i < cwd.size(); ++i) out.parts[i].assign(cwd[i]);
      out.cwd_drive = drive;
      out.cwd_version = drives.DirectoryVersion();
    }
    used = cwd.size();
  }
  out.ends_with_separator = false;
  while (!rest.empty()) {
    // One pass over the component: its end, or a control character.
    size_t sep = 0;
    uint8_t kinds = 0;
    for (; sep < rest.size(); ++sep) {
      const uint8_t kind = kNameCharKind[static_cast<unsigned char>(rest[sep])];
      if (kind & (kSeparator | kControl)) break;
      kinds |= kind;
    }
    const bool control = sep < rest.size() &&
                         kNameCharKind[static_cast<unsigned char>(rest[sep])] == kControl;
    if (control) return kPathNotFound;
    const bool last = sep == rest.size();
    std::string_view part = rest.substr(0, sep);
    rest = last ? std::string_view() : rest.substr(sep + 1);
    if (part.empty()) {
      if (!last && rest.empty()) {
        out.ends_with_separator = true;
        break;
      }
      return kPathNotFound;  // two separators in a row
    }
    if (part == ".") continue;
    if (part == "..") {
      if (used == 0) return kPathNotFound;
      --used;
      // A part of the current directory goes: what is written next stands
      // in its place.
      if (used < cwd.size()) out.cwd_drive = -1;
      out.wild_last = used > 0 && HasWildcards(out.parts[used - 1]);
      continue;
    }
    out.wild_last = (kinds & kWildcard) != 0;
    if (used < out.parts.size()) {
      if (out.parts[used] != part) out.parts[used].assign(part);
    } else {
      out.parts.emplace_back(part);
    }
    ++used;
    if (last) break;
  }
  out.parts.resize(used);
  NoteFolder(name, drives, absolute, out);
  return kOk;
}

std::string JoinDosParts(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('\\');
    out += parts[i];
  }
  return out;
}

}  // namespace platform
