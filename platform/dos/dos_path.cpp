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

}  // namespace

int ParseDosPath(std::string_view name, const DriveTable& drives, DosPath& out) {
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
    return kOk;
  }
  bool absolute = !rest.empty() && (rest.front() == '\\' || rest.front() == '/');
  if (absolute) rest.remove_prefix(1);
  size_t used = 0;
  if (!absolute) {
    if (out.parts.size() < cwd.size()) out.parts.resize(cwd.size());
    for (size_t i = 0; i < cwd.size(); ++i) {
      if (out.parts[i] != cwd[i]) out.parts[i].assign(cwd[i]);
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
