/*
 * Turns mount table text and the DRIVE lines of a settings file into host folders for drive
 * letters, and finds the program's own file from argv0 and PATH. DefaultDrives fills the table
 * from the disc mount points; ApplyDriveLines overwrites single letters in such a table, so it
 * must run second for the settings to win. Both questions about mounts, which are discs and which
 * holds a folder, start from ReadMounts, and paths from the settings or PATH end in
 * NormalizeHostPath. Callers pass the texts in; DriveListLine and FindProgramFile alone ask the
 * host.
 */
#include "platform/dos/drive_map.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"

namespace platform {

namespace {

// The result is a view into the caller's text and must not outlive it. NUL and Ctrl-Z count as
// blanks too, at either end.
std::string_view TrimBlanks(std::string_view text) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == '\x1a';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The mount table writes a blank inside a path as a backslash and three octal digits, since blanks
// part its fields: \040 is 4 * 8 = 32, a space.
std::string DecodeMountField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A first digit of at most 3 keeps the value in one byte (\377 is 255). An escape cut short by
    // the end of the field is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
      int value = 0;
      bool ok = true;
      for (size_t j = 1; j <= 3; ++j) {
        char c = field[i + j];
        if (c < '0' || c > '7') ok = false;
        value = value * 8 + (c - '0');
      }
      if (ok) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

}  // namespace

// Works on the text alone, so links are not looked at and the path need not exist. "../b/./c" from
// "/a/x" becomes "/a/x/../b/./c", and then "/a/b/c".
std::string NormalizeHostPath(std::string_view path, std::string_view base) {
  std::string full;
  if (!path.empty() && path.front() == '/') {
    full = std::string(path);
  } else {
    full = std::string(base) + "/" + std::string(path);
  }
  // The parts are views into full, which must stay unchanged until out is built.
  std::vector<std::string_view> parts;
  std::string_view rest(full);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." at the root has nothing to take back and is dropped, so "/../a" is "/a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    out.push_back('/');
    out.append(part);
  }
  return out.empty() ? std::string("/") : out;
}

std::string HostDirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // Cutting at a slash in first place would leave an empty string, so the root is given by name.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

struct Mount {
  std::string point;
  std::string type;
};

// The mount point and type of every line of /proc/self/mounts.
std::vector<Mount> ReadMounts(std::string_view mounts_text) {
  std::vector<Mount> mounts;
  while (!mounts_text.empty()) {
    size_t end = mounts_text.find('\n');
    std::string_view line = mounts_text.substr(0, end);
    mounts_text = end == std::string_view::npos ? std::string_view() : mounts_text.substr(end + 1);
    // device mount-point type options ...
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size() && fields.size() < 3) {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
      size_t start = pos;
      while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
      if (pos > start) fields.push_back(line.substr(start, pos - start));
    }
    // A line with fewer than three fields, an empty one included, is passed over.
    if (fields.size() < 3) continue;
    mounts.push_back({DecodeMountField(fields[1]), std::string(fields[2])});
  }
  return mounts;
}

}  // namespace

bool IsDiscType(std::string_view type) {
  if (type == "iso9660" || type == "udf") return true;
  // FUSE names its file systems fuse.<program>: fuseiso, iso9660, udf, ...
  if (type.substr(0, 5) != "fuse.") return false;
  const std::string_view program = type.substr(5);
  return program.find("iso") != std::string_view::npos ||
         program.find("udf") != std::string_view::npos;
}

