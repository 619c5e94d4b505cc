// The fields of listing lines. A word here is a run of characters other than
// the blank (code 32), as the listings' columns are parted by blanks alone.
#include "scan/listing_fields.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/dos/dos_names.h"

namespace tarvik {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits from word[at]; gives how many there were.
size_t Digits(std::string_view word, size_t& at) {
  const size_t start = at;
  while (at < word.size() && IsDigit(word[at])) ++at;
  return at - start;
}

bool OneOrTwo(size_t count) { return count == 1 || count == 2; }

// The end of the word that starts at `at` (a blank or the end of the text).
size_t WordEnd(std::string_view text, size_t at) {
  const size_t blank = text.find(' ', at);
  return blank == std::string_view::npos ? text.size() : blank;
}

size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

// The readers of the fields below take the word that starts at text[at]
// and end with the blank or the end of the text: each reads its word once
// and gives where the word ends, or kNotRead when the word does not read
// as that field. The words of a line are so read where they lie, without
// being looked for first.
constexpr size_t kNotRead = std::string_view::npos;

bool WordEndsAt(std::string_view text, size_t at) { return at == text.size() || text[at] == ' '; }

bool IsAt(std::string_view text, size_t at, char c) { return at < text.size() && text[at] == c; }

size_t ReadSize(std::string_view text, size_t at) {
  if (Digits(text, at) == 0) return kNotRead;
  while (IsAt(text, at, ',') || IsAt(text, at, '.')) {
    ++at;
    if (Digits(text, at) == 0) return kNotRead;
  }
  if (IsAt(text, at, 'k') || IsAt(text, at, 'K') || IsAt(text, at, 'M')) {
    ++at;
    if (IsAt(text, at, 'b') || IsAt(text, at, 'B')) ++at;
  } else if (IsAt(text, at, 'b') || IsAt(text, at, 'B')) {
    ++at;
  }
  return WordEndsAt(text, at) ? at : kNotRead;
}

size_t ReadDate(std::string_view text, size_t at) {
  const size_t first = Digits(text, at);
  if (at >= text.size()) return kNotRead;
  const char separator = text[at++];
  if (separator != '-' && separator != '/' && separator != '.') return kNotRead;
  const size_t second = Digits(text, at);
  if (!IsAt(text, at, separator)) return kNotRead;
  ++at;
  const size_t third = Digits(text, at);
  if (!WordEndsAt(text, at)) return kNotRead;
  const bool day_or_month_first = OneOrTwo(first) && OneOrTwo(second) && (third == 2 || third == 4);
  const bool year_first = first == 4 && OneOrTwo(second) && OneOrTwo(third);
  return day_or_month_first || year_first ? at : kNotRead;
}

size_t ReadTime(std::string_view text, size_t at) {
  if (!OneOrTwo(Digits(text, at))) return kNotRead;
  for (int part = 0; part < 2; ++part) {
    if (part == 1 && !IsAt(text, at, ':')) break;
    if (!IsAt(text, at, ':')) return kNotRead;
    ++at;
    if (Digits(text, at) != 2) return kNotRead;
  }
  if (!WordEndsAt(text, at)) {
    const char half = text[at];
    if (half != 'a' && half != 'A' && half != 'p' && half != 'P') return kNotRead;
    ++at;
    if (IsAt(text, at, 'm') || IsAt(text, at, 'M')) ++at;
  }
  return WordEndsAt(text, at) ? at : kNotRead;
}

}  // namespace

bool LooksLikeSize(std::string_view word) { return ReadSize(word, 0) == word.size(); }

bool LooksLikeDate(std::string_view word) { return ReadDate(word, 0) == word.size(); }

bool LooksLikeTime(std::string_view word) { return ReadTime(word, 0) == word.size(); }

bool HoldsSizeAndDate(std::string_view text, int first, int last) {
  const int length = static_cast<int>(text.size());
  first = std::max(first, 1);
  last = std::min(last, length);
  if (first > last) return true;
  size_t from = static_cast<size_t>(first - 1);
  size_t to = static_cast<size_t>(last);  // the columns are text[from, to)
  while (from > 0 && text[from] != ' ' && text[from - 1] != ' ') --from;
  while (to < text.size() && text[to - 1] != ' ' && text[to] != ' ') ++to;
  // Widened so, the columns end with a blank or with a word's end: each
  // word that starts in them ends in them too.
  const std::string_view columns = text.substr(from, to - from);
  size_t at = SkipBlanks(columns, 0);
  if (at == columns.size()) return true;  // nothing but blanks
  // A size, a date, then at most a time: each read where the one before
  // it ends, and nothing after them.
  at = ReadSize(columns, at);
  if (at == kNotRead) return false;
  at = SkipBlanks(columns, at);
  if (at == columns.size()) return false;
  at = ReadDate(columns, at);
  if (at == kNotRead) return false;
  at = SkipBlanks(columns, at);
  if (at == columns.size()) return true;
  at = ReadTime(columns, at);
  return at != kNotRead && SkipBlanks(columns, at) == columns.size();
}

bool IsDosFileName(std::string_view name) {
  if (name.empty() || name.size() > 12) return false;
  char upper[12];
  for (size_t i = 0; i < name.size(); ++i) upper[i] = platform::AsciiUpper(name[i]);
  return platform::IsValidDosName(std::string_view(upper, name.size()));
}

void FindOtherNameForms(std::string_view text, std::string_view listed, OtherNameForms& forms) {
  constexpr size_t kNameColumns = 12;
  forms.apart.clear();
  forms.apart_end = 0;
  forms.first_word.clear();
  forms.names_a_file = IsDosFileName(listed);

  // A base of one to eight characters, blanks, then an extension of one to
  // three: with its dot anywhere after the blanks, without it from column 9
  // on (nearer, "GAMES FOR DOS" would read as GAMES.FOR).
  size_t base_end = 0;
  while (base_end < text.size() && text[base_end] != ' ' && text[base_end] != '.') ++base_end;
  if (base_end >= 1 && base_end <= 8 && base_end < text.size() && text[base_end] == ' ') {
    const size_t ext_at = SkipBlanks(text, base_end);
    const bool dot = ext_at < text.size() && text[ext_at] == '.';
    const size_t ext_from = ext_at + (dot ? 1 : 0);
    const size_t ext_end = WordEnd(text, ext_from);
    const size_t ext_size = ext_end - ext_from;
    if ((dot || ext_at >= 8) && ext_size >= 1 && ext_size <= 3) {
      forms.apart.assign(text.substr(0, base_end));
      forms.apart += '.';
      forms.apart.append(text.substr(ext_from, ext_size));
      if (!IsDosFileName(forms.apart) || forms.apart == listed) {
        forms.apart.clear();
      } else {
        forms.apart_end = ext_end;
        if (ext_end <= kNameColumns) forms.names_a_file = true;
      }
    }
  }

  // The first word, when a blank ends it within columns 1 to 12.
  const size_t word_end = WordEnd(text, 0);
  if (word_end < kNameColumns && word_end < text.size()) {
    const std::string_view word = text.substr(0, word_end);
    if (IsDosFileName(word)) {
      if (word != listed && word != forms.apart) forms.first_word.assign(word);
      const size_t next = SkipBlanks(text, word_end);
      if (ReadSize(text, next) != kNotRead) forms.names_a_file = true;
    }
  }
}

}  // namespace tarvik
