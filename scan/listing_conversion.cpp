// The listing conversion. Columns in the comments count from 1, as the
// listings' own layout does; the code indexes from 0. Lines are read as
// views and built in buffers the converters keep; in multi-line mode the
// output lines are made in place in a room of the converter's own and go
// into the output buffer half a kilobyte or so at a time.
#include "scan/listing_conversion.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ascii.h"
#include "platform/dos/dos_names.h"
#include "primitives/strings.h"
#include "scan/area_block.h"
#include "scan/file_description.h"
#include "scan/listing_fields.h"
#include "scan/number_text.h"

namespace tarvik {
namespace {

constexpr int kNameColumns = 12;
constexpr size_t kMultiLineLimit = 78;
constexpr std::string_view kBar = "| ";  // what starts a continuation, after the margin

constexpr char kSixteenBlanks[] = "                ";

bool On(int16_t setting) { return setting != 0; }

// Where the spaces that start the text end. Continuation lines start with
// dozens of them: looked at sixteen (or eight) at a time.
size_t SpacesAtStart(std::string_view text) {
  size_t first = 0;
#if defined(__SSE2__)
  const __m128i spaces = _mm_set1_epi8(' ');
  while (first + 16 <= text.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + first));
    const unsigned other =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, spaces))) & 0xFFFFu;
    if (other != 0) return first + static_cast<size_t>(__builtin_ctz(other));
    first += 16;
  }
#endif
  uint64_t word;
  while (first + 8 <= text.size() &&
         (std::memcpy(&word, text.data() + first, 8), word == 0x2020202020202020ULL)) {
    first += 8;
  }
  while (first < text.size() && text[first] == ' ') ++first;
  return first;
}

