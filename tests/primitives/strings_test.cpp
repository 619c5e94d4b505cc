// The string helpers: blanks include NUL, upper-casing is ASCII only and in
// place, "?" in a pattern matches any one character.
#include "primitives/strings.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace std::string_literals;

// Checks the string helpers with tables of input and expected result. Trimming returns a new
// value, while MakeUpper changes the string it is given. Counting and searching share the "?"
// wildcard but differ on letter case and on empty patterns. Positions count from 1, with 0 for not
// found.
TEST(StringsTest, TrimAndTrimRight) {
  struct Case { std::string text, trimmed, right_trimmed; };
  // The s suffix keeps NULs in the literals, which would otherwise end at the first one. Tabs and
  // high bytes are not blanks and stay.
  for (const Case& c : {Case{"\0\0 AB \0"s, "AB", "\0\0 AB"s},
                        Case{" \0 \0"s, "", ""},
                        Case{"", "", ""},
                        Case{"\tA B\t", "\tA B\t", "\tA B\t"},
                        Case{"  x  ", "x", "  x"},
                        Case{"\x80 \xFF", "\x80 \xFF", "\x80 \xFF"}}) {
    EXPECT_EQ(Trim(c.text), c.trimmed) << c.text;
    EXPECT_EQ(TrimRight(c.text), c.right_trimmed) << c.text;
  }
}

TEST(StringsTest, MakeUpperChangesOnlyAsciiLettersInPlace) {
  std::string path = "path\\file.txt";
  const char* data = path.data();
  MakeUpper(path);
  EXPECT_EQ(path, "PATH\\FILE.TXT");
  // The same data pointer shows that the string kept its buffer.
  EXPECT_EQ(path.data(), data);
  std::string accented = "\x82t\x82 {z}`@[";  // é, and the neighbours of a-z
  MakeUpper(accented);
  EXPECT_EQ(accented, "\x82T\x82 {Z}`@[");
  std::string empty;
  MakeUpper(empty);
  EXPECT_EQ(empty, "");
}

TEST(StringsTest, CountOccurrences) {
  struct Case { std::string text, pattern; int16_t count; };
  // Matches do not overlap, as the search goes on behind each one: "aaaa" holds "aa" twice, "aaa"
  // once. Case matters, and an empty pattern counts 0.
  for (const Case& c : {Case{"aaaa", "aa", 2}, Case{"aaa", "aa", 1}, Case{"abcaxc", "a?c", 2},
                        Case{"ab", "AB", 0}, Case{"one\x0Ctwo\x0Cthree", "\x0C", 2},
                        Case{"", "a", 0}, Case{"abc", "", 0}, Case{"ab", "abc", 0},
                        Case{"a?c", "?", 3}, Case{"abc", "x?c", 0}}) {
    EXPECT_EQ(CountOccurrences(c.text, c.pattern), c.count) << c.text << " / " << c.pattern;
  }
}

TEST(StringsTest, SearchFrom) {
  struct Case { int16_t start; std::string text, pattern; int16_t position; };
  // Case is ignored here. An empty pattern is found at the start position itself, unless the text
  // is empty or the start is below 1. A match must fit completely: "efg" from 5 in "abcdef" gives
  // 0.
  for (const Case& c : {Case{1, "abcABC", "BC", 2}, Case{3, "abcABC", "BC", 5},
                        Case{7, "abcABC", "BC", 0}, Case{1, "xxAbC", "a?c", 3},
                        Case{4, "abcdef", "", 4}, Case{0, "abc", "a", 0},
                        Case{-3, "abc", "", 0}, Case{1, "", "", 0},
                        Case{6, "abcdef", "F", 6}, Case{5, "abcdef", "efg", 0},
                        Case{1, "\x82\x90", "\x90", 2}, Case{1, "a?c", "?C", 2},
                        Case{1, "abc", "a?cd", 0}}) {
    EXPECT_EQ(SearchFrom(c.start, c.text, c.pattern), c.position)
        << c.start << " " << c.text << " / " << c.pattern;
  }
}

}  // namespace
}  // namespace tarvik
