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
  std::string text = original;
  const int length = static_cast<int>(text.size());
  for (int column = std::max<int>(1, s.STARTCOLUMN); column <= s.ENDCOLUMN && column <= length;
       ++column) {
    text[column - 1] = ' ';
  }
  // The description starts at the first non-blank of columns 13 to 35; a
  // column past the end counts as non-blank (the description is empty).
  int description = 0;
  for (int column = 13; column <= 35; ++column) {
    if (column > length || text[column - 1] != ' ') {
      description = column;
      break;
    }
  }
  // Columns 13 to 35 all blank: the description sits further right, after
  // a wide gap; it starts at the first non-blank after column 35 (or is
  // empty). Never a column remembered from another line.
  if (description == 0) {
    description = 36;
    while (description <= length && text[description - 1] == ' ') ++description;
  }
  std::string result = text.substr(0, kNameColumns) + Blanks(gap);
  if (description <= length) result += text.substr(description - 1);
  return result;
}

std::string InsertSizeDate(platform::Machine& m, const std::string& original,
                           const std::string& download_path, FileInfoRecord& info) {
  const std::string text = Trim(original);
  if (text.size() <= kNameColumns) return text;
  const std::string listed = Trim(text.substr(0, kNameColumns));
  std::string name = listed;
  // PACMAN   ZIP: an eight-plus-three name with a blank for the dot.
  if (listed.size() == 12 && listed.find('.') == std::string::npos && listed[8] == ' ') {
    name = TrimRight(listed.substr(0, 8)) + "." + listed.substr(9, 3);
  }
  bool found = false;
  if (!name.empty() && !HasWildcard(name)) {
    std::string path = download_path;
    if (path.empty() || path.back() != '\\') path += '\\';
    path += name;
    // Year 0 marks "not found"; set it here too, because a refused name
    // (a path over 64 characters) leaves the record as it was.
    info.Year = 0;
    GetFileInfo(m, path, info);
    found = info.Year != 0;
  }
  std::string rest = text.substr(kNameColumns);
  rest.erase(0, rest.find_first_not_of(' '));
  std::string result = text.substr(0, kNameColumns);
  if (found) {
    std::string size = std::to_string(info.Size);
    if (size.size() < 8) size = Blanks(8 - static_cast<int>(size.size())) + size;
    result +=
        " " + size + "  " + Pad2(info.Month) + "-" + Pad2(info.Day) + "-" + Pad2(info.Year) + "  ";
  } else {
    // No size or date of another file: blank fields, description in place.
    result += Blanks(21);
  }
  result += rest;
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
  // so a line of a megabyte costs no more than its length.
  size_t start = cut + 1;
  const std::string margin = Blanks(settings_.LEFTMARGIN) + "| ";
  const int width = 75 - settings_.LEFTMARGIN;
  while (static_cast<int>(line.size() - start) > width) {
    size_t blank = width >= 1 ? line.rfind(' ', start + width - 1) : std::string::npos;
    if (blank != std::string::npos && blank < start) blank = std::string::npos;
    std::string piece;
    if (blank == std::string::npos) {
      piece = line.substr(start);
      start = line.size();
    } else {
      piece = line.substr(start, blank - start);
      start = blank + 1;
    }
    out.push_back(margin + Trim(piece));
  }
  const std::string rest = Trim(line.substr(start));
  if (!rest.empty()) out.push_back(margin + rest);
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