// What Trim keeps, without the copy: blanks (spaces and NULs) gone from
// both ends.
[[gnu::noinline]] std::string_view TrimmedBothEnds(std::string_view text) {
  size_t first = SpacesAtStart(text);
  while (first < text.size() && IsBlank(text[first])) ++first;
  size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// The same, looking no further for the usual line that starts and ends
// with text.
inline std::string_view TrimmedView(std::string_view text) {
  if (!text.empty() && !IsBlank(text.front()) && !IsBlank(text.back())) return text;
  return TrimmedBothEnds(text);
}

// What TrimRight keeps, without the copy.
std::string_view TrimmedRightView(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Grows `out` by `count` bytes and gives where they start, to be filled.
char* Extend(std::string& out, size_t count) {
  const size_t at = out.size();
  out.resize(at + count);
  return out.data() + at;
}

// One output line: the text and the line end.
void AppendLine(std::string& out, std::string_view text, std::string_view line_end) {
  Put(Put(Extend(out, text.size() + line_end.size()), text), line_end);
}

// A continuation line's text: trimmed, and the tabs it is indented with
// gone as its blanks are (no description starts with a tab).
std::string_view ContinuationText(std::string_view line) {
  std::string_view text = TrimmedView(line);
  while (!text.empty() && (text.front() == '\t' || IsBlank(text.front()))) text.remove_prefix(1);
  return text;
}

// True when the text holds a character above the blank: not only blanks,
// tabs or page breaks.
bool HoldsText(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

// A file line written counts as an entry when its first character is one
// above the blank: a line of a lone page break lists nothing.
bool StartsEntry(std::string_view line) {
  return !line.empty() && static_cast<unsigned char>(line[0]) > ' ';
}

// The column of a line's first character that is neither a blank nor a
// tab, 0 when there is none; a tab reaches the next of the stops every eight
// columns, as the screen shows it. `first` is where the line's leading
// spaces end.
int FirstTextColumn(std::string_view line, size_t first) {
  if (first == line.size()) return 0;
  if (line[first] != '\t') return static_cast<int>(first) + 1;
  int column = static_cast<int>(first) + 1;
  for (size_t i = first; i < line.size(); ++i) {
    if (line[i] == '\t') {
      column = (column - 1) / 8 * 8 + 9;
    } else if (line[i] == ' ') {
      ++column;
    } else {
      return column;
    }
  }
  return 0;
}

// Whether a host name can stand first on a listing line for Maximus for
// UNIX, which takes the line's first word as the name of the file and looks
// for it on the disk as it is written: one word of printable characters.
bool UnixListable(std::string_view host_name) {
  return !host_name.empty() && std::none_of(host_name.begin(), host_name.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
  });
}

// The entries of the folder's files that no entry named, after the
// listing's lines; kOk, or the result of the write that failed.
template <class Converter, class WriteOut>
int AddFolderFiles(Context& c, Converter& converter, const std::string& download_path,
                   std::string& out, const WriteOut& write_out, ConversionStatus& done) {
  const Settings& s = c.run.settings;
  const bool unix_names = ForMaximusUnix(s);
  FolderDescriber describer(c.machine, download_path);
  std::vector<int> faults(static_cast<size_t>(platform::ArchiveStatus::kTooMuchWork) + 1);
  for (const std::string& name : done.unnamed) {
    if (!IsFileToAdd(name, s)) continue;
    const FolderDescriber::File file = describer.Describe(name);
    if (platform::IsArchiveFault(file.archive)) ++faults[static_cast<size_t>(file.archive)];
    if (unix_names && !UnixListable(file.host_name)) {
      done.not_added.push_back(name);
      continue;
    }
    converter.AddFile(name, unix_names ? std::string_view(file.host_name) : name, file.lines,
                      out);
    ++done.added;
    done.from_archive += file.source == DescriptionSource::kArchive ? 1 : 0;
    done.from_descript_ion += file.source == DescriptionSource::kDescriptIon ? 1 : 0;
    if (out.size() + converter.Held() >= platform::TextFiles::kWriteSize) converter.Pass(out);
    if (const int result = write_out(); result != platform::kOk) return result;
    c.machine.PresentSometimes();
  }
  converter.Pass(out);
  for (size_t i = 0; i < faults.size(); ++i) {
    if (faults[i] > 0) {
      done.archive_faults.emplace_back(static_cast<platform::ArchiveStatus>(i), faults[i]);
    }
  }
  return write_out();
}

template <class Converter>
ConversionStatus Run(Context& c, Converter& converter, int listing, int output,
                     const std::string& download_path) {
  platform::TextFiles& files = c.machine.files;
  // A line is read as a view of the file's buffer (copied only when it
  // crosses the buffer's edge) and its output made in the output file's
  // own buffer: no line is copied on its way through.
  std::string spill;
  std::string_view line;
  std::string* const buffer = files.TextBuffer(output);
  // An output that takes no lines in place gets them through WriteText,
  // which says why it takes none.
  std::string refused;
  std::string& out = buffer != nullptr ? *buffer : refused;
  auto write_out = [&]() -> int {
    if (buffer != nullptr) {
      // Most lines leave the buffer below what TextWritten acts on.
      return buffer->size() < platform::TextFiles::kWriteSize ? platform::kOk
                                                               : files.TextWritten(output);
    }
    // Nothing is held back for it: the first line made fails at once, as
    // its own write would, and the listing is read no further.
    converter.Pass(refused);
    if (refused.empty()) return platform::kOk;
    const int result = files.WriteText(output, refused);
    refused.clear();
    return result;
  };
  if (listing != 0) files.LimitLines(listing, kLongestLine);
  int lines_read = 0;
  while (listing != 0 && files.ReadLineView(listing, line, spill)) {
    ++lines_read;
    converter.Line(line, out);
    // Lines held back go on before they would reach the size the buffer is
    // written at, so that it is written after the same line as if each
    // line had gone on at once.
    if (out.size() + converter.Held() >= platform::TextFiles::kWriteSize) converter.Pass(out);
    if (const int result = write_out(); result != platform::kOk) return {result, true};
    // A long listing is work without a key read: let the terminal keep up.
    c.machine.PresentSometimes();
  }
  // What was held back is written first: a write that fails is reported as
  // it would have been had those lines gone on at once.
  converter.Pass(out);
  if (const int result = write_out(); result != platform::kOk) return {result, true};
  if (const int result = listing != 0 ? files.LastResult(listing) : platform::kOk;
      result != platform::kOk) {
    return {result, false};
  }
  converter.End(out);
  if (const int result = write_out(); result != platform::kOk) return {result, true};
  ConversionStatus done;
  done.lines_read = lines_read;
  done.text_lines = converter.TextLines();
  done.entries_written = converter.EntriesWritten();
  done.no_file_lines = converter.NoFileLines();
  done.unnamed = converter.Unnamed();
  done.lines_cut = (listing != 0 ? files.CutLines(listing) : 0) + converter.EntriesCut();
  if (On(c.run.settings.ADDFILES)) {
    if (const int result = AddFolderFiles(c, converter, download_path, out, write_out, done);
        result != platform::kOk) {
      return {result, true};
    }
  }
  return done;
}

// The longest line RemoveSizeDate makes of `original`: the name columns,
// the gap and all that follows them.
size_t RemovedSizeLimit(std::string_view original, int gap) {
  return static_cast<size_t>(kNameColumns) + static_cast<size_t>(std::max(0, gap)) +
         original.size();
}

// RemoveSizeDate's line written at `to`, which has room for
// RemovedSizeLimit bytes; gives its length. In line where it is used: it
// is most of the work of a file line.
[[gnu::always_inline]] inline size_t RemoveSizeDateAt(const Settings& s, std::string_view original,
                                                      int gap, char* to) {
  const int length = static_cast<int>(original.size());
  // Columns STARTCOLUMN to ENDCOLUMN read as blanks; the text is not copied
  // to blank them, the result is built once.
  int blank_from = std::max<int>(1, s.STARTCOLUMN);
  int blank_to = std::min<int>(s.ENDCOLUMN, length);
  // A word across either edge of the columns was read whole as a field
  // (12:30 of "01-02-95 12:30" with column 31 on its "1"): it goes whole,
  // so no fragment of it is left before the description.
  if (blank_from <= blank_to) {
    while (blank_from > 1 && original[blank_from - 1] != ' ' && original[blank_from - 2] != ' ') {
      --blank_from;
    }
    while (blank_to < length && original[blank_to - 1] != ' ' && original[blank_to] != ' ') {
      ++blank_to;
    }
  }
  // The first column from `from` to `to` that is past the end or holds a
  // non-blank, 0 if none; the blanked columns are stepped over whole.
  auto first_text = [&](int from, int to) {
    for (int column = from; column <= to; ++column) {
      if (column >= blank_from && column <= blank_to) {
        column = blank_to;
      } else if (column > length || original[column - 1] != ' ') {
        return column;
      }
    }
    return 0;
  };
  // The description starts at the first non-blank of columns 13 to 35; a
  // column past the end counts as non-blank (the description is empty).
  int description = first_text(13, 35);
  // Columns 13 to 35 all blank: the description sits further right, after
  // a wide gap; it starts at the first non-blank after column 35 (or is
  // empty). Never a column remembered from another line.
  if (description == 0) {
    description = first_text(36, length);
    if (description == 0) description = std::max(36, length + 1);
  }
  const int name_end = std::min(kNameColumns, length);
  const size_t blanks = static_cast<size_t>(std::max(0, gap));
  const std::string_view rest =
      description <= length ? original.substr(static_cast<size_t>(description - 1))
                            : std::string_view();
  char* const start = to;
  if (original.size() >= 16 && blanks <= 16) {
    // Copies of a fixed size, which cost no call: the room holds the name
    // columns, the gap and 16 bytes or more after them, and the rest,
    // copied last, writes over what lands past the name and the gap.
    std::memcpy(to, original.data(), 16);
    to += name_end;
    std::memcpy(to, kSixteenBlanks, 16);
  } else {
    to = Put(to, original.substr(0, static_cast<size_t>(name_end)));
    std::memset(to, ' ', blanks);
  }
  char* rest_at = to + blanks;
  Put(rest_at, rest);
  // Blank what falls in the blanked columns, in both pieces.
  const int name_to = std::min(blank_to, name_end);
  if (blank_from <= name_to) {
    std::memset(start + blank_from - 1, ' ', static_cast<size_t>(name_to - blank_from + 1));
  }
  const int rest_from = std::max(blank_from, description);
  if (rest_from <= blank_to) {
    std::memset(rest_at + (rest_from - description), ' ',
                static_cast<size_t>(blank_to - rest_from + 1));
  }
  return static_cast<size_t>(rest_at - start) + rest.size();
}

}  // namespace

void RemoveSizeDate(const Settings& s, std::string_view original, int gap, std::string& result) {
  result.resize(RemovedSizeLimit(original, gap));
  result.resize(RemoveSizeDateAt(s, original, gap, result.data()));
}

SizeDateInserter::SizeDateInserter(platform::Machine& m, const std::string& download_path,
                                   FileInfoRecord& info)
    : machine_(m), info_(info), path_(download_path) {
  if (path_.empty() || path_.back() != '\\') path_ += '\\';
  folder_size_ = path_.size();
}

bool SizeDateInserter::LookUp(bool files_only) {
  // Year 0 marks "not found"; set it here too, because a refused name (a
  // path over 64 characters) leaves the record as it was.
  info_.Year = 0;
  GetFileInfo(machine_, path_, info_);
  return info_.Year != 0 && !(files_only && (info_.Attribute & platform::kDirectory) != 0);
}

bool SizeDateInserter::LookUp(const std::string& name) {
  if (name.empty()) return false;
  path_.resize(folder_size_);
  path_.append(name);
  return LookUp(true);
}

void SizeDateInserter::Insert(std::string_view original, std::string& result) {
  const std::string_view text = TrimmedView(original);
  if (text.size() <= kNameColumns) {
    result.assign(text);
    return;
  }
  const std::string_view listed = TrimmedView(text.substr(0, kNameColumns));
  path_.resize(folder_size_);
  // PACMAN   ZIP: an eight-plus-three name with a blank for the dot.
  if (listed.size() == 12 && listed.find('.') == std::string_view::npos && listed[8] == ' ') {
    path_.append(TrimmedRightView(listed.substr(0, 8)));
    path_ += '.';
    path_.append(listed.substr(9, 3));
  } else {
    path_.append(listed);
  }
  const std::string_view name = std::string_view(path_).substr(folder_size_);
  // A name with wildcards (a header line of stars) is never looked up: it
  // would pick up whatever file matches it.
  bool found = !name.empty() && !platform::HasWildcards(name) && LookUp(false);
  if (!found) {
    // The file may be there under a name written otherwise; a line whose
    // first columns name no file at all is no entry and stays as it is.
    FindOtherNameForms(text, name, forms_);
    found = LookUp(forms_.apart) || LookUp(forms_.first_word);
    if (!found && !forms_.names_a_file) {
      result.assign(text);
      return;
    }
  }
  std::string_view rest = text.substr(kNameColumns);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  PutFields(text.substr(0, kNameColumns), found, rest, result);
}

void SizeDateInserter::InsertFor(const std::string& dos_name, std::string_view name_columns,
                                 std::string_view rest, std::string& result) {
  PutFields(name_columns, LookUp(dos_name), rest, result);
}

void SizeDateInserter::PutFields(std::string_view name_columns, bool found, std::string_view rest,
                                 std::string& result) {
  // Columns 13 to 33: the size right-aligned in 14 to 21 (a longer one
  // pushes the date right), the date in 24 to 31; blank for no file, so
  // nothing of another file's is shown and the description stays in place.
  char digits[16];
  size_t size_width = 8;
  size_t digit_count = 0;
  if (found) {
    digit_count = static_cast<size_t>(
        std::to_chars(digits, digits + sizeof digits, info_.Size).ptr - digits);
    size_width = std::max(size_width, digit_count);
  }
  const size_t fields = 1 + size_width + 12;
  result.clear();
  char* to = Put(Extend(result, name_columns.size() + fields + rest.size()), name_columns);
  std::memset(to, ' ', fields);
  if (found) {
    to += 1 + size_width - digit_count;
    to = Put(to, std::string_view(digits, digit_count)) + 2;
    to = PutPad2(to, info_.Month);
    *to++ = '-';
    to = PutPad2(to, info_.Day);
    *to++ = '-';
    to = PutPad2(to, info_.Year) + 2;
  } else {
    to += fields;
  }
  Put(to, rest);
}

namespace {

// The word of `text` that starts at `at` (blanks before it skipped), and
// where it ends.
std::string_view WordAt(std::string_view text, size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  const size_t start = at;
  while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
  return text.substr(start, at - start);
}

bool IsFolderMark(std::string_view word) {
  return word.size() == 5 && word[0] == '<' && platform::AsciiUpper(word[1]) == 'D' &&
         platform::AsciiUpper(word[2]) == 'I' && platform::AsciiUpper(word[3]) == 'R' &&
         word[4] == '>';
}

// A line of DIR for a folder: its name (perhaps with an extension of its
// own) and <DIR>.
bool IsFolderLine(std::string_view text, size_t first_word_end) {
  size_t at = first_word_end;
  const std::string_view second = WordAt(text, at);
  if (IsFolderMark(second)) return true;
  return second.size() <= 3 && IsFolderMark(WordAt(text, at));
}

}  // namespace

EntryJudge::Verdict EntryJudge::Judge(std::string_view text) {
  if (!files_.Known() || text.empty() || static_cast<unsigned char>(text[0]) <= ' ') {
    return Verdict::kEntry;
  }
  // The word Maximus takes for the name ends at a blank or a tab. A file's
  // name has neither, nor any other character up to the blank, and is 12
  // characters at most: looking that far tells most lines.
  const size_t limit = std::min<size_t>(text.size(), kNameColumns + 1);
  size_t name_end = 0;
  while (name_end < limit && static_cast<unsigned char>(text[name_end]) > ' ') ++name_end;
  if (name_end <= static_cast<size_t>(kNameColumns)) {
    if (const int place = files_.Find(text.substr(0, name_end)); place >= 0) {
      files_.MarkNamed(place);
      return Verdict::kEntry;
    }
  }
  // What follows is the way of the lines that are no entry as they stand:
  // headings, rules, DIR's lines.
  size_t word_end = 0;
  while (word_end < text.size() && text[word_end] != ' ' && text[word_end] != '\t') ++word_end;
  const std::string_view word = text.substr(0, word_end);
  if (word == "." || word == "..") return Verdict::kLeftOut;
  FindOtherNameForms(text, TrimmedView(text.substr(0, kNameColumns)), forms_);
  if (!forms_.apart.empty()) {
    if (const int place = files_.Find(forms_.apart); place >= 0) {
      files_.MarkNamed(place);
      // The joined name fills the columns the name took, 12 at least,
      // never fewer than the line has: its extension may end past column
      // 12, and no word is split.
      const size_t width = std::min(text.size(), std::max<size_t>(kNameColumns, forms_.apart_end));
      joined_.assign(forms_.apart);
      joined_.resize(width, ' ');
      joined_.append(text.substr(width));
      return Verdict::kJoined;
    }
  }
  if (IsFolderLine(text, word_end)) return Verdict::kLeftOut;
  return Verdict::kText;
}

namespace {

// Where an added file's description starts, after its name columns: column
// 16, where the area's entries have theirs with REMOVEDATE.
constexpr size_t kAddedGap = 3;

// The first line of an added file's entry, in `line` or `dated` (the view
// given says which): the name as written, padded to the name columns, then
// the size and date under GETDATE, then the description's first line.
std::string_view AddedLine(const Settings& s, SizeDateInserter& inserter,
                           const std::string& dos_name, std::string_view written,
                           const std::vector<std::string>& description, std::string& line,
                           std::string& dated) {
  const std::string_view first =
      description.empty() ? std::string_view()
                          : std::string_view(description[0]).substr(0, kLongestLine);
  line.assign(written);
  if (line.size() < static_cast<size_t>(kNameColumns)) line.resize(kNameColumns, ' ');
  if (On(s.GETDATE)) {
    inserter.InsertFor(dos_name, line, first, dated);
    return TrimmedRightView(dated);
  }
  line.append(kAddedGap, ' ');
  line.append(first);
  return TrimmedRightView(line);
}

}  // namespace

// --- Multi-line mode --------------------------------------------------------

void LineRoom::Grow(size_t count) {
  // Doubling: a listing's room reaches its longest line in a few steps.
  room_.resize(std::max({room_.size() * 2, size_ + count, size_t{1024}}));
}

MultiLineConverter::MultiLineConverter(platform::Machine& m, const Settings& s,
                                       const std::string& download_path, FileInfoRecord& info)
    : settings_(s),
      inserter_(m, download_path, info),
      judge_(m, download_path),
      margin_(static_cast<size_t>(std::max<int>(0, s.LEFTMARGIN))),
      line_end_(m.files.LineEnd()) {
  bar_size_ = margin_ + kBar.size();
  // Room past the bar for MakeLine's copy of a fixed size.
  bar_.reserve(std::max(bar_size_, kBarCopy));
  bar_.assign(margin_, ' ');
  bar_.append(kBar);
  if (bar_.size() < kBarCopy) bar_.resize(kBarCopy);
  line_end_.copy(line_end_pair_, sizeof line_end_pair_);
}

inline char* MultiLineConverter::PutLineEnd(char* to) const {
  // The usual line end (CR LF, or LF alone) is copied as two bytes of a
  // fixed size, which costs no call: a second byte past a lone LF lies in
  // the room's slack and is written over by what comes next.
  if (line_end_.size() > sizeof line_end_pair_) return Put(to, line_end_);
  std::memcpy(to, line_end_pair_, sizeof line_end_pair_);
  return to + line_end_.size();
}

// One output line: the first `prefix` bytes of bar_, the text and the line
// end.
inline void MultiLineConverter::MakeLine(size_t prefix, std::string_view text) {
  char* to = made_.Extend(prefix + text.size() + line_end_.size());
  if (prefix <= kBarCopy) {
    // One copy of a fixed size, with no call: what it puts past the prefix
    // is written over by the text and the line end, or lies in the room's
    // slack.
    std::memcpy(to, bar_.data(), kBarCopy);
  } else {
    std::memcpy(to, bar_.data(), prefix);
  }
  PutLineEnd(Put(to + prefix, text));
}

[[gnu::always_inline]] inline void MultiLineConverter::MakeLines(std::string_view line) {
  // No file name starts with a tab: a line indented with one is a
  // continuation, as one indented with blanks.
  const bool file_line = !line.empty() && line[0] != ' ' && line[0] != '\t';
  if (!file_line) {
    // A line indented with blanks is trimmed of blanks alone (a tab after
    // them is kept); one indented with tabs loses the tabs and blanks.
    const std::string_view text =
        !line.empty() && line[0] == '\t' ? ContinuationText(line) : TrimmedView(line);
    text_lines_ += HoldsText(text) ? 1 : 0;
    // Everything before the first file line is a header: dropped.
    if (started_) Continuation(text);
    return;
  }
  started_ = true;
  const bool entry = StartsEntry(line);
  text_lines_ += entry || HoldsText(line) ? 1 : 0;
  std::string_view text = TrimmedView(line);
  switch (judge_.Judge(text)) {
    case EntryJudge::Verdict::kLeftOut:
      return;
    case EntryJudge::Verdict::kText:
      ++no_file_lines_;
      TextLine(text);
      return;
    case EntryJudge::Verdict::kJoined:
      text = judge_.Joined();
      break;
    case EntryJudge::Verdict::kEntry:
      break;
  }
  entries_ += entry ? 1 : 0;
  // The size and date columns are blanked only where they hold a size and
  // a date (or nothing): a heading, a rule of box characters or a
  // description that starts early is text and keeps every character.
  if (On(settings_.REMOVEDATE) && text.size() >= 34 &&
      HoldsSizeAndDate(text, settings_.STARTCOLUMN, settings_.ENDCOLUMN)) {
    if (!On(settings_.GETDATE)) {
      RemovedLine(text);
      return;
    }
    removed_.Clear();
    char* const to = removed_.Extend(RemovedSizeLimit(text, 3));
    text = std::string_view(to, RemoveSizeDateAt(settings_, text, 3, to));
  }
  if (On(settings_.GETDATE)) {
    inserter_.Insert(text, dated_);
    text = dated_;
  }
  if (On(settings_.MAKEMULTI) && text.size() > kMultiLineLimit) {
    BreakLongLine(text);
  } else {
    MakeLine(0, text);
  }
}

void MultiLineConverter::Line(std::string_view line, std::string& out) {
  MakeLines(line);
  if (Held() >= kPassSize) Pass(out);
}

void MultiLineConverter::RemovedLine(std::string_view text) {
  // Made straight where its output line goes, for most lines are short
  // enough to stay whole; one that is broken is broken from a copy, since
  // its pieces are made where it lies.
  const size_t at = made_.Lines().size();
  char* const to = made_.Extend(RemovedSizeLimit(text, 3) + line_end_.size());
  const size_t size = RemoveSizeDateAt(settings_, text, 3, to);
  if (On(settings_.MAKEMULTI) && size > kMultiLineLimit) {
    removed_.Clear();
    char* const copy = removed_.Extend(size);
    std::memcpy(copy, to, size);
    made_.Keep(at);
    BreakLongLine(std::string_view(copy, size));
    return;
  }
  PutLineEnd(to + size);
  made_.Keep(at + size + line_end_.size());
}

namespace {

// A text line's bytes at `to`: a blank, then the text, whose first
// characters are no bar or plus (Maximus would join the line to the entry
// above): such ones become blanks. Gives where it ends.
char* PutTextLine(char* to, std::string_view text) {
  *to = ' ';
  char* const end = Put(to + 1, text);
  for (char* at = to + 1; at < end && (*at == '|' || *at == '+'); ++at) *at = ' ';
  return end;
}

}  // namespace

void MultiLineConverter::TextLine(std::string_view text) {
  // Its size and date columns go as an entry's do; it gets no size and
  // date of a file, and is never broken into continuation lines.
  if (On(settings_.REMOVEDATE) && text.size() >= 34 &&
      HoldsSizeAndDate(text, settings_.STARTCOLUMN, settings_.ENDCOLUMN)) {
    removed_.Clear();
    char* const to = removed_.Extend(RemovedSizeLimit(text, 3));
    text = std::string_view(to, RemoveSizeDateAt(settings_, text, 3, to));
  }
  PutLineEnd(PutTextLine(made_.Extend(1 + text.size() + line_end_.size()), text));
}

void MultiLineConverter::Continuation(std::string_view text) {
  const bool has_bar = !text.empty() && text[0] == '|';
  MakeLine(has_bar ? margin_ : bar_size_, text);
}

void MultiLineConverter::AddFile(const std::string& dos_name, std::string_view written,
                                 const std::vector<std::string>& description, std::string& out) {
  const std::string_view text = AddedLine(settings_, inserter_, dos_name, written, description,
                                          added_, dated_);
  if (On(settings_.MAKEMULTI) && text.size() > kMultiLineLimit) {
    BreakLongLine(text);
  } else {
    MakeLine(0, text);
  }
  // The description's own lines, each a continuation line with its indent
  // kept (a DIZ lays its text out with blanks).
  for (size_t i = 1; i < description.size(); ++i) MakeLine(bar_size_, description[i]);
  if (Held() >= kPassSize) Pass(out);
}

namespace {

// The last blank of text[from..to] (to < text.size()), or npos: what
// rfind(' ', to) finds, when it is not before `from`. Sixteen bytes at a
// time where the machine can, from the end: the blank is most often in
// the last word or two.
size_t LastBlank(std::string_view text, size_t from, size_t to) {
  size_t end = to + 1;  // what is still to be looked at: text[from..end)
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  while (end - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end - 16));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blanks)));
    if (hits != 0) return end - 16 + static_cast<size_t>(31 - __builtin_clz(hits));
    end -= 16;
  }
