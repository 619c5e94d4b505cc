// File descriptions from archives and DESCRIPT.ION files, cleaned of what a
// listing cannot carry and cut to the FILE_ID.DIZ convention.
#include "scan/file_description.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/dos/dos_errors.h"

namespace tarvik {
namespace {

constexpr char kEscape = 0x1B;
constexpr char kCtrlZ = 0x1A;
constexpr char kCtrlD = 0x04;
constexpr size_t kTabStop = 8;
constexpr size_t kMostForward = 80;

bool InRange(char c, int low, int high) {
  const int code = static_cast<unsigned char>(c);
  return code >= low && code <= high;
}

// Skips the escape sequence that starts at text[at] (the ESC) and gives
// where the text goes on; a cursor-forward adds its blanks to `line`. A
// sequence cut short by a byte that cannot be in it ends before that byte,
// which is then read as text.
size_t SkipEscape(std::string_view text, size_t at, std::string& line) {
  size_t next = at + 1;
  if (next < text.size() && text[next] == '[') {
    ++next;
    const size_t parameters = next;
    while (next < text.size() && InRange(text[next], 0x20, 0x3F)) ++next;
    if (next < text.size() && InRange(text[next], 0x40, 0x7E)) {
      if (text[next] == 'C') {
        size_t count = 0;
        for (size_t i = parameters; i < next && InRange(text[i], '0', '9'); ++i) {
          count = std::min(count * 10 + (text[i] - '0'), kMostForward);
        }
        const bool bare = parameters == next;
        line.append(bare ? 1 : count, ' ');
      }
      ++next;
    }
    return next;
  }
  while (next < text.size() && InRange(text[next], 0x20, 0x2F)) ++next;
  if (next < text.size() && InRange(text[next], 0x30, 0x7E)) ++next;
  return next;
}

void DropTrailingBlanks(std::string& line) { line.erase(line.find_last_not_of(' ') + 1); }

}  // namespace

std::vector<std::string> CleanLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  const auto end_line = [&] {
    DropTrailingBlanks(line);
    lines.push_back(std::move(line));
    line.clear();
  };
  size_t i = 0;
  while (i < text.size() && text[i] != kCtrlZ) {
    const char c = text[i];
    if (c == kEscape) {
      i = SkipEscape(text, i, line);
      continue;
    }
    ++i;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
      end_line();
    } else if (c == '\t') {
      line.append(kTabStop - line.size() % kTabStop, ' ');
    } else if (!InRange(c, 0x00, 0x1F) && c != 0x7F) {
      line.push_back(c);
    }
  }
  end_line();
  return lines;
}

std::vector<std::string> ShapeDescription(std::string_view bytes) {
  std::vector<std::string> shaped;
  for (std::string& line : CleanLines(bytes)) {
    if (shaped.empty() && line.empty()) continue;  // empty lines before the text
    std::string_view rest = line;
    // Text indented to the width or past it would leave a line of blanks:
    // it starts at the left edge instead.
    if (rest.size() > kDescriptionWidth && rest.find_first_not_of(' ') >= kDescriptionWidth) {
      rest.remove_prefix(rest.find_first_not_of(' '));
    }
    do {
      if (shaped.size() == kDescriptionLines) break;
      if (rest.size() <= kDescriptionWidth) {
        shaped.emplace_back(rest);
        break;
      }
      // The last blank at which the line can break with text before it:
      // one just past the width still leaves a whole first part.
      const size_t text_start = rest.find_first_not_of(' ');
      const size_t blank = rest.rfind(' ', kDescriptionWidth);
      const bool at_word = blank != std::string_view::npos && blank > text_start;
      std::string part(rest.substr(0, at_word ? blank : kDescriptionWidth));
      DropTrailingBlanks(part);
      shaped.push_back(std::move(part));
      rest.remove_prefix(at_word ? blank : kDescriptionWidth);
      rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    } while (!rest.empty());
    if (shaped.size() == kDescriptionLines) break;
  }
  while (!shaped.empty() && shaped.back().empty()) shaped.pop_back();
  return shaped;
}

Description ArchiveDescription(const std::string& host_path,
                               const platform::ArchiveLimits& limits) {
  platform::ArchiveMember member = platform::ReadArchiveDescription(host_path, limits);
  Description description;
  description.status = member.status;
  if (member.status == platform::ArchiveStatus::kFound) {
    description.lines = ShapeDescription(member.bytes);
  }
  return description;
}

void DescriptIon::AddLine(std::string_view line) {
  std::string_view name;
  std::string_view rest;
  if (!line.empty() && line.front() == '"') {
    const size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return;  // a name never closed names nothing
    name = line.substr(1, close - 1);
    rest = line.substr(close + 1);
  } else {
    const size_t blank = std::min(line.find_first_of(" \t"), line.size());
    name = line.substr(0, blank);
    rest = line.substr(blank);
  }
  if (name.empty()) return;
  rest = rest.substr(0, rest.find(kCtrlD));
  std::string description;
  for (const std::string& part : CleanLines(rest)) description += part;
  description.erase(0, description.find_first_not_of(' '));
  lines_.emplace(platform::AsciiUpper(name), std::move(description));
}

std::string DescriptIon::Line(std::string_view name) const {
  const auto found = lines_.find(platform::AsciiUpper(name));
  return found == lines_.end() ? std::string() : found->second;
}

DescriptIon ReadDescriptIon(Machine& m, const std::string& folder) {
  DescriptIon descript_ion;
  std::string name = folder;
  if (!name.empty() && name.back() != '\\' && name.back() != ':') name += '\\';
  name += "DESCRIPT.ION";
  const int number = m.files.FreeFile();
  if (number == 0 || m.files.Open(number, name, platform::FileMode::kInput) != 0) {
    return descript_ion;
  }
  std::string_view line;
  std::string spill;
  while (m.files.ReadLineView(number, line, spill)) descript_ion.AddLine(line);
  static_cast<void>(m.files.Close(number));  // a file read has nothing to report
  return descript_ion;
}

std::string DescriptIonLine(Machine& m, const std::string& folder, std::string_view name) {
  return ReadDescriptIon(m, folder).Line(name);
}

FolderDescriber::FolderDescriber(Machine& m, const std::string& folder,
                                 const platform::ArchiveLimits& limits)
    : machine_(m), folder_(folder), limits_(limits) {
  if (folder_.empty() || folder_.back() != '\\') folder_ += '\\';
}

FolderDescriber::File FolderDescriber::Describe(const std::string& dos_name) {
  File file;
  std::string host_path;
  if (machine_.dos.ResolveFile(folder_ + dos_name, host_path) == platform::kOk) {
    file.host_name = host_path.substr(host_path.rfind('/') + 1);
    Description inside = ArchiveDescription(host_path, limits_);
    file.archive = inside.status;
    if (!inside.lines.empty()) {
      file.lines = std::move(inside.lines);
      file.source = DescriptionSource::kArchive;
      return file;
    }
  }
  if (!descript_ion_read_) {
    descript_ion_ = ReadDescriptIon(machine_, folder_);
    descript_ion_read_ = true;
  }
  if (descript_ion_.Empty()) return file;
  std::string line = file.host_name.empty() ? "" : descript_ion_.Line(file.host_name);
  if (line.empty()) line = descript_ion_.Line(dos_name);
  if (!line.empty()) {
    file.lines.push_back(std::move(line));
    file.source = DescriptionSource::kDescriptIon;
  }
  return file;
}

}  // namespace tarvik
