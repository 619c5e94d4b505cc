// The description of a file that no listing describes: the FILE_ID.DIZ (or
// DESC.SDI) inside it when it is an archive, or its line in the folder's
// DESCRIPT.ION; shaped into lines that a listing entry can carry.
//
// A scan describes a file thus: ArchiveDescription(host path of the file);
// when that gives no lines, the folder's DescriptIon (read once per folder
// with ReadDescriptIon) asked by the file's host name, then by its DOS name.
// How the lines become an entry (continuation lines or one joined line) is
// the listing's business, not this unit's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/archive_reader.h"
#include "platform/machine.h"

namespace tarvik {

using platform::Machine;

// What the FILE_ID.DIZ convention allows: ten lines of 45 characters.
inline constexpr size_t kDescriptionLines = 10;
inline constexpr size_t kDescriptionWidth = 45;

// The text as lines a listing can hold: broken at CR LF, a lone LF or a lone
// CR; ended by Ctrl-Z; ANSI escape sequences taken out (a cursor-forward
// ESC[nC, which ANSI art uses for blanks, becomes n blanks, at most 80); a
// tab made blanks up to the next column of eight; every other control
// character (and DEL) taken out; blanks at the ends of lines taken away.
// Every other byte stays as it is (code page 437).
[[nodiscard]] std::vector<std::string> CleanLines(std::string_view text);

// A description's bytes (a FILE_ID.DIZ) as at most kDescriptionLines lines
// of at most kDescriptionWidth characters: cleaned as CleanLines does, the
// empty lines before the first and after the last line of text dropped, a
// longer line broken at its last blank within the width (the rest going on
// the next line), or cut at the width when no blank is there (text indented
// to the width or past it starts at the left edge instead). Empty lines
// between lines of text stay: they are the description's own layout.
[[nodiscard]] std::vector<std::string> ShapeDescription(std::string_view bytes);

// The description inside an archive: lines as ShapeDescription makes them
// (none when the member holds no text), and the status of the look, which
// says why there are no lines when there are none.
struct Description {
  std::vector<std::string> lines;
  platform::ArchiveStatus status = platform::ArchiveStatus::kNoMember;
};

[[nodiscard]] Description ArchiveDescription(const std::string& host_path,
                               const platform::ArchiveLimits& limits = {});

// A folder's DESCRIPT.ION as 4DOS writes it: one line per file, its name
// first (in double quotes when it holds a blank: "long name.txt"), a blank,
// then its description; what 4DOS keeps after a Ctrl-D in the line is not
// description and is dropped.
class DescriptIon {
 public:
  // Takes one line of the file. The first line of a name counts.
  void AddLine(std::string_view line);
  // The description of the file of that name (matched without regard to
  // case), cleaned as CleanLines does, in one line: "" when the file has none.
  [[nodiscard]] std::string Line(std::string_view name) const;
  [[nodiscard]] bool Empty() const { return lines_.empty(); }

 private:
  std::unordered_map<std::string, std::string> lines_;  // by upper-cased name
};

// The DESCRIPT.ION of a DOS folder ("" for the current directory), read as a
// text file by number; empty when there is none or it cannot be read.
[[nodiscard]] DescriptIon ReadDescriptIon(Machine& m, const std::string& folder);

// One file's line of a folder's DESCRIPT.ION, for a caller that wants one
// (ReadDescriptIon once per folder serves a caller that wants many).
[[nodiscard]] std::string DescriptIonLine(Machine& m, const std::string& folder,
                                          std::string_view name);

// Where a file's description came from.
enum class DescriptionSource { kNone, kArchive, kDescriptIon };

// The files of one DOS folder described as a scan describes them: the
// archive first, then the folder's DESCRIPT.ION (read once, when the first
// file asks for it) by the file's host name, then by its DOS name.
class FolderDescriber {
 public:
  struct File {
    std::string host_name;  // the file's own name on the host ("" when unknown)
    std::vector<std::string> lines;
    DescriptionSource source = DescriptionSource::kNone;
    platform::ArchiveStatus archive = platform::ArchiveStatus::kNoMember;
  };
  // `folder`: D:\ or D:\GAMES.
  FolderDescriber(Machine& m, const std::string& folder,
                  const platform::ArchiveLimits& limits = {});
  File Describe(const std::string& dos_name);

 private:
  Machine& machine_;
  std::string folder_;  // with its backslash
  platform::ArchiveLimits limits_;
  bool descript_ion_read_ = false;
  DescriptIon descript_ion_;
};

}  // namespace tarvik
