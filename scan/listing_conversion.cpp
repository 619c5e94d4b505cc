// The listing conversion. Columns in the comments count from 1, as the
// listings' own layout does; the code indexes from 0.
#include "scan/listing_conversion.h"

#include <algorithm>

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

std::string Blanks(int count) { return std::string(std::max(0, count), ' '); }

// Sizes and dates are put in for a real file only: a header line made of
// stars or question marks would otherwise pick up whatever file matches it.
bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

template <class Converter>
ConversionStatus Run(Context& c, Converter& converter, int listing, int output) {
  platform::TextFiles& files = c.machine.files;
  std::string line;
  std::vector<std::string> out;
  auto write_out = [&]() -> int {
    for (const std::string& written : out) {
      const int result = files.WriteLine(output, written);
      if (result != platform::kOk) return result;
    }
    out.clear();
    return platform::kOk;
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

std::string RemoveSizeDate(const Settings& s, const std::string& original, int gap) {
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
  std::string result;
  const int name_end = std::min(kNameColumns, length);
  result.reserve(static_cast<size_t>(name_end + std::max(0, gap) +
                                     std::max(0, length - description + 1)));
  result.append(original, 0, static_cast<size_t>(name_end));
  result.append(static_cast<size_t>(std::max(0, gap)), ' ');
  const size_t rest_at = result.size();
  if (description <= length) result.append(original, static_cast<size_t>(description - 1));
  // Blank what falls in the blanked columns, in both pieces.
  for (int column = blank_from; column <= blank_to; ++column) {
    if (column <= name_end) {
      result[static_cast<size_t>(column - 1)] = ' ';
    } else if (column >= description) {
      result[rest_at + static_cast<size_t>(column - description)] = ' ';
    }
  }
  return result;
}

std::string InsertSizeDate(platform::Machine& m, const std::string& original,
                           const std::string& download_path, FileInfoRecord& info) {
  const std::string_view text = TrimmedView(original);
  if (text.size() <= kNameColumns) return std::string(text);
  const std::string_view listed = TrimmedView(text.substr(0, kNameColumns));
  std::string name;
  // PACMAN   ZIP: an eight-plus-three name with a blank for the dot.
  if (listed.size() == 12 && listed.find('.') == std::string_view::npos && listed[8] == ' ') {
    name = TrimRight(std::string(listed.substr(0, 8)));
    name += '.';
    name += listed.substr(9, 3);
  } else {
    name = listed;
  }
  bool found = false;
  if (!name.empty() && !HasWildcard(name)) {
    std::string path;
    path.reserve(download_path.size() + 1 + name.size());
    path = download_path;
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
  std::string result;
  result.reserve(kNameColumns + 21 + rest.size());
  result.append(text.substr(0, kNameColumns));
  if (found) {
    const std::string size = std::to_string(info.Size);
    result += ' ';
    if (size.size() < 8) result.append(8 - size.size(), ' ');
    result += size;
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
  return result;
}

// --- Multi-line mode --------------------------------------------------------

void MultiLineConverter::Line(const std::string& line, std::vector<std::string>& out) {
  const bool file_line = !line.empty() && line[0] != ' ';
  if (file_line) started_ = true;
  std::string text = Trim(line);
  if (!file_line) {
    // Everything before the first file line is a header: dropped.
    if (started_) Continuation(text, out);
    return;
  }
  if (On(settings_.REMOVEDATE) && text.size() >= 34) text = RemoveSizeDate(settings_, text, 3);
  if (On(settings_.GETDATE)) text = InsertSizeDate(machine_, text, download_path_, info_);
  if (On(settings_.MAKEMULTI) && text.size() > kMultiLineLimit) {
    BreakLongLine(text, out);
  } else {
    out.push_back(std::move(text));
  }
}

void MultiLineConverter::Continuation(const std::string& text,
                                      std::vector<std::string>& out) const {
  std::string line = Blanks(settings_.LEFTMARGIN);
  if (text.empty() || text[0] != '|') line += "| ";
  line += text;
  out.push_back(std::move(line));
}

void MultiLineConverter::BreakLongLine(const std::string& line,
                                       std::vector<std::string>& out) const {
  const size_t cut = line.rfind(' ', kMultiLineLimit - 1);
  if (cut == std::string::npos) {
    out.push_back(line);  // one word longer than the line: written whole
    return;
  }
  out.push_back(line.substr(0, cut));
  // The rest is walked by position, not cut off the front piece by piece,
  // so a line of a megabyte costs no more than its length; each piece is
  // trimmed in place and copied once, after the margin.
  size_t start = cut + 1;
  const std::string margin = Blanks(settings_.LEFTMARGIN) + "| ";
  const int width = 75 - settings_.LEFTMARGIN;
  auto emit = [&](size_t from, size_t to) {
    std::string_view piece = TrimmedView(std::string_view(line).substr(from, to - from));
    std::string text;
    text.reserve(margin.size() + piece.size());
    text.append(margin);
    text.append(piece);
    out.push_back(std::move(text));
  };
  while (static_cast<int>(line.size() - start) > width) {
    size_t blank = width >= 1 ? line.rfind(' ', start + width - 1) : std::string::npos;
    if (blank != std::string::npos && blank < start) blank = std::string::npos;
    if (blank == std::string::npos) {
      emit(start, line.size());
      start = line.size();
    } else {
      emit(start, blank);
      start = blank + 1;
    }
  }
  if (!TrimmedView(std::string_view(line).substr(start)).empty()) emit(start, line.size());
}

// --- Single-line mode -------------------------------------------------------

void SingleLineConverter::Line(const std::string& line, std::vector<std::string>& out) {
  const size_t first = line.find_first_not_of(' ');
  const int column = first == std::string::npos ? 0 : static_cast<int>(first) + 1;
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
      pending_ = line;
      break;
    case Kind::kContinuation: {
      std::string text = Trim(line);
      if (!text.empty() && text[0] == '|') text.erase(0, 1);
      const bool text_blank = !text.empty() && text[0] == ' ';
      const bool entry_blank = !pending_.empty() && pending_.back() == ' ';
      if (!text_blank && !entry_blank) pending_ += ' ';
      pending_ += text;
      break;
    }
    default:
      FlushEntry(out);
      break;
  }
  previous_ = kind;
}

void SingleLineConverter::FlushEntry(std::vector<std::string>& out) {
  std::string entry;
  entry.swap(pending_);
  if (entry.empty()) return;
  const bool remove = On(settings_.REMOVEDATE);
  if (remove && entry.size() >= 34) entry = RemoveSizeDate(settings_, entry, 4);
  // Every entry gets its size and date alike, whatever line ends it.
  if (On(settings_.GETDATE)) entry = InsertSizeDate(machine_, entry, download_path_, info_);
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
  if (!entry.empty()) out.push_back(std::move(entry));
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
