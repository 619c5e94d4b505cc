// Parsing of DOS names.
#include "platform/dos/dos_path.h"

#include <array>
#include <cstdint>

#include "platform/ascii.h"
#include "platform/dos/dos_errors.h"

namespace platform {

namespace {

// What a character of a DOS name means to the parse: 0 a part of a
// component, 1 a separator, 2 a control character (which no name may hold).
constexpr std::array<uint8_t, 256> kNameCharKind = [] {
  std::array<uint8_t, 256> kind{};
  for (int c = 0; c < 0x20; ++c) kind[c] = 2;
  kind['\\'] = 1;
  kind['/'] = 1;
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
  // A bare drive (or nothing) names its current folder, not an entry.
  if (rest.empty()) {
    out.parts = drives.Directory(drive);
    out.ends_with_separator = true;
    return kOk;
  }
  bool absolute = !rest.empty() && (rest.front() == '\\' || rest.front() == '/');
  if (absolute) rest.remove_prefix(1);
  size_t used = 0;
  if (!absolute) {
    const std::vector<std::string>& cwd = drives.Directory(drive);
    if (out.parts.size() < cwd.size()) out.parts.resize(cwd.size());
    for (; used < cwd.size(); ++used) out.parts[used].assign(cwd[used]);
  }
  out.ends_with_separator = false;
  while (!rest.empty()) {
    // One pass over the component: its end, or a control character.
    size_t sep = 0;
    while (sep < rest.size() && kNameCharKind[static_cast<unsigned char>(rest[sep])] == 0) {
      ++sep;
    }
    const bool control =
        sep < rest.size() && kNameCharKind[static_cast<unsigned char>(rest[sep])] == 2;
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
      continue;
    }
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
