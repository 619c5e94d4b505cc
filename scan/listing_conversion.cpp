// The listing conversion. Columns in the comments count from 1, as the
// listings' own layout does; the code indexes from 0.
#include "scan/listing_conversion.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "primitives/strings.h"
#include "scan/number_text.h"

namespace tarvik {
namespace {

constexpr int kNameColumns = 12;
constexpr size_t kMultiLineLimit = 78;

bool On(int16_t setting) { return setting != 0; }

// Pad2 of the number, appended without building its text (three a line).
void AppendPad2(std::string& out, int16_t n) {
  if (n < 0) {
    out += Pad2(n);
    return;
  }
  out += static_cast<char>('0' + n / 10 % 10);
  out += static_cast<char>('0' + n % 10);
}

// What Trim keeps, without the copy: blanks (spaces and NULs) gone from
// both ends.
std::string_view TrimmedView(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

constexpr std::string_view kLineEnd = "\r\n";

void AppendLine(std::string& out, std::string_view text) {
  out.append(text);
  out.append(kLineEnd);
}

// What TrimRight keeps, without the copy.
std::string_view TrimmedRightView(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// Sizes and dates are put in for a real file only: a header line made of
// stars or question marks would otherwise pick up whatever file matches it.
bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string::npos; }

// The decimal text of the number (as std::to_string writes it), blanks in
// front up to `width`; a longer number is written whole.
void AppendRightAligned(std::string& out, int32_t n, size_t width) {
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, n);
  const size_t length = static_cast<size_t>(end.ptr - digits);
  if (length < width) out.append(width - length, ' ');
  out.append(digits, length);
}

template <class Converter>
ConversionStatus Run(Context& c, Converter& converter, int listing, int output) {
  platform::TextFiles& files = c.machine.files;
  // Both kept for the whole listing: a line costs no allocation once they
  // have grown to the longest line and its output.
  std::string line;
  std::string out;
  auto write_out = [&]() -> int {
    if (out.empty()) return platform::kOk;
    const int result = files.WriteText(output, out);
    out.clear();
    return result;
  };
  while (files.ReadLine(listing, line)) {
    converter.Line(line, out);
    if (const int result = write_out(); result != platform::kOk) return {result, true};
    // A long listing is work without a key read: let the terminal keep up.
    c.machine.PresentSometimes();
  }
  if (const int result = files.LastResult(listing); result != platform::kOk) {
    return {result, false};
  }
  converter.End(out);
  if (const int result = write_out(); result != platform::kOk) return {result, true};
  return {};
}

}  // namespace

void RemoveSizeDate(const Settings& s, std::string_view original, int gap, std::string& result) {
  const int length = static_cast<int>(original.size());
  // Columns STARTCOLUMN to ENDCOLUMN read as blanks; the text is not copied
  // to blank them, the result is built once.
  const int blank_from = std::max<int>(1, s.STARTCOLUMN);
  const int blank_to = std::min<int>(s.ENDCOLUMN, length);
  auto at = [&](int column) {
    return column >= blank_from && column <= blank_to ? ' ' : original[column - 1];
  };
  // The description starts at the first non-blank of columns 13 to 35; a
  // column past the end counts as non-blank (the description is empty).
  int description = 0;
  for (int column = 13; column <= 35; ++column) {
    if (column > length || at(column) != ' ') {
      description = column;
      break;
    }
  }
  // Columns 13 to 35 all blank: the description sits further right, after
  // a wide gap; it starts at the first non-blank after column 35 (or is
  // empty). Never a column remembered from another line.
  if (description == 0) {
    description = 36;
    while (description <= length && at(description) == ' ') ++description;
  }
  const int name_end = std::min(kNameColumns, length);
  result.assign(original.substr(0, static_cast<size_t>(name_end)));
  result.append(static_cast<size_t>(std::max(0, gap)), ' ');
  const size_t rest_at = result.size();
  if (description <= length) result.append(original.substr(static_cast<size_t>(description - 1)));
  // Blank what falls in the blanked columns, in both pieces.
  auto blank = [&](size_t position, int from, int to) {
    if (from > to) return;
    const size_t count = static_cast<size_t>(to - from + 1);
    result.replace(position, count, count, ' ');
  };
  blank(static_cast<size_t>(blank_from - 1), blank_from, std::min(blank_to, name_end));
  const int rest_from = std::max(blank_from, description);
  blank(rest_at + static_cast<size_t>(rest_from - description), rest_from, blank_to);
}

void InsertSizeDate(platform::Machine& m, std::string_view original,
                    const std::string& download_path, FileInfoRecord& info, std::string& result,
                    std::string& name, std::string& path) {
  const std::string_view text = TrimmedView(original);
  if (text.size() <= kNameColumns) {
    result.assign(text);
    return;
  }
  const std::string_view listed = TrimmedView(text.substr(0, kNameColumns));
  // PACMAN   ZIP: an eight-plus-three name with a blank for the dot.
  if (listed.size() == 12 && listed.find('.') == std::string_view::npos && listed[8] == ' ') {
    name.assign(TrimmedRightView(listed.substr(0, 8)));
    name += '.';
    name.append(listed.substr(9, 3));
  } else {
    name.assign(listed);
  }
  bool found = false;
  if (!name.empty() && !HasWildcard(name)) {
    path.assign(download_path);
    if (path.empty() || path.back() != '\\') path += '\\';
    path += name;
    // Year 0 marks "not found"; set it here too, because a refused name
    // (a path over 64 characters) leaves the record as it was.
    info.Year = 0;
    GetFileInfo(m, path, info);
    found = info.Year != 0;
  }
  std::string_view rest = text.substr(kNameColumns);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  result.assign(text.substr(0, kNameColumns));
  if (found) {
    // The size right-aligned in columns 14 to 21 (a longer one pushes the
    // date right), the date in 24 to 31.
    result += ' ';
    AppendRightAligned(result, info.Size, 8);
    result += "  ";
    AppendPad2(result, info.Month);
    result += '-';
    AppendPad2(result, info.Day);
    result += '-';
    AppendPad2(result, info.Year);
    result += "  ";
  } else {
    // No size or date of another file: blank fields, description in place.
    result.append(21, ' ');
  }
  result.append(rest);
}

// --- Multi-line mode --------------------------------------------------------

void MultiLineConverter::Line(std::string_view line, std::string& out) {
  const bool file_line = !line.empty() && line[0] != ' ';
  if (file_line) started_ = true;
  std::string_view text = TrimmedView(line);
  if (!file_line) {
    // Everything before the first file line is a header: dropped.
    if (started_) Continuation(text, out);
    return;
  }
  if (On(settings_.REMOVEDATE) && text.size() >= 34) {
    RemoveSizeDate(settings_, text, 3, removed_);
    text = removed_;
  }
  if (On(settings_.GETDATE)) {
    InsertSizeDate(machine_, text, download_path_, info_, dated_, name_, path_);
    text = dated_;
  }
  if (On(settings_.MAKEMULTI) && text.size() > kMultiLineLimit) {
    BreakLongLine(text, out);
  } else {
    AppendLine(out, text);
  }
}

void MultiLineConverter::Continuation(std::string_view text, std::string& out) const {
  out.append(static_cast<size_t>(std::max<int>(0, settings_.LEFTMARGIN)), ' ');
  if (text.empty() || text[0] != '|') out += "| ";
  AppendLine(out, text);
}

void MultiLineConverter::BreakLongLine(std::string_view line, std::string& out) const {
  const size_t cut = line.rfind(' ', kMultiLineLimit - 1);
  if (cut == std::string_view::npos) {
    AppendLine(out, line);  // one word longer than the line: written whole
    return;
  }
  AppendLine(out, line.substr(0, cut));
  // The rest is walked by position, not cut off the front piece by piece,
  // so a line of a megabyte costs no more than its length; each piece is
  // trimmed in place and copied once, after the margin.
  size_t start = cut + 1;
  const size_t margin = static_cast<size_t>(std::max<int>(0, settings_.LEFTMARGIN));
  const int width = 75 - settings_.LEFTMARGIN;
  auto emit = [&](size_t from, size_t to) {
    out.append(margin, ' ');
    out += "| ";
    AppendLine(out, TrimmedView(line.substr(from, to - from)));
  };
  // A margin wider than the screen leaves no room: the rest goes whole.
  while (start < line.size() && static_cast<int>(line.size() - start) > width) {
    size_t blank = width >= 1 ? line.rfind(' ', start + width - 1) : std::string_view::npos;
    if (blank != std::string_view::npos && blank < start) blank = std::string_view::npos;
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
  const size_t first = line.find_first_not_of(' ');
  const int column = first == std::string_view::npos ? 0 : static_cast<int>(first) + 1;
  Kind kind = Kind::kOther;
  if (column == 1) {
    const unsigned char ch = static_cast<unsigned char>(line[0]);
    kind = (ch > 128 || ch == 126) ? Kind::kOther : Kind::kFile;
  } else if (column >= 13) {
    // Column 13 cannot start a file name, so it is read like 14 onward: a
    // description carried on from the line before, when there is one.
    const bool carries_on = previous_ == Kind::kFile || previous_ == Kind::kContinuation;
    kind = carries_on ? Kind::kContinuation : Kind::kOther;
  }
  switch (kind) {
    case Kind::kFile:
      FlushEntry(out);
      pending_.assign(line);
      break;
    case Kind::kContinuation: {
      std::string_view text = TrimmedView(line);
      if (!text.empty() && text[0] == '|') text.remove_prefix(1);
      const bool text_blank = !text.empty() && text[0] == ' ';
      const bool entry_blank = !pending_.empty() && pending_.back() == ' ';
      if (!text_blank && !entry_blank) pending_ += ' ';
      pending_.append(text);
      break;
    }
    default:
      FlushEntry(out);
      break;
  }
  previous_ = kind;
}

void SingleLineConverter::FlushEntry(std::string& out) {
  if (pending_.empty()) return;
  // Each step writes the entry's next form into scratch_ and swaps, so both
  // buffers are kept for the next entry.
  std::string& entry = pending_;
  const bool remove = On(settings_.REMOVEDATE);
  if (remove && entry.size() >= 34) {
    RemoveSizeDate(settings_, entry, 4, scratch_);
    entry.swap(scratch_);
  }
  // Every entry gets its size and date alike, whatever line ends it.
  if (On(settings_.GETDATE)) {
    InsertSizeDate(machine_, entry, download_path_, info_, scratch_, name_, path_);
    entry.swap(scratch_);
  }
  if (settings_.LINELENGTH >= 0 && entry.size() > static_cast<size_t>(settings_.LINELENGTH)) {
    entry.resize(settings_.LINELENGTH);
  }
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
  if (!entry.empty()) AppendLine(out, entry);
  entry.clear();
}

ConversionStatus ConvertMultiLine(Context& c, int listing, int output,
                                  const std::string& download_path, FileInfoRecord& info) {
  MultiLineConverter converter(c.machine, c.run.settings, download_path, info);
  return Run(c, converter, listing, output);
}

ConversionStatus ConvertSingleLine(Context& c, int listing, int output,
                                   const std::string& download_path, FileInfoRecord& info) {
  SingleLineConverter converter(c.machine, c.run.settings, download_path, info);
  return Run(c, converter, listing, output);
}

}  // namespace tarvik