#endif
  while (end > from) {
    if (text[--end] == ' ') return end;
  }
  return std::string_view::npos;
}

}  // namespace

void MultiLineConverter::BreakLongLine(std::string_view line) {
  const size_t cut = LastBlank(line, 0, kMultiLineLimit - 1);
  if (cut == std::string_view::npos) {
    MakeLine(0, line);  // one word longer than the line: written whole
    return;
  }
  MakeLine(0, line.substr(0, cut));
  // The rest is walked by position, not cut off the front piece by piece,
  // so a line of a megabyte costs no more than its length; each piece is
  // trimmed in place and copied once, after the margin.
  size_t start = cut + 1;
  const int width = 75 - settings_.LEFTMARGIN;
  auto emit = [&](size_t from, size_t to) {
    MakeLine(bar_size_, TrimmedView(line.substr(from, to - from)));
  };
  // A margin wider than the screen leaves no room: the rest goes whole.
  while (start < line.size() && static_cast<int>(line.size() - start) > width) {
    const size_t blank =
        width >= 1 ? LastBlank(line, start, start + width - 1) : std::string_view::npos;
    if (blank == std::string_view::npos) {
      emit(start, line.size());
      start = line.size();
    } else {
      emit(start, blank);
      start = blank + 1;
    }
  }
  if (!TrimmedView(line.substr(start)).empty()) emit(start, line.size());
}

