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

}  // namespace

bool LooksLikeSize(std::string_view word) {
  size_t at = 0;
  if (Digits(word, at) == 0) return false;
  while (at < word.size() && (word[at] == ',' || word[at] == '.')) {
    ++at;
    if (Digits(word, at) == 0) return false;
  }
  if (at < word.size() && (word[at] == 'k' || word[at] == 'K' || word[at] == 'M')) {
    ++at;
    if (at < word.size() && (word[at] == 'b' || word[at] == 'B')) ++at;
  } else if (at < word.size() && (word[at] == 'b' || word[at] == 'B')) {
    ++at;
  }
  return at == word.size();
}

bool LooksLikeDate(std::string_view word) {
  size_t at = 0;
  const size_t first = Digits(word, at);
  if (at >= word.size()) return false;
  const char separator = word[at++];
  if (separator != '-' && separator != '/' && separator != '.') return false;
  const size_t second = Digits(word, at);
  if (at >= word.size() || word[at++] != separator) return false;
  const size_t third = Digits(word, at);
  if (at != word.size()) return false;
  const bool day_or_month_first = OneOrTwo(first) && OneOrTwo(second) && (third == 2 || third == 4);
  const bool year_first = first == 4 && OneOrTwo(second) && OneOrTwo(third);
  return day_or_month_first || year_first;
}

bool LooksLikeTime(std::string_view word) {
  size_t at = 0;
  if (!OneOrTwo(Digits(word, at))) return false;
  for (int part = 0; part < 2; ++part) {
    if (part == 1 && (at >= word.size() || word[at] != ':')) break;
    if (at >= word.size() || word[at++] != ':' || Digits(word, at) != 2) return false;
  }
  if (at < word.size()) {
    const char half = word[at];
    if (half != 'a' && half != 'A' && half != 'p' && half != 'P') return false;
    ++at;
    if (at < word.size() && (word[at] == 'm' || word[at] == 'M')) ++at;
  }
  return at == word.size();
}

bool HoldsSizeAndDate(std::string_view text, int first, int last) {
  const int length = static_cast<int>(text.size());
  first = std::max(first, 1);
  last = std::min(last, length);
  if (first > last) return true;
  size_t from = static_cast<size_t>(first - 1);
  size_t to = static_cast<size_t>(last);  // the columns are text[from, to)
  while (from > 0 && text[from] != ' ' && text[from - 1] != ' ') --from;
  while (to < text.size() && text[to - 1] != ' ' && text[to] != ' ') ++to;
  std::string_view words[3];
  int count = 0;
  for (size_t at = SkipBlanks(text, from); at < to; at = SkipBlanks(text, at)) {
    if (count == 3) return false;
    const size_t end = WordEnd(text, at);
    words[count++] = text.substr(at, end - at);
    at = end;
  }
  if (count == 0) return true;
  return count >= 2 && LooksLikeSize(words[0]) && LooksLikeDate(words[1]) &&
         (count == 2 || LooksLikeTime(words[2]));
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
      } else if (ext_end <= kNameColumns) {
        forms.names_a_file = true;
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
      if (LooksLikeSize(text.substr(next, WordEnd(text, next) - next))) forms.names_a_file = true;
    }
  }
}

}  // namespace tarvik
