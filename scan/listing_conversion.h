// The listing conversion: a CD's listing (FILES.BBS, DIR.TXT, ...) turned into
// an area's output listing, line by line, in multi-line or single-line mode,
// with the size and date columns removed or replaced by the files' own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/archive_reader.h"
#include "platform/machine.h"
#include "primitives/dos_files.h"
#include "scan/folder_files.h"
#include "scan/listing_fields.h"
#include "scan/run_state.h"

namespace tarvik {

// Blanks the size and date columns and closes the gap after the name column
// to `gap` blanks (3 in multi-line mode, 4 in single-line mode). The line
// made replaces what `result` held; `result` must not hold `text`.
void RemoveSizeDate(const Settings& s, std::string_view text, int gap, std::string& result);

// Puts the listed file's true size and date into columns 13 to 33. The file
// is looked up by the name of columns 1 to 12 and, when that is not found,
// by the forms of OtherNameForms. A named file that cannot be found gets
// blanks there, so the line keeps its layout; a line that names no file (a
// heading, a rule of stars) is left as it stands. One for a listing: it
// keeps the folder's path, so a line costs no allocation.
class SizeDateInserter {
 public:
  SizeDateInserter(platform::Machine& m, const std::string& download_path, FileInfoRecord& info);
  // The line made replaces what `result` held; `result` must not hold `text`.
  void Insert(std::string_view text, std::string& result);
  // The line of a file no entry names, added after the listing: its name
  // columns as written (12 or more), the size and date of the folder's file
  // `dos_name`, then `rest`; also when `rest` is empty.
  void InsertFor(const std::string& dos_name, std::string_view name_columns,
                 std::string_view rest, std::string& result);

 private:
  // The line: `name_columns`, the fields (blank when !found) of the file
  // looked up last, then `rest`.
  void PutFields(std::string_view name_columns, bool found, std::string_view rest,
                 std::string& result);
  // GetFileInfo of path_; a folder found counts only when !files_only.
  [[nodiscard]] bool LookUp(bool files_only);
  // The file `name` (none when empty) in the listing's folder.
  [[nodiscard]] bool LookUp(const std::string& name);
  platform::Machine& machine_;
  FileInfoRecord& info_;
  OtherNameForms forms_;
  std::string path_;    // the Download path and a backslash, then the name looked up
  size_t folder_size_;  // where the name starts in path_
};

// What Maximus makes of a line that starts in column 1: it takes the line's
// first word for the name of a file of the area's folder. So a line whose
// first word is a file of the folder is an entry as it stands; one whose
// name columns hold a file's name written apart, as DIR writes names
// (ANIMAL   BAS, VIDEO        EXE, COPYRIGH T, ANIMAL  .BAS), is an entry
// once its name is joined; DIR's lines of folders (<DIR>, ".", "..") are
// left out; any other line (a heading, a rule, prose, a file that is not
// there) is text. One for a listing; it reads the folder's files once and
// keeps which of them the entries name.
class EntryJudge {
 public:
  enum class Verdict { kEntry, kJoined, kLeftOut, kText };
  EntryJudge(platform::Machine& m, const std::string& download_path) {
    files_.Load(m, download_path);
  }
  // `text` starts in column 1 (its first character is no blank). A line
  // whose first character is a control character lists nothing and is
  // taken as it stands, as is every line of a folder that cannot be read.
  [[nodiscard]] Verdict Judge(std::string_view text);
  // For kJoined: the line with the joined name in place of the name as
  // listed, padded with blanks so that every later column stays where it
  // was.
  [[nodiscard]] std::string_view Joined() const { return joined_; }
  // The files of the folder no entry named (empty when they are not known).
  [[nodiscard]] std::vector<std::string> Unnamed() const { return files_.Unnamed(); }