// --- Single-line mode -------------------------------------------------------

void SingleLineConverter::Line(std::string_view line, std::string& out) {
  const size_t first = SpacesAtStart(line);
  const int column = FirstTextColumn(line, first);
  text_lines_ += HoldsText(line.substr(first)) ? 1 : 0;
  Kind kind = Kind::kOther;
  if (column == 1) {
    const unsigned char ch = static_cast<unsigned char>(line[0]);
    kind = (ch > 128 || ch == 126) ? Kind::kOther : Kind::kFile;
  } else if (column >= 13 || (column > 1 && line[0] == '\t')) {
    // Column 13 cannot start a file name, so it is read like 14 onward: a
    // description carried on from the line before, when there is one. No
    // file name starts with a tab either: a line that does is carried on
    // too, wherever its tabs take its text.
    const bool carries_on = previous_ == Kind::kFile || previous_ == Kind::kContinuation;
    kind = carries_on ? Kind::kContinuation : Kind::kOther;
  }
  switch (kind) {
    case Kind::kFile:
      FlushEntry(out);
      pending_.assign(line);
      break;
    case Kind::kContinuation:
      Carry(line);
      break;
    default:
      FlushEntry(out);
      break;
  }
  previous_ = kind;
}

void SingleLineConverter::Carry(std::string_view line) {
  std::string_view text = ContinuationText(line);
  if (!text.empty() && text[0] == '|') text.remove_prefix(1);
  const bool text_blank = !text.empty() && text[0] == ' ';
  const bool entry_blank = !pending_.empty() && pending_.back() == ' ';
  if (!text_blank && !entry_blank) pending_ += ' ';
  // An entry of a million continuation lines would grow without end.
  if (pending_.size() + text.size() > kLongestLine) {
    text = text.substr(0, kLongestLine - std::min(kLongestLine, pending_.size()));
    pending_cut_ = true;
  }
  pending_.append(text);
}

