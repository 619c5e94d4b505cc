// The fields of listing lines: which words read as a size, a date or a
// time, when the size and date columns hold nothing else, and the names a
// file line's first columns give.
#include "scan/listing_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik::testing {
namespace {

struct WordCase {
  const char* word;
  bool size;
  bool date;
  bool time;
};

TEST(ListingFields, WordsThatReadAsSizeDateOrTime) {
  const std::vector<WordCase> cases = {
      // Sizes: digits, groups parted by "," or ".", a unit after them.
      {"0", true, false, false},
      {"123456789", true, false, false},
      {"1,234,567", true, false, false},
      {"1.234.567", true, false, false},
      {"640K", true, false, false},
      {"12k", true, false, false},
      {"1.2M", true, false, false},
      {"1.2MB", true, false, false},
      {"356Kb", true, false, false},
      {"512b", true, false, false},
      {"1,234", true, false, false},
      {",123", false, false, false},
      {"123,", false, false, false},
      {"1,,2", false, false, false},
      {"K", false, false, false},
      {"12KK", false, false, false},
      {"12kbytes", false, false, false},
      {"12G", false, false, false},
      {"<DIR>", false, false, false},
      {"-", false, false, false},
      {"v2.04", false, false, false},
      // Dates: the usual orders and separators.
      {"01-02-95", false, true, false},
      {"1-2-95", false, true, false},
      {"12/03/93", false, true, false},
      // Numbers parted by dots read as a size too: which one a word is
      // taken for is told by its place, a size before the date.
      {"31.12.1995", true, true, false},
      {"12.03.93", true, true, false},
      {"1995-12-31", false, true, false},
      {"93-12-03", false, true, false},
      {"12-03/93", false, false, false},
      {"12-03-932", false, false, false},
      {"123-03-93", false, false, false},
      {"12-03", false, false, false},
      {"12-Mar-93", false, false, false},
      {"1995-12-311", false, false, false},
      {"01-02-95,", false, false, false},
      // Times: hours and minutes, seconds, a or p, am or pm.
      {"14:39", false, false, true},
      {"5:00a", false, false, true},
      {"2:39p", false, false, true},
      {"11:05PM", false, false, true},
      {"14:39:05", false, false, true},
      {"14:3", false, false, false},
      {"145:39", false, false, false},
      {"14:39x", false, false, false},
      {"14:39:05:01", false, false, false},
      {"14h39", false, false, false},
      {"", false, false, false},
      // A blank ends a field's word: text with one in it or after it is
      // more than one word, and reads as none of them.
      {"1234 ", false, false, false},
      {"12 34", false, false, false},
      {"01-02-95 ", false, false, false},
      {"01-02 -95", false, false, false},
      {"5:00 a", false, false, false},
      {"14:39 ", false, false, false},
  };
  for (const WordCase& c : cases) {
    EXPECT_EQ(LooksLikeSize(c.word), c.size) << c.word;
    EXPECT_EQ(LooksLikeDate(c.word), c.date) << c.word;
    EXPECT_EQ(LooksLikeTime(c.word), c.time) << c.word;
  }
}

struct ColumnsCase {
  const char* what;
  std::string text;
  int first;
  int last;
  bool holds;
};

TEST(ListingFields, ColumnsThatHoldSizeAndDate) {
  // Columns 14 to 31 of the usual layout, and what else they may hold.
  const std::string name = "PACMAN.ZIP   ";  // 13 columns
  const std::vector<ColumnsCase> cases = {
      {"size and date", name + " 123456  01-02-95  The classic", 14, 31, true},
      {"size, date and time", name + "  47845  4-09-91   5:00a", 14, 40, true},
      {"nothing but blanks", name + std::string(18, ' ') + "  Far out", 14, 31, true},
      {"columns past the end", "A.ZIP", 14, 31, true},
      {"a start after the end", name + " 1  01-02-95  x", 20, 19, true},
      {"a size that starts before the first column", "ABCDEFGH.ZIP 1234567  01-02-95", 16, 31,
       true},
      {"a word that starts in the name columns is taken whole", "TOTAL BYTES:1234  01-02-95  x", 14,
       31, false},
      {"a date glued to the description is taken whole", name + " 1234  01-02-95Game", 14, 28,
       false},
      {"a date that runs past the last column", name + " 1234  01-02-1995 x", 14, 28, true},
      {"a description that starts inside them", name + "  1234  01-02-95 The game", 14, 33, false},
      {"a description word cut by the last column", name + " 1234 01-02-95 The", 14, 30, false},
      {"a size alone", name + " 1234    Total", 14, 20, false},
      {"a date alone", name + "        01-02-95  x", 14, 31, false},
      {"a date before the size", name + " 01-02-95  1234  x", 14, 31, false},
      {"a fourth word", name + " 1  01-02-95  5:00a x", 14, 40, false},
      {"a word that is no time", name + " 1  01-02-95  x", 14, 31, false},
      {"a heading", "VORLANDIS DEMO CD - files in the root directory", 14, 31, false},
      {"a listing's date line", "List created on 12/03/93 at 14:39", 14, 31, false},
      {"box characters",
       "\xC9\xCD\xCD\xCD\xCD\xCD\xD1\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
       "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
       14, 31, false},
      {"a name longer than the name columns", "LONGERNAME12.ZIP 1234 01-02-95 x", 14, 31, false},
  };
  for (const ColumnsCase& c : cases) {
    EXPECT_EQ(HoldsSizeAndDate(c.text, c.first, c.last), c.holds) << c.what;
  }
}

struct NamesCase {
  std::string text;
  std::string listed;  // what columns 1 to 12 give
  std::string apart;
  std::string first_word;
  bool names_a_file;
};

TEST(ListingFields, NamesOfAFileLine) {
  const std::vector<NamesCase> cases = {
      // Base and extension apart, with or without the dot.
      {"ANIMAL  .BAS  1234  01-02-95  x", "ANIMAL  .BAS", "ANIMAL.BAS", "ANIMAL", true},
      {"VIDEO        EXE  1234  x", "VIDEO", "VIDEO.EXE", "", true},
      {"COPYRIGH T    1234  x", "COPYRIGH T", "COPYRIGH.T", "COPYRIGH", true},
      {"DCMOT1   K1   1234  x", "DCMOT1   K1", "DCMOT1.K1", "DCMOT1", true},
      {"readme .1st  notes", "readme .1st", "readme.1st", "readme", true},
      // A name followed by a size from column 11.
      {"2all.zip  12345  01-02-95  x", "2all.zip  12", "", "2all.zip", true},
      // The usual names give nothing else to try.
      {"PACMAN.ZIP    123456  x", "PACMAN.ZIP", "", "", true},
      {"PACMAN   ZIP  1234  x", "PACMAN.ZIP", "", "PACMAN", true},
      {"GONE.ZIP    text", "GONE.ZIP", "", "", true},
      // Headings: no name at all.
      {"GAMES FOR DOS", "GAMES FOR DO", "", "GAMES", false},
      {"CATEGORY  ART AND MUSIC", "CATEGORY  AR", "CATEGORY.ART", "CATEGORY", false},
      {"************ NEW ****", "************", "", "", false},
      {"VORLANDIS DEMO CD - files in the root directory", "VORLANDIS DE", "", "", false},
      {"List created on 12/03/93 at 14:39", "List created", "", "List", false},
      // A wildcard is never a name.
      {"AB?     .ZIP  12  x", "AB?     .ZIP", "", "", false},
      {"*.*  12  x", "*.*  12", "", "", false},
  };
  for (const NamesCase& c : cases) {
    OtherNameForms forms;
    forms.apart = "left over";
    FindOtherNameForms(c.text, c.listed, forms);
    EXPECT_EQ(forms.apart, c.apart) << c.text;
    EXPECT_EQ(forms.first_word, c.first_word) << c.text;
    EXPECT_EQ(forms.names_a_file, c.names_a_file) << c.text;
  }
}

}  // namespace
}  // namespace tarvik::testing