std::vector<std::string> DiscMountPoints(std::string_view mounts_text) {
  std::vector<std::string> points;
  for (Mount& mount : ReadMounts(mounts_text)) {
    // The points may be moved out because the list is a temporary of this loop.
    if (IsDiscType(mount.type)) points.push_back(std::move(mount.point));
  }
  // unique drops equal neighbours only, so the sort must come first; a point mounted twice then
  // takes one drive letter.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

std::string MountType(std::string_view mounts_text, const std::string& folder) {
  std::string type;
  size_t deepest = 0;
  for (const Mount& mount : ReadMounts(mounts_text)) {
    const std::string& point = mount.point;
    // The slash after the point is checked so that "/media/cd" does not hold "/media/cdrom". The
    // root needs its own case, as its slash is already part of the point.
    const bool holds = point == "/" || folder == point ||
                       (folder.size() > point.size() &&
                        folder.compare(0, point.size(), point) == 0 && folder[point.size()] == '/');
    // The later of two mounts on one point is the one that is seen.
    if (holds && point.size() >= deepest) {
      deepest = point.size();
      type = mount.type;
    }
  }
  return type;
}

std::string DriveListLine(Host& host, char letter, const std::string& folder,
                          std::string_view mounts_text) {
  std::string line = std::string(1, letter) + ": " + folder + " (";
  struct statvfs fs {};
  if (host.Statvfs(folder.c_str(), fs) != 0) return line + std::strerror(errno) + ")";
  // The mount table names the real folder, not a link to it.
  std::string real;
  const std::string type =
      MountType(mounts_text, host.RealPath(folder.c_str(), real) == 0 ? real : folder);
  return line + (type.empty() ? "" : type + ", ") +
         ((fs.f_flag & ST_RDONLY) != 0 ? "read-only" : "read-write") + ")";
}

DriveFolders DefaultDrives(std::string_view mounts_text) {
  DriveFolders drives;
  drives[2].assign(1, '/');
  // Index 3 is D:, which leaves 23 letters up to Z:; disc mount points beyond those get no drive.
  size_t letter = 3;
  for (const std::string& point : DiscMountPoints(mounts_text)) {
    if (letter >= drives.size()) break;
    drives[letter++] = point;
  }
  return drives;
}

// letter and folder are written only when the whole line has been accepted. With config_folder
// "/home/u", the line drive d: = "my cd" gives 'D' and "/home/u/my cd".
bool ParseDriveLine(std::string_view line, const std::string& config_folder, char& letter,
                    std::string& folder) {
  line = TrimBlanks(line);
  // Five letters and the blank after them are the least that can match; this also keeps line[5] in
  // range.
  if (line.size() < 6) return false;
  for (size_t i = 0; i < 5; ++i) {
    if (AsciiUpper(line[i]) != "DRIVE"[i]) return false;
  }
  // The keyword must stand alone: "DRIVES=..." is some other line.
  if (line[5] != ' ' && line[5] != '\t') return false;
  std::string_view rest = TrimBlanks(line.substr(5));
  if (rest.empty()) return false;
  const char c = AsciiUpper(rest.front());
  if (c < 'A' || c > 'Z') return false;
  rest = TrimBlanks(rest.substr(1));
  if (!rest.empty() && rest.front() == ':') rest = TrimBlanks(rest.substr(1));
  if (rest.empty() || rest.front() != '=') return false;
  std::string_view value = TrimBlanks(rest.substr(1));
  // The quotes go after the trimming, so blanks inside them stay part of the folder name.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  letter = c;
  // An empty value must not reach NormalizeHostPath, which would answer config_folder instead of
  // the "" that removes the drive.
  folder = value.empty() ? std::string() : NormalizeHostPath(value, config_folder);
  return true;
}

void ApplyDriveLines(std::string_view file_text, const std::string& config_folder,
                     DriveFolders& drives) {
  // A Ctrl-Z ends a text file.
  size_t eof = file_text.find('\x1a');
  if (eof != std::string_view::npos) file_text = file_text.substr(0, eof);
  while (!file_text.empty()) {
    // Either character ends a line, so CR LF gives an extra empty line, which ParseDriveLine turns
    // down.
    size_t end = file_text.find_first_of("\r\n");
    std::string_view line = file_text.substr(0, end);
    file_text = end == std::string_view::npos ? std::string_view() : file_text.substr(end + 1);
    char letter = 0;
    std::string folder;
    // A true answer means a letter from A to Z, so the index is 0 to 25. A later line for the same
    // letter replaces the earlier one.
    if (ParseDriveLine(line, config_folder, letter, folder)) drives[letter - 'A'] = folder;
  }
}

std::string FindProgramFile(Host& host, const std::string& argv0, const std::string& host_cwd,
                            const std::string& path_env) {
  if (argv0.empty()) return {};
  if (argv0.find('/') != std::string::npos) return NormalizeHostPath(argv0, host_cwd);
  std::string_view rest(path_env);
  while (true) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // An empty PATH element stands for the current folder, as in a shell; an empty PATH is one
    // such element.
    std::string candidate =
        NormalizeHostPath(std::string(dir.empty() ? "." : dir) + "/" + argv0, host_cwd);
    struct stat st {};
    // Flags of 0 follow links for this test, though the candidate is returned unresolved. Folders
    // usually pass X_OK as well, hence the check for a regular file.
    if (host.FstatAt(AT_FDCWD, candidate.c_str(), st, 0) == 0 && S_ISREG(st.st_mode) &&
        host.Access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    // Tested after the candidate, so that the last element, which has no colon behind it, is still
    // tried.
    if (colon == std::string_view::npos) break;
    rest = rest.substr(colon + 1);
  }
  return {};
}

}  // namespace platform