void SingleLineConverter::CutToLength(std::string& entry) const {
  if (settings_.LINELENGTH >= 0 && entry.size() > static_cast<size_t>(settings_.LINELENGTH)) {
    entry.resize(settings_.LINELENGTH);
  }
}

void SingleLineConverter::AddFile(const std::string& dos_name, std::string_view written,
                                  const std::vector<std::string>& description, std::string& out) {
  FlushEntry(out);
  const std::string_view first = AddedLine(settings_, inserter_, dos_name, written, description,
                                           scratch_, pending_);
  if (first.data() != pending_.data()) pending_.assign(first);
  pending_.resize(first.size());
  for (size_t i = 1; i < description.size(); ++i) Carry(description[i]);
  pending_cut_ = false;
  CutToLength(pending_);
  AppendLine(out, pending_, line_end_);
  pending_.clear();
}

void SingleLineConverter::FlushEntry(std::string& out) {
  entries_cut_ += pending_cut_ ? 1 : 0;
  pending_cut_ = false;
  if (pending_.empty()) return;
  // Each step writes the entry's next form into scratch_ and swaps, so both
  // buffers are kept for the next entry.
  std::string& entry = pending_;
  bool text = false;
  switch (judge_.Judge(entry)) {
    case EntryJudge::Verdict::kLeftOut:
      entry.clear();
      return;
    case EntryJudge::Verdict::kText:
      text = true;
      ++no_file_lines_;
      break;
    case EntryJudge::Verdict::kJoined:
      scratch_.assign(judge_.Joined());
      entry.swap(scratch_);
      break;
    case EntryJudge::Verdict::kEntry:
      break;
  }
  // An entry whose size and date columns hold other text (a heading, a
  // description that starts early) keeps every character: nothing is
  // blanked, and the gap after its name is neither widened nor closed.
  // Shorter entries are not looked at: they lose no columns.
  const bool remove =
      On(settings_.REMOVEDATE) &&
      (entry.size() < 34 || HoldsSizeAndDate(entry, settings_.STARTCOLUMN, settings_.ENDCOLUMN));
  if (remove && entry.size() >= 34) {
    RemoveSizeDate(settings_, entry, 4, scratch_);
    entry.swap(scratch_);
  }
  // Every entry gets its size and date alike, whatever line ends it; a
  // text line gets none.
  if (On(settings_.GETDATE) && !text) {
    inserter_.Insert(entry, scratch_);
    entry.swap(scratch_);
  }
  CutToLength(entry);
  if (remove && entry.size() > 16) {
    // Columns 13 to 15 become blank: a text that began there moves right.
    for (size_t index = 12; index <= 14; ++index) {
      if (entry[index] != ' ') entry.insert(index, 1, ' ');
    }
  }
  if (remove && entry.size() > 19) {
    // Up to three blanks of the gap go, so the description starts in
    // column 16; a blank after a word is never taken.
    for (size_t index = 15; index <= 17; ++index) {
      bool all_blank = true;
      for (size_t i = 12; i <= index; ++i) all_blank = all_blank && entry[i] == ' ';
      if (all_blank) entry.erase(index, 1);
    }
  }
  if (text) {
    // The blank in front takes one of the line's characters.
    scratch_.resize(entry.size() + 1);
    PutTextLine(scratch_.data(), entry);
    entry.swap(scratch_);
    if (settings_.LINELENGTH >= 1 && entry.size() > static_cast<size_t>(settings_.LINELENGTH)) {
      entry.resize(settings_.LINELENGTH);
    }
  } else if (!entry.empty()) {
    entries_ += StartsEntry(entry) ? 1 : 0;
  }
  if (!entry.empty()) AppendLine(out, entry, line_end_);
  entry.clear();
}

bool IsListingName(const std::string& found, const std::string& pattern) {
  if (found == pattern) return true;
  if (pattern.find("*.") == std::string::npos) return false;
  const std::string tail = pattern.size() > 4 ? pattern.substr(pattern.size() - 4) : pattern;
  return found.find(tail) != std::string::npos;
}

bool IsFileToAdd(const std::string& name, const Settings& s) {
  return !IsListingName(name, s.FILESBBS) && name != "DESCRIPT.ION";
}

ConversionStatus ConvertMultiLine(Context& c, int listing, int output,
                                  const std::string& download_path, FileInfoRecord& info) {
  MultiLineConverter converter(c.machine, c.run.settings, download_path, info);
  return Run(c, converter, listing, output, download_path);
}

ConversionStatus ConvertSingleLine(Context& c, int listing, int output,
                                   const std::string& download_path, FileInfoRecord& info) {
  SingleLineConverter converter(c.machine, c.run.settings, download_path, info);
  return Run(c, converter, listing, output, download_path);
}

}  // namespace tarvik
