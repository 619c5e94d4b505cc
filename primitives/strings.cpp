// String helpers: NUL counts as blank, upper-casing is in place and ASCII
// only, and the searches take "?" in the pattern as any one character.
#include "primitives/strings.h"

#include "platform/ascii.h"

namespace tarvik {

namespace {


// The caller makes sure that at + pattern.size() stays within the text; nothing here checks it. A
// "?" in the text is an ordinary character.
bool MatchesAt(const std::string& text, size_t at, const std::string& pattern, bool fold) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '?') continue;
    const char a = text[at + i];
    const char b = pattern[i];
    if (fold ? platform::AsciiUpper(a) != platform::AsciiUpper(b) : a != b) return false;
  }
  return true;
}

}  // namespace

std::string Trim(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size()) return "";
  size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string TrimRight(const std::string& text) {
  size_t last = text.size();
  while (last > 0 && IsBlank(text[last - 1])) --last;
  return text.substr(0, last);
}

void MakeUpper(std::string& text) { platform::AsciiUpperInPlace(text); }

// Case matters here, unlike in SearchFrom.
int16_t CountOccurrences(const std::string& text, const std::string& pattern) {
  if (text.empty() || pattern.empty()) return 0;
  int count = 0;
  size_t at = 0;
  // at never passes text.size(), so the unsigned subtraction cannot wrap.
  while (pattern.size() <= text.size() - at) {
    if (MatchesAt(text, at, pattern, false)) {
      ++count;
      // Going on behind the match keeps matches from overlapping: "aa" is counted once in "aaa",
      // twice in "aaaa".
      at += pattern.size();
    } else {
      ++at;
    }
  }
  return static_cast<int16_t>(count);
}

// Positions count from 1, and 0 means not found: from 2, "?bc" in "ABCABC" fails at offsets 1 and
// 2, matches at 3 and gives 4.
int16_t SearchFrom(int16_t start, const std::string& text, const std::string& pattern) {
  if (start < 1 || text.empty() || static_cast<size_t>(start) > text.size()) return 0;
  // An empty pattern matches at once, but only at a start inside the text.
  if (pattern.empty()) return start;
  for (size_t at = static_cast<size_t>(start) - 1; pattern.size() <= text.size() - at; ++at) {
    if (MatchesAt(text, at, pattern, true)) return static_cast<int16_t>(at + 1);
  }
  return 0;
}

}  // namespace tarvik