 private:
  FolderFiles files_;
  OtherNameForms forms_;
  std::string joined_;
};

// Lines made in place, in a buffer whose bytes past the lines made are room,
// not text: making a line fills no new bytes first, and the room grows only
// until the longest line has been seen.
class LineRoom {
 public:
  // Where `count` more bytes go, to be filled; kSlack bytes after them may
  // be written over too (what comes next is written there after).
  static constexpr size_t kSlack = 64;
  char* Extend(size_t count) {
    if (room_.size() - size_ < count + kSlack) Grow(count + kSlack);
    char* at = room_.data() + size_;
    size_ += count;
    return at;
  }
  [[nodiscard]] std::string_view Lines() const { return {room_.data(), size_}; }
  void Clear() { size_ = 0; }
  // Keeps the first `size` bytes made (no more than there are).
  void Keep(size_t size) { size_ = size; }

 private:
  [[gnu::noinline]] void Grow(size_t count);  // kept out of the lines' path
  std::string room_;  // all of it room: its size is the capacity
  size_t size_ = 0;
};

// The two modes as line machines, so that the rules can be driven without
// files: each listing line goes to Line, which appends the output lines it
// makes to `out`, each ended by the files' line end, or holds whole lines back (Held
// bytes of them) for Pass to append; End appends all that is still pending.
// The buffers kept between lines are reused, so that a listing costs no
// allocation per line once they have grown.
class MultiLineConverter {
 public:
  MultiLineConverter(platform::Machine& m, const Settings& s, const std::string& download_path,
                     FileInfoRecord& info);
  void Line(std::string_view line, std::string& out);
  [[nodiscard]] size_t Held() const { return made_.Lines().size(); }
  void Pass(std::string& out) {
    out.append(made_.Lines());
    made_.Clear();
  }
  void End(std::string& out) { Pass(out); }
  [[nodiscard]] int TextLines() const { return text_lines_; }
  [[nodiscard]] int EntriesWritten() const { return entries_; }
  [[nodiscard]] int NoFileLines() const { return no_file_lines_; }
  [[nodiscard]] std::vector<std::string> Unnamed() const { return judge_.Unnamed(); }
  [[nodiscard]] int EntriesCut() const { return 0; }
  // The entry of a file no entry names, after the listing's lines: its name
  // as `written`, padded to the name columns, then the description's first
  // line (with the size and date of the folder's file `dos_name` before it
  // under GETDATE), formed as a listing's entry is; the other lines as
  // continuation lines. Held back as Line's lines are.
  void AddFile(const std::string& dos_name, std::string_view written,
               const std::vector<std::string>& description, std::string& out);

 private:
  // Lines are passed on half a kilobyte or so at a time: one append for
  // several, in a room that then seldom needs to grow.
  static constexpr size_t kPassSize = 512;
  static constexpr size_t kBarCopy = 48;
  void MakeLine(size_t prefix, std::string_view text);
  // The line end written at `to`, in room made by LineRoom::Extend; gives
  // where it ends.
  char* PutLineEnd(char* to) const;
  // The output lines of one listing line, held back.
  void MakeLines(std::string_view line);
  void RemovedLine(std::string_view text);
  // A line in column 1 that names no file, as a line Maximus shows as text.
  void TextLine(std::string_view text);
  void Continuation(std::string_view text);
  void BreakLongLine(std::string_view line);
  const Settings& settings_;
  SizeDateInserter inserter_;
  EntryJudge judge_;
  bool started_ = false;
  std::string bar_;      // what starts a continuation: the margin's blanks and the bar
  size_t bar_size_;      // its length (bar_ may hold more, never written)
  size_t margin_;        // how many of them are blanks
  LineRoom removed_;     // the line without its size and date
  std::string dated_;    // the line with the file's own
  LineRoom made_;        // the output lines not yet passed on
  std::string added_;    // an added file's line before it is formed
  int text_lines_ = 0;
  int entries_ = 0;
  int no_file_lines_ = 0;
  std::string_view line_end_;  // of the files written, for the whole listing
  char line_end_pair_[2] = {};  // its first two bytes (a lone LF and a zero)
};

class SingleLineConverter {
 public:
  SingleLineConverter(platform::Machine& m, const Settings& s, const std::string& download_path,
                      FileInfoRecord& info)
      : settings_(s),
        inserter_(m, download_path, info),
        judge_(m, download_path),
        line_end_(m.files.LineEnd()) {}
  void Line(std::string_view line, std::string& out);
  [[nodiscard]] size_t Held() const { return 0; }
  void Pass(std::string&) {}
  void End(std::string& out) { FlushEntry(out); }
  [[nodiscard]] int TextLines() const { return text_lines_; }
  [[nodiscard]] int EntriesWritten() const { return entries_; }
  [[nodiscard]] int NoFileLines() const { return no_file_lines_; }
  [[nodiscard]] std::vector<std::string> Unnamed() const { return judge_.Unnamed(); }
  [[nodiscard]] int EntriesCut() const { return entries_cut_; }
  // As MultiLineConverter's: the description's lines joined to the entry
  // as continuation lines are, the entry cut to LINELENGTH.
  void AddFile(const std::string& dos_name, std::string_view written,
               const std::vector<std::string>& description, std::string& out);

 private:
  enum class Kind { kNone, kFile, kContinuation, kOther };
  void FlushEntry(std::string& out);
  // A continuation line's text joined to the pending entry.
  void Carry(std::string_view line);
  // The entry cut to LINELENGTH.
  void CutToLength(std::string& entry) const;
  const Settings& settings_;
  SizeDateInserter inserter_;
  EntryJudge judge_;
  std::string pending_;
  std::string scratch_;  // the entry's next form, swapped with pending_
  Kind previous_ = Kind::kNone;
  int text_lines_ = 0;
  int entries_ = 0;
  int no_file_lines_ = 0;
  int entries_cut_ = 0;
  bool pending_cut_ = false;  // the pending entry reached kLongestLine
  std::string_view line_end_;  // of the files written, for the whole listing
};

// How a conversion ended: kOk, or the DOS result of the read or the write
// that failed (output tells which of the two files it was); and, for one
// that ended well, what the listing held and gave: its lines, those that
// hold any text (a character above the blank), the file lines written
// that begin with such a character (a lone page break lists nothing), the
// lines in column 1 that named no file and were written as text, and the
// files of the folder that no entry named.
struct ConversionStatus {
  int result = platform::kOk;
  bool output = false;
  int lines_read = 0;
  int text_lines = 0;
  int entries_written = 0;
  int no_file_lines = 0;
  std::vector<std::string> unnamed = {};
  int lines_cut = 0;  // lines, or single-line entries, cut at kLongestLine
  // With ADDFILES: the files added after the listing's lines, those of them
  // described from their archives and from the folder's DESCRIPT.ION, the
  // archives whose look failed (by what failed, in ArchiveStatus order),
  // and the files not added for a host name Maximus for UNIX cannot look
  // up (one with a blank or a control character).
  int added = 0;
  int from_archive = 0;
  int from_descript_ion = 0;
  std::vector<std::pair<platform::ArchiveStatus, int>> archive_faults = {};
  std::vector<std::string> not_added = {};
};

// Whether `found`, a file of a folder, is a listing the walk takes: the name
// FILESBBS gives, or, for a pattern *.EXT, a name that holds its last four
// characters.
bool IsListingName(const std::string& found, const std::string& pattern);

// Whether ADDFILES adds the folder's file `name` when no entry names it:
// a listing, or the folder's DESCRIPT.ION, is no file to fetch.
bool IsFileToAdd(const std::string& name, const Settings& s);

// The most of a listing line (or of a file's entry joined in single-line
// mode) that the conversion takes; the rest is left out. Maximus reads no
// more than 1,036 characters of a listing line (its file base builder 1,023,
// with at most 1,024 of an entry's description), single-line mode writes at
// most 1,026: a line sixty times longer is no listing a caller could read.
// So whatever a listing holds, the conversion's buffers stay within a few
// times this.
constexpr size_t kLongestLine = 64 * 1024;

// Read the open listing to its end and write the open output listing; the
// walk opens and closes both files. With ADDFILES on, the files of the
// folder that no entry names (its listings excepted) follow, one entry each,
// in the order of their DOS names. A listing of 0: the folder has none, and
// the output listing holds its files alone.
[[nodiscard]] ConversionStatus ConvertMultiLine(Context& c, int listing, int output,
                                  const std::string& download_path, FileInfoRecord& info);
[[nodiscard]] ConversionStatus ConvertSingleLine(Context& c, int listing, int output,
                                   const std::string& download_path, FileInfoRecord& info);

}  // namespace tarvik
