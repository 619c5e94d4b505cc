// The listing conversion: the worked listing of D:\GAMES in its three
// outputs byte for byte, the rules of each mode as tables of cases, and the
// true sizes and dates.
#include "scan/listing_conversion.h"

#include <filesystem>

#include "scan_fixture.h"

namespace tarvik::testing {
namespace {

const std::string kChess =
    "Chess program with a strong opponent, an openings book, an analysis mode and printing "
    "of games";

// The listing of D:\GAMES: name, size, date and description columns.
std::string GamesListing() {
  return CrLf({"GAMES FOR DOS", "",
               "PACMAN.ZIP    123456  01-02-95  The classic maze game with ghosts and",
               Spaces(32) + "| dots, for EGA and VGA screens",
               "TETRIS.ZIP      4567  11-30-94  A falling blocks puzzle",
               "CHESS.ZIP        880  03-04-95  " + kChess});
}

class ConversionTest : public ScanTest {
 protected:
  void MakeGames() {
    cd.Write("GAMES/FILES.BBS", GamesListing());
    cd.WriteDated("GAMES/PACMAN.ZIP", 123456, 1995, 1, 2);
    cd.WriteDated("GAMES/TETRIS.ZIP", 4567, 1994, 11, 30);
    cd.WriteDated("GAMES/CHESS.ZIP", 880, 1995, 3, 4);
  }

  template <class Converter>
  std::vector<std::string> Convert(const std::vector<std::string>& lines,
                                   const std::string& download = "D:\\") {
    FileInfoRecord info;
    Converter converter(machine, run.settings, download, info);
    std::string out;
    for (const std::string& line : lines) converter.Line(line, out);
    converter.End(out);
    // Back to lines; a piece without its CR LF is kept, so that it fails
    // the comparison.
    std::vector<std::string> written;
    for (size_t start = 0; start < out.size();) {
      const size_t end = out.find("\r\n", start);
      if (end == std::string::npos) {
        written.push_back(out.substr(start) + "<no line end>");
        break;
      }
      written.push_back(out.substr(start, end - start));
      start = end + 2;
    }
    return written;
  }
  std::vector<std::string> Multi(const std::vector<std::string>& lines) {
    return Convert<MultiLineConverter>(lines);
  }
  std::vector<std::string> Single(const std::vector<std::string>& lines) {
    return Convert<SingleLineConverter>(lines);
  }
};

TEST_F(ConversionTest, WorkedListingInMultiLineModeWithSizeAndDateRemoved) {
  MakeGames();
  Walk();
  // GAMES FOR DOS names no file: Maximus is to show it as text.
  EXPECT_EQ(Listing(12),
            CrLf({" GAMES FOR DOS", Spaces(31) + "| ",
                  "PACMAN.ZIP     The classic maze game with ghosts and",
                  Spaces(31) + "| dots, for EGA and VGA screens",
                  "TETRIS.ZIP     A falling blocks puzzle",
                  "CHESS.ZIP      Chess program with a strong opponent, an openings book, an",
                  Spaces(31) + "| analysis mode and printing of games"}));
}

TEST_F(ConversionTest, WorkedListingInMultiLineModeWithTrueSizesAndDates) {
  run.settings.REMOVEDATE = 0;
  run.settings.GETDATE = -1;
  run.settings.MAKEMULTI = 0;
  MakeGames();
  Walk();
  // GAMES FOR DOS names no file: it is text, not split by an inserted
  // size field.
  EXPECT_EQ(Listing(12),
            CrLf({" GAMES FOR DOS", Spaces(31) + "| ",
                  "PACMAN.ZIP     123456  01-02-95  123456  01-02-95  The classic maze game "
                  "with ghosts and",
                  Spaces(31) + "| dots, for EGA and VGA screens",
                  "TETRIS.ZIP       4567  11-30-94  4567  11-30-94  A falling blocks puzzle",
                  "CHESS.ZIP         880  03-04-95  880  03-04-95  " + kChess}));
}

TEST_F(ConversionTest, WorkedListingInSingleLineMode) {
  run.settings.SINGLELINE = -1;
  run.settings.MAKEMULTI = 0;
  MakeGames();
  Walk();
  EXPECT_EQ(Listing(12),
            CrLf({" GAMES FOR DOS",
                  "PACMAN.ZIP     The classic maze game with ghosts and dots, for EGA an",
                  "TETRIS.ZIP     A falling blocks puzzle",
                  "CHESS.ZIP      Chess program with a strong opponent, an openings book"}));
}

struct Case {
  const char* what;
  std::vector<std::string> in;
  std::vector<std::string> out;
};

std::string Word(char c, int n) { return std::string(n, c); }

// A listing line in the usual layout: name in columns 1 to 14, size right-
// aligned to column 20, date in 23 to 30, description from column 33.
std::string Listed(const std::string& name, const std::string& size, const std::string& date,
                   const std::string& description) {
  return name + Spaces(14 - static_cast<int>(name.size())) +
         Spaces(6 - static_cast<int>(size.size())) + size + "  " + date + "  " + description;
}

// A line as the true size and date leave it: name column, size in 14 to
// 21, date in 24 to 31, the rest from column 34.
std::string Dated(const std::string& name_column, const std::string& size, const std::string& date,
                  const std::string& rest) {
  return name_column + " " + Spaces(8 - static_cast<int>(size.size())) + size + "  " + date + "  " +
         rest;
}

TEST_F(ConversionTest, MultiLineRules) {
  run.settings.REMOVEDATE = 0;
  run.settings.LEFTMARGIN = 5;  // continuation width 70
  cd.Write("A.ZIP", "");
  cd.Write("F.ZIP", "");
  const std::string m = Spaces(5) + "| ";
  const std::string l78 = "A.ZIP " + Word('a', 34) + " " + Word('b', 37);
  const std::string l79 = "A.ZIP " + Word('a', 34) + " " + Word('b', 38);
  // A tab ends the name as a blank does, but no line is broken at it.
  const std::string no_blank = "A.ZIP\t" + Word('x', 84) + " tail";
  const std::string long_text =
      "F.ZIP " + Word('w', 60) + " " + Word('v', 60) + " " + Word('u', 60) + " end";
  const std::vector<Case> cases = {
      {"78 characters are written whole", {l78}, {l78}},
      {"79 characters break at the last blank",
       {l79},
       {"A.ZIP " + Word('a', 34), m + Word('b', 38)}},
      {"no blank in the first 78 columns: whole, once", {no_blank}, {no_blank}},
      {"a long line breaks into continuation pieces",
       {long_text},
       {"F.ZIP " + Word('w', 60), m + Word('v', 60), m + Word('u', 60) + " end"}},
      {"lines before the first file line are dropped", {"", "   header", "A.ZIP x"}, {"A.ZIP x"}},
      {"indented \"|\" keeps its bar, a blank line gets one",
       {"A.ZIP x", "      |  more", ""},
       {"A.ZIP x", Spaces(5) + "|  more", m}},
      {"an indented text gets the bar", {"A.ZIP x", "   more text "}, {"A.ZIP x", m + "more text"}},
      {"a tab in column 1 starts no file line", {"\tTAB"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Multi(c.in), c.out) << c.what;
}

TEST_F(ConversionTest, LeftMarginSetsTheContinuationWidth) {
  // The width left for a piece is 75 less the margin; a margin of 75 or
  // more leaves none, and the rest goes whole. A negative margin writes no
  // blanks but widens the pieces.
  run.settings.REMOVEDATE = 0;
  cd.Write("F.ZIP", "");
  const std::string first = "F.ZIP " + Word('w', 60);
  const std::string line = first + " " + Word('x', 70) + " yyyyyy";
  const std::string cont = Spaces(8) + "more";
  struct MarginCase {
    int16_t margin;
    std::vector<std::string> out;
  };
  const std::vector<MarginCase> cases = {
      {-3, {first, "| " + Word('x', 70) + " yyyyyy", "| more"}},
      {0, {first, "| " + Word('x', 70), "| yyyyyy", "| more"}},
      {1, {first, " | " + Word('x', 70), " | yyyyyy", " | more"}},
      {74, {first, Spaces(74) + "| " + Word('x', 70) + " yyyyyy", Spaces(74) + "| more"}},
      {75, {first, Spaces(75) + "| " + Word('x', 70) + " yyyyyy", Spaces(75) + "| more"}},
      {100, {first, Spaces(100) + "| " + Word('x', 70) + " yyyyyy", Spaces(100) + "| more"}},
  };
  for (const MarginCase& c : cases) {
    run.settings.LEFTMARGIN = c.margin;
    EXPECT_EQ(Multi({line, cont}), c.out) << c.margin;
  }
  // Width 2: every blank ends a piece, two in a row an empty one.
  run.settings.LEFTMARGIN = 73;
  const std::string m = Spaces(73) + "| ";
  EXPECT_EQ(Multi({first + " a b  c d e f  g h"}),
            (std::vector<std::string>{first + " a b  c d e", m + "f", m, m + "g", m + "h"}));
}

TEST_F(ConversionTest, RemoveSizeDateRules) {
  run.settings.MAKEMULTI = 0;
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) cd.Write(name, "");
  const std::string l33 = Listed("A.ZIP", "1234", "01-01-95", "a");  // 33 characters
  const std::string l34 = l33 + "b";
  const std::string wide = "A.ZIP" + Spaces(40) + "Far out";
  ASSERT_EQ(l33.size(), 33u);
  const std::vector<Case> cases = {
      {"33 characters are not changed", {l33}, {l33}},
      {"34 characters lose the size and date", {l34}, {"A.ZIP" + Spaces(10) + "ab"}},
      {"wide gap: the description after column 35", {wide}, {"A.ZIP" + Spaces(10) + "Far out"}},
      {"the description column is found anew for every line",
       {l34, wide},
       {"A.ZIP" + Spaces(10) + "ab", "A.ZIP" + Spaces(10) + "Far out"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Multi(c.in), c.out) << c.what;
  // Nothing after the gap (single-line entries keep their trailing blanks):
  // an empty description, never the text of another column.
  EXPECT_EQ(Single({Listed("C.ZIP", "1", "01-01-95", Spaces(8))}),
            (std::vector<std::string>{"C.ZIP" + Spaces(11)}));

  // An end column past the end of the line blanks up to the line's end
  // (the columns holding a size, a date and a time).
  run.settings.ENDCOLUMN = 200;
  EXPECT_EQ(Multi({Listed("B.ZIP", "1234", "01-01-95", "12:00")}),
            (std::vector<std::string>{"B.ZIP" + Spaces(10)}));
  // An end column before the start column blanks nothing.
  run.settings.STARTCOLUMN = 20;
  run.settings.ENDCOLUMN = 19;
  EXPECT_EQ(Multi({l34}), (std::vector<std::string>{"A.ZIP" + Spaces(10) + "1234  01-01-95  ab"}));
}

TEST_F(ConversionTest, SingleLineRules) {
  run.settings.REMOVEDATE = 0;
  run.settings.MAKEMULTI = 0;
  cd.Write("A.ZIP", "");
  cd.Write("B.ZIP", "");
  const std::vector<Case> cases = {
      {"a \"| \" continuation adds a blank and its text",
       {"A.ZIP first", Spaces(20) + "| second"},
       {"A.ZIP first second"}},
      {"a continuation without bar gets one blank",
       {"A.ZIP first", Spaces(20) + "second"},
       {"A.ZIP first second"}},
      {"an entry ending with a blank gets none",
       {"A.ZIP first ", Spaces(20) + "second"},
       {"A.ZIP first second"}},
      {"indented lines at the start or after an other line are dropped",
       {Spaces(20) + "lost", "A.ZIP a", "", Spaces(20) + "also lost", "B.ZIP b"},
       {"A.ZIP a", "B.ZIP b"}},
      {"columns 2 to 12 are other lines",
       {"A.ZIP a", " header", Spaces(11) + "x", Spaces(20) + "lost"},
       {"A.ZIP a"}},
      {"column 13 carries a description on", {"A.ZIP a", Spaces(12) + "more"}, {"A.ZIP a more"}},
      {"column 13 after an other line is dropped", {"", Spaces(12) + "more"}, {}},
      // Code 128 starts a file line, which names no file: text.
      {"a tilde or a code above 128 makes a header",
       {"~~~~ header", "\xC9\xCD\xCD\xBB", "\x80 is a file", Spaces(20) + "too"},
       {" \x80 is a file too"}},
      {"entries are cut to the line length",
       {"A.ZIP " + Word('z', 80)},
       {"A.ZIP " + Word('z', 64)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Single(c.in), c.out) << c.what;
}

TEST_F(ConversionTest, SingleLineGapIsClosedToColumn16) {
  run.settings.MAKEMULTI = 0;
  for (const char* name : {"A.ZIP", "B.ZIP", "LONG.ZIP"}) cd.Write(name, "");
  const std::vector<Case> cases = {
      {"a short line's text moves from column 13 to 16",
       {"A.ZIP       Short text"},
       {"A.ZIP" + Spaces(10) + "Short text"}},
      {"a one-letter word keeps its blank",
       {Listed("B.ZIP", "12", "01-01-95", "A b c d e f g h i")},
       {"B.ZIP" + Spaces(10) + "A b c d e f g h i"}},
      {"an entry after a longer one keeps nothing of it",
       {Listed("LONG.ZIP", "123", "01-01-95", Word('q', 60)),
        Listed("B.ZIP", "1", "01-01-95", "second")},
       {"LONG.ZIP" + Spaces(7) + Word('q', 54), "B.ZIP" + Spaces(10) + "second"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Single(c.in), c.out) << c.what;
}

TEST_F(ConversionTest, TrueSizesAndDates) {
  run.settings.REMOVEDATE = 0;
  run.settings.GETDATE = -1;
  run.settings.MAKEMULTI = 0;
  cd.WriteDated("PACMAN.ZIP", 5, 1995, 1, 2);
  cd.WriteDated("Y2K.TXT", 7, 2000, 12, 31);
  cd.WriteDated("LOWER.ZIP", 3, 1999, 6, 9);
  cd.Write("BIG.DAT", "");
  std::filesystem::resize_file(cd / "BIG.DAT", 123456789);  // sparse: no disk space
  cd.Stamp("BIG.DAT", 1997, 7, 8);
  cd.WriteDated("SUB/IN.ZIP", 42, 1996, 5, 6);
  cd.Write("SHORT.ZIP", "");
  const std::vector<Case> cases = {
      {"a name written with a blank for the dot is joined",
       {"PACMAN   ZIP  old text"},
       {Dated("PACMAN.ZIP  ", "5", "01-02-95", "old text")}},
      {"a nine-digit size moves the date one column",
       {"BIG.DAT      x"},
       {"BIG.DAT      123456789  07-08-97  x"}},
      {"the year 2000 shows as 00",
       {"Y2K.TXT      text"},
       {Dated("Y2K.TXT     ", "7", "12-31-00", "text")}},
      {"names match without regard to case",
       {"lower.zip    t"},
       {Dated("lower.zip   ", "3", "06-09-99", "t")}},
      {"a missing file is text", {"GONE.ZIP    text"}, {" GONE.ZIP    text"}},
      {"a missing file after a found one gets nothing of that one",
       {"PACMAN.ZIP  a", "GONE.ZIP    b"},
       {Dated("PACMAN.ZIP  ", "5", "01-02-95", "a"), " GONE.ZIP    b"}},
      {"a header of stars is not looked up and is text",
       {"************ NEW ****"},
       {" ************ NEW ****"}},
      {"12 characters or fewer are only trimmed", {"SHORT.ZIP  "}, {"SHORT.ZIP"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Multi(c.in), c.out) << c.what;
  // Below the root the Download path gets a backslash before the name.
  EXPECT_EQ(Convert<MultiLineConverter>({"IN.ZIP      d"}, "D:\\SUB"),
            (std::vector<std::string>{Dated("IN.ZIP      ", "42", "05-06-96", "d")}));
}

TEST_F(ConversionTest, SingleLineEntriesAllGetSizeAndDate) {
  run.settings.REMOVEDATE = 0;
  run.settings.GETDATE = -1;
  run.settings.MAKEMULTI = 0;
  run.settings.SINGLELINE = -1;
  cd.WriteDated("A.ZIP", 10, 1995, 1, 2);
  cd.WriteDated("B.ZIP", 20, 1995, 1, 3);
  // A.ZIP's entry is ended by an empty line, B.ZIP's by the end.
  EXPECT_EQ(Single({"A.ZIP       first", Spaces(14) + "| more", "", "B.ZIP       second"}),
            (std::vector<std::string>{Dated("A.ZIP       ", "10", "01-02-95", "first more"),
                                      Dated("B.ZIP       ", "20", "01-03-95", "second")}));
}

TEST_F(ConversionTest, LongOutputReachesTheDiskInWholeLinesAtEach64Kb) {
  // Four listing lines of 60 KB of words, broken into thousands of
  // continuation lines, between ordinary lines.
  std::string words;
  while (words.size() < 60 * 1024) words += "word ";
  std::vector<std::string> lines;
  for (int i = 0; i < 600; ++i) {
    lines.push_back(Listed("A" + std::to_string(i) + ".ZIP", "1", "01-01-95", "text"));
  }
  for (int i = 0; i < 4; ++i) lines.insert(lines.begin() + 300, "BIG.ZIP " + words);
  cd.Write("LIST.BBS", CrLf(lines));
  platform::TextFiles& files = machine.files;
  ASSERT_EQ(files.Open(2, "D:\\LIST.BBS", platform::FileMode::kInput), platform::kOk);
  ASSERT_EQ(files.Open(3, "C:\\OUT.BBS", platform::FileMode::kOutput), platform::kOk);
  FileInfoRecord info;
  const ConversionStatus status = ConvertMultiLine(context, 2, 3, "D:\\", info);
  EXPECT_EQ(status.result, platform::kOk);
  const std::string before_close = bbs.Read("OUT.BBS");
  files.CloseAll();
  const std::string all = bbs.Read("OUT.BBS");
  // As with lines written one by one: the buffer goes to the disk after
  // the line that brings it to 64 KB, never in the middle of a line.
  size_t flushed = 0;
  for (size_t end = all.find("\r\n"); end != std::string::npos; end = all.find("\r\n", end + 2)) {
    if (end + 2 - flushed >= 64 * 1024) flushed = end + 2;
  }
  EXPECT_GT(flushed, 3u * 64 * 1024);
  EXPECT_EQ(before_close.size(), flushed);
  EXPECT_TRUE(before_close == all.substr(0, flushed));
}

TEST_F(ConversionTest, WhatIsPastTheLongestLineIsLeftOutAndCounted) {
  // A file line longer than the conversion takes, and a single-line entry
  // that its continuation lines would make longer; each between ordinary
  // entries, which come out as always.
  for (const char* name : {"A.ZIP", "Z.ZIP", "BIG.ZIP", "LONG.ZIP"}) cd.Write(name, "");
  const std::string words_past = [] {
    std::string words = "BIG.ZIP     ";
    while (words.size() < kLongestLine + 5000) words += "word ";
    return words;
  }();
  std::vector<std::string> continued = {"LONG.ZIP    start"};
  for (size_t size = 0; size < kLongestLine + 5000; size += 60) {
    continued.push_back(Spaces(31) + "| " + std::string(57, 'c'));
  }
  struct Case {
    const char* what;
    int16_t single_line;
    std::vector<std::string> middle;
    int lines_cut;
    size_t longest_output;  // of the lines made of the middle
  };
  const std::vector<Case> cases = {
      {"a long file line, multi-line", 0, {words_past}, 1, 77},
      {"a long file line, single-line", -1, {words_past}, 1, 70},
      {"a long entry, single-line", -1, continued, 1, 70},
      {"the same entry, multi-line: each line is short", 0, continued, 0, 31 + 59},
      {"a line at the longest, multi-line", 0, {words_past.substr(0, kLongestLine)}, 0, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run.settings.SINGLELINE = c.single_line;
    run.settings.MAKEMULTI = c.single_line != 0 ? 0 : -1;
    run.settings.REMOVEDATE = 0;
    std::vector<std::string> lines = {"A.ZIP       before"};
    lines.insert(lines.end(), c.middle.begin(), c.middle.end());
    lines.push_back("Z.ZIP       after");
    cd.Write("LIST.BBS", CrLf(lines));
    platform::TextFiles& files = machine.files;
    ASSERT_EQ(files.Open(2, "D:\\LIST.BBS", platform::FileMode::kInput), platform::kOk);
    ASSERT_EQ(files.Open(3, "C:\\OUT.BBS", platform::FileMode::kOutput), platform::kOk);
    FileInfoRecord info;
    const ConversionStatus status = c.single_line != 0
                                        ? ConvertSingleLine(context, 2, 3, "D:\\", info)
                                        : ConvertMultiLine(context, 2, 3, "D:\\", info);
    files.CloseAll();
    EXPECT_EQ(status.result, platform::kOk);
    EXPECT_EQ(status.lines_cut, c.lines_cut);
    const std::string out = bbs.Read("OUT.BBS");
    EXPECT_EQ(out.rfind("A.ZIP       before\r\n", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 19), "Z.ZIP       after\r\n");
    size_t longest = 0;
    for (size_t at = 0, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2) {
      longest = std::max(longest, end - at);
    }
    EXPECT_LE(longest, c.longest_output);
  }
}

TEST_F(ConversionTest, AnOutputThatTakesNoLinesFailsTheConversion) {
  // The lines cannot go where the output's buffer would be: the write's
  // result comes back, never a conversion reported as done.
  cd.Write("LIST.BBS", GamesListing());
  cd.Write("OTHER.BBS", "x\r\n");
  platform::TextFiles& files = machine.files;
  struct Case {
    const char* label;
    bool open_for_input;
    int result;
  };
  for (const Case& c : {Case{"not open", false, platform::kInvalidHandle},
                        Case{"open for input", true, platform::kAccessDenied}}) {
    ASSERT_EQ(files.Open(2, "D:\\LIST.BBS", platform::FileMode::kInput), platform::kOk);
    if (c.open_for_input) {
      ASSERT_EQ(files.Open(3, "D:\\OTHER.BBS", platform::FileMode::kInput), platform::kOk);
    }
    FileInfoRecord info;
    const ConversionStatus status = ConvertMultiLine(context, 2, 3, "D:\\", info);
    EXPECT_EQ(status.result, c.result) << c.label;
    EXPECT_TRUE(status.output) << c.label;
    // It stops at the first line that has an output line (the title): the
    // listing is read, and its files looked up, no further.
    std::string next;
    EXPECT_TRUE(files.ReadLine(2, next)) << c.label;
    EXPECT_EQ(next, "") << c.label;
    EXPECT_TRUE(files.ReadLine(2, next)) << c.label;
    EXPECT_EQ(next.substr(0, 10), "PACMAN.ZIP") << c.label;
    files.CloseAll();
  }
}

TEST_F(ConversionTest, EmptyListingAndListingWithoutFileLines) {
  cd.Write("FILES.BBS", "");
  cd.Write("ONE/FILES.BBS", CrLf({"  only", "  indented"}));
  Walk();
  ASSERT_TRUE(HasListing(12));
  ASSERT_TRUE(HasListing(13));
  EXPECT_EQ(Listing(12), "");
  EXPECT_EQ(Listing(13), "");
}

// A rule of CP437 box characters, as listings open with.
const std::string kBoxRule =
    "\xC9" + std::string(5, '\xCD') + "\xD1" + std::string(40, '\xCD') + "\xBB";
const std::string kHeading = "VORLANDIS DEMO CD - files in the root directory";

TEST_F(ConversionTest, SizeAndDateColumnsAreBlankedOnlyWhereTheyHoldThem) {
  run.settings.MAKEMULTI = 0;
  for (const char* name : {"PACMAN.ZIP", "A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"}) cd.Write(name, "");
  // Columns 14 to 31 hold text, not a size and a date: the line is kept
  // whole (a line that names no file as text); the fields as listings
  // write them are still taken out.
  const std::vector<Case> kept = {
      {"a heading in column 1", {kHeading}, {" " + kHeading}},
      {"a date line",
       {"List created on 12/03/93 at 14:39:05"},
       {" List created on 12/03/93 at 14:39:05"}},
      {"a description from column 13, no size or date",
       {"PACMAN.ZIP  The classic maze game with ghosts"},
       {"PACMAN.ZIP  The classic maze game with ghosts"}},
      {"a description that starts inside the columns",
       {"PACMAN.ZIP   123456 01-02-95 The classic maze game"},
       {"PACMAN.ZIP   123456 01-02-95 The classic maze game"}},
      {"a size without a date",
       {"PACMAN.ZIP    123456    Total of the whole area"},
       {"PACMAN.ZIP    123456    Total of the whole area"}},
  };
  const std::vector<Case> removed = {
      {"grouped size, slashed date",
       {Listed("A.ZIP", "1,234", "01/02/95", "text a")},
       {"A.ZIP" + Spaces(10) + "text a"}},
      {"size in K, dotted date",
       {Listed("B.ZIP", "640K", "31.12.95", "text b")},
       {"B.ZIP" + Spaces(10) + "text b"}},
      {"size in MB, year first",
       {"C.ZIP         1.2MB  1995-12-31  text c"},
       {"C.ZIP" + Spaces(10) + "text c"}},
  };
  for (const std::vector<Case>* table : {&kept, &removed}) {
    for (const Case& c : *table) {
      EXPECT_EQ(Multi(c.in), c.out) << c.what;
      EXPECT_EQ(Single(c.in), c.out) << c.what << " (single-line)";
    }
  }
  // Single-line mode drops a line of box characters as a header.
  EXPECT_EQ(Multi({kBoxRule}), (std::vector<std::string>{" " + kBoxRule}));
  // One line with the columns' text does not change how the next is read.
  EXPECT_EQ(Multi({kHeading, Listed("D.ZIP", "1", "01-01-95", "after the heading")}),
            (std::vector<std::string>{" " + kHeading, "D.ZIP" + Spaces(10) + "after the heading"}));
}

// What the conversion tells of a listing: its lines, those with text, and
// the entries it wrote.
struct CountCase {
  const char* what;
  bool single_line;
  std::vector<std::string> in;
  int lines_read;
  int text_lines;
  int entries_written;
};

TEST_F(ConversionTest, ConversionCountsLinesAndEntries) {
  cd.Write("PACMAN.ZIP", "");
  const std::string entry = Listed("PACMAN.ZIP", "123456", "01-02-95", "The classic maze game");
  const std::vector<CountCase> cases = {
      {"an empty listing", false, {}, 0, 0, 0},
      {"entries and a continuation", false, {entry, Spaces(32) + "| more", ""}, 3, 2, 1},
      {"every entry indented by one blank", false, {" " + entry, " " + entry}, 2, 2, 0},
      {"indented with tabs", false, {"\t" + entry, "\t" + entry}, 2, 2, 0},
      {"indented, single-line", true, {" " + entry, "   " + entry}, 2, 2, 0},
      {"indented with a page break in column 1", true, {" " + entry, "\f", " " + entry}, 3, 2, 0},
      {"a header of tildes, the entries indented", true, {"~~~ FILES ~~~", " " + entry}, 2, 2, 0},
      {"blank lines and page breaks only", false, {"", "   ", "\f", "\t"}, 4, 0, 0},
      {"entries, single-line", true, {entry, Spaces(20) + "more", entry}, 3, 3, 2},
  };
  for (const CountCase& c : cases) {
    cd.Write("LIST.BBS", CrLf(c.in));
    run.settings.SINGLELINE = c.single_line ? -1 : 0;
    platform::TextFiles& files = machine.files;
    ASSERT_EQ(files.Open(2, "D:\\LIST.BBS", platform::FileMode::kInput), platform::kOk);
    ASSERT_EQ(files.Open(3, "C:\\OUT.BBS", platform::FileMode::kOutput), platform::kOk);
    FileInfoRecord info;
    const ConversionStatus status = c.single_line ? ConvertSingleLine(context, 2, 3, "D:\\", info)
                                                  : ConvertMultiLine(context, 2, 3, "D:\\", info);
    files.CloseAll();
    EXPECT_EQ(status.result, platform::kOk) << c.what;
    EXPECT_EQ(status.lines_read, c.lines_read) << c.what;
    EXPECT_EQ(status.text_lines, c.text_lines) << c.what;
    EXPECT_EQ(status.entries_written, c.entries_written) << c.what;
  }
}

TEST_F(ConversionTest, AListingWhoseEntriesAreAllIndentedIsNoted) {
  const std::string entry = Listed("PACMAN.ZIP", "123456", "01-02-95", "The classic maze game");
  cd.Write("FILES.BBS", CrLf({entry}));
  cd.Write("PACMAN.ZIP", "");
  cd.Write("INDENT/FILES.BBS", CrLf({" GAMES FOR DOS", "", " " + entry, " " + entry}));
  cd.Write("BLANK/FILES.BBS", CrLf({"", "  "}));
  Walk();
  const std::string reason = "FILES.BBS has no entry in column 1; the list is empty";
  // Areas: 12 the root, then the folders in the order the search gives.
  ASSERT_EQ(run.AreaNotices.size(), 1u);
  const int noted = run.AreaNotices[0].area;
  EXPECT_EQ(run.AreaNotices[0].reason, reason);
  EXPECT_TRUE(ScreenHas("D:\\INDENT"));
  EXPECT_TRUE(ScreenHas("Area " + std::to_string(noted) + ": " + reason)) << Dump();
  // The area is made as ever: its block and its empty list.
  EXPECT_EQ(Listing(noted), "");
  EXPECT_NE(Control().find(Block(noted, "D:\\INDENT", "D:\\INDENT")), std::string::npos);
  // The progress line follows the area's own lines.
  int row = 4;
  while (row <= 24 && Row(row) != "Area " + std::to_string(noted) + ": " + reason) ++row;
  ASSERT_LE(row, 24) << Dump();
  EXPECT_EQ(Row(row - 1),
            "Transferring FILES.BBS to C:\\MAX\\CD\\FILES" + std::to_string(noted) + ".BBS now.");
  EXPECT_EQ(Row(row - 3), "D:\\INDENT");
  EXPECT_EQ(Row(row + 1), "");
  // A listing whose lines are only blank, and one with entries, are not
  // noted.
  EXPECT_EQ(Listing(12), CrLf({"PACMAN.ZIP     The classic maze game"}));
}

TEST_F(ConversionTest, TheNoticeNamesTheListingFound) {
  // A pattern finds the listing: the notice names the file, at the longest
  // name and area number still one line of the box.
  run.settings.FILESBBS = "*.TXT";
  run.settings.STARTAREA = 32000;
  cd.Write("CATALOG1.TXT", CrLf({"  indented entry", "  another"}));
  Walk();
  ASSERT_EQ(run.AreaNotices.size(), 1u);
  const std::string line = "Area 32000: CATALOG1.TXT has no entry in column 1; the list is empty";
  EXPECT_LE(line.size(), 72u);
  EXPECT_TRUE(ScreenHas(line)) << Dump();
}

TEST_F(ConversionTest, EachAreaTellsTheLinesThatNameNoFileAndTheFilesNoEntryNames) {
  // A title and a missing file in one area; a folder of many files that
  // its listing does not name in the next; a listing whose every line
  // names a file of its folder, beside another listing of the pattern.
  run.settings.FILESBBS = "*.BBS";
  cd.Write("FILES.BBS", CrLf({"SHAREWARE", "PACMAN.ZIP  maze", "GONE.ZIP  lost"}));
  cd.Write("PACMAN.ZIP", "");
  cd.Write("TETRIS.ZIP", "");
  for (int i = 0; i < 40; ++i) cd.Write("MANY/FILE" + std::to_string(1000 + i) + ".ZIP", "");
  cd.Write("MANY/FILES.BBS", CrLf({"FILE1000.ZIP  the first"}));
  cd.Write("ONE/FILES.BBS", CrLf({"A.ZIP  a"}));
  cd.Write("ONE/OTHER.BBS", CrLf({"A.ZIP  a"}));
  cd.Write("ONE/A.ZIP", "");
  Walk();
  std::vector<std::string> notices;
  for (const AreaNotice& notice : run.AreaNotices) {
    notices.push_back(std::to_string(notice.area) + ": " + notice.reason);
  }
  ASSERT_EQ(notices.size(), 3u) << ::testing::PrintToString(notices);
  EXPECT_EQ(notices[0], "12: 2 lines of FILES.BBS name no file; written as text");
  EXPECT_EQ(notices[1], "12: 1 file named by no entry: TETRIS.ZIP");
  // As many names as one line of the box holds, then how many more.
  const std::string line = "Area " + notices[2];
  EXPECT_EQ(line.substr(0, 49), "Area 13: 39 files named by no entry: FILE1001.ZIP");
  EXPECT_LE(line.size(), 72u) << line;
  const size_t shown = static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1;
  EXPECT_EQ(line.substr(line.rfind(" and ")), " and " + std::to_string(39 - shown) + " more")
      << line;
  EXPECT_TRUE(ScreenHas("Area 12: 1 file named by no entry: TETRIS.ZIP")) << Dump();
  // The text lines of area 12.
  EXPECT_EQ(Listing(12), CrLf({" SHAREWARE", "PACMAN.ZIP  maze", " GONE.ZIP  lost"}));
}

TEST_F(ConversionTest, TrueSizesForNamesWrittenOtherwise) {
  run.settings.REMOVEDATE = 0;
  run.settings.GETDATE = -1;
  run.settings.MAKEMULTI = 0;
  cd.WriteDated("ANIMAL.BAS", 11, 1995, 1, 2);
  cd.WriteDated("ANIMAL", 99, 1990, 1, 1);
  cd.WriteDated("VIDEO.EXE", 22, 1994, 3, 4);
  cd.WriteDated("COPYRIGH.T", 33, 1993, 5, 6);
  cd.WriteDated("DCMOT1.K1", 44, 1992, 7, 8);
  cd.WriteDated("2ALL.ZIP", 55, 1996, 9, 10);
  cd.WriteDated("PACMAN.ZIP", 5, 1995, 1, 2);
  cd.WriteDated("PACMAN", 77, 1990, 1, 1);
  cd.WriteDated("ABC.ZIP", 66, 1991, 1, 1);
  cd.MakeFolder("TOOLS");
  const std::vector<Case> cases = {
      {"base and extension apart, the dot kept",
       {"ANIMAL  .BAS  1234  sounds"},
       {Dated("ANIMAL  .BAS", "11", "01-02-95", "1234  sounds")}},
      // The name joined, as Maximus is to read it.
      {"the extension past column 12",
       {"VIDEO        EXE  1234  player"},
       {Dated("VIDEO.EXE   ", "22", "03-04-94", "1234  player")}},
      {"an eight-plus-three name with a one-letter extension",
       {"COPYRIGH T    1234  notice"},
       {Dated("COPYRIGH.T  ", "33", "05-06-93", "1234  notice")}},
      {"a two-letter extension",
       {"DCMOT1   K1   1234  motor"},
       {Dated("DCMOT1.K1   ", "44", "07-08-92", "1234  motor")}},
      {"a name followed by a size from column 11",
       {"2all.zip  12345  01-02-95  all in one"},
       {Dated("2all.zip  12", "55", "09-10-96", "345  01-02-95  all in one")}},
      {"the name as the columns give it comes first",
       {"PACMAN   ZIP  1234  maze"},
       {Dated("PACMAN   ZIP", "5", "01-02-95", "1234  maze")}},
      {"a folder of the first word's name is no file",
       {"TOOLS  1234  the tools"},
       {" TOOLS  1234  the tools"}},
      {"never a wildcard", {"AB?     .ZIP  12  text"}, {" AB?     .ZIP  12  text"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Multi(c.in), c.out) << c.what;
}

TEST_F(ConversionTest, LinesThatNameNoFileGetNoSizeField) {
  run.settings.REMOVEDATE = 0;
  run.settings.GETDATE = -1;
  run.settings.MAKEMULTI = 0;
  const std::vector<Case> cases = {
      {"a heading", {"GAMES FOR DOS"}, {" GAMES FOR DOS"}},
      {"a heading with a short word past column 9",
       {"CATEGORY  ART AND MUSIC"},
       {" CATEGORY  ART AND MUSIC"}},
      {"a long heading", {kHeading}, {" " + kHeading}},
      // Named files that are not there are text as well.
      {"a name with its extension apart", {"MISSING .BAS  text"}, {" MISSING .BAS  text"}},
      {"a name and a size from column 11", {"2gone.zip 12345  x"}, {" 2gone.zip 12345  x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Multi(c.in), c.out) << c.what;
    EXPECT_EQ(Single(c.in), c.out) << c.what << " (single-line)";
  }
  EXPECT_EQ(Multi({kBoxRule}), (std::vector<std::string>{" " + kBoxRule}));
}

TEST_F(ConversionTest, TabIndentedLinesContinueTheEntry) {
  run.settings.REMOVEDATE = 0;
  run.settings.GETDATE = -1;
  run.settings.MAKEMULTI = 0;
  run.settings.LEFTMARGIN = 5;
  cd.WriteDated("A.ZIP", 10, 1995, 1, 2);
  const std::string a = Dated("A.ZIP       ", "10", "01-02-95", "first");
  const std::string m = Spaces(5) + "| ";
  const std::vector<Case> multi = {
      {"tabs, then text", {"A.ZIP       first", "\t\t\t\tmore text"}, {a, m + "more text"}},
      {"tabs, then a bar", {"A.ZIP       first", "\t| barred"}, {a, Spaces(5) + "| barred"}},
      {"tabs and blanks mixed", {"A.ZIP       first", "\t  \tmixed"}, {a, m + "mixed"}},
      // Indented with blanks: only they go, as Trim takes them.
      {"blanks, then tabs", {"A.ZIP       first", "  \t \tmixed"}, {a, m + "\t \tmixed"}},
      {"a line of tabs", {"A.ZIP       first", "\t\t"}, {a, m}},
      {"before the first entry", {"\tintroduction", "A.ZIP       first"}, {a}},
  };
  for (const Case& c : multi) EXPECT_EQ(Multi(c.in), c.out) << c.what;
  // Single-line mode reads a tab to the next stop of eight columns: four
  // reach column 33, two column 17, one only column 9, which a line that
  // begins with a tab carries on all the same; one that begins with blanks
  // is read by the column its text reaches.
  const std::vector<Case> single = {
      {"four tabs and a bar",
       {"A.ZIP       first", "\t\t\t\t| more"},
       {Dated("A.ZIP       ", "10", "01-02-95", "first more")}},
      {"two tabs",
       {"A.ZIP       first", "\t\tmore"},
       {Dated("A.ZIP       ", "10", "01-02-95", "first more")}},
      {"blanks, then a tab, then blanks to column 13",
       {"A.ZIP       first", "   \t    more"},
       {Dated("A.ZIP       ", "10", "01-02-95", "first more")}},
      {"one tab",
       {"A.ZIP       first", "\tmore", Spaces(20) + "and more"},
       {Dated("A.ZIP       ", "10", "01-02-95", "first more and more")}},
      {"blanks, then a tab to column 9",
       {"A.ZIP       first", "  \tlost", Spaces(20) + "lost too"},
       {a}},
      {"a tab before the entry", {"\tA.ZIP       first"}, {}},
  };
  for (const Case& c : single) EXPECT_EQ(Single(c.in), c.out) << c.what;
}

// Lines in column 1 as Maximus reads them: its first word names the file.
// The folder of these cases holds the files below and a folder GAMES.
class EntryTest : public ConversionTest {
 protected:
  EntryTest() {
    for (const char* name :
         {"ANIMAL.BAS", "VIDEO.EXE", "COPYRIGH.T", "DCMOT1.K1", "2.MAT", "PACMAN.ZIP", "A+B.ZIP"}) {
      cd.WriteDated(name, 7, 1995, 1, 2);
    }
    cd.MakeFolder("GAMES");
    run.settings.REMOVEDATE = 0;
    run.settings.MAKEMULTI = 0;
    run.settings.LEFTMARGIN = 5;
  }
  // An entry as GETDATE makes it of these files.
  static std::string D(const std::string& name_column, const std::string& rest) {
    return Dated(name_column, "7", "01-02-95", rest);
  }
  // Each case in both modes, with GETDATE off (`plain`) and on (`dated`;
  // the same as plain when empty).
  struct JudgeCase {
    const char* what;
    std::string in;
    std::vector<std::string> plain;
    std::vector<std::string> dated = {};
  };
  void Check(const std::vector<JudgeCase>& cases) {
    for (const int16_t get_date : {0, -1}) {
      run.settings.GETDATE = get_date;
      for (const JudgeCase& c : cases) {
        const std::vector<std::string>& out = get_date != 0 && !c.dated.empty() ? c.dated : c.plain;
        const std::string label = std::string(c.what) + (get_date != 0 ? " (GETDATE)" : "");
        EXPECT_EQ(Multi({c.in}), out) << label;
        EXPECT_EQ(Single({c.in}), out) << label << " (single-line)";
      }
    }
  }
};

TEST_F(EntryTest, NamesWrittenAsDirWritesThemAreJoinedWhenTheFileIsThere) {
  Check({
      {"base and extension in columns 1 to 12",
       "ANIMAL   BAS     1234  01-02-95  sounds",
       {"ANIMAL.BAS       1234  01-02-95  sounds"},
       {D("ANIMAL.BAS  ", "1234  01-02-95  sounds")}},
      {"the extension past column 12: the later columns stay",
       "VIDEO        EXE  player",
       {"VIDEO.EXE" + Spaces(7) + "  player"},
       {D("VIDEO.EXE   ", "player")}},
      {"the extension across column 12 is never split",
       "VIDEO      EXE 1234 player",
       {"VIDEO.EXE" + Spaces(6) + "1234 player"},
       {D("VIDEO.EXE   ", "1234 player")}},
      {"a one-letter extension",
       "COPYRIGH T  notice",
       {"COPYRIGH.T  notice"},
       {D("COPYRIGH.T  ", "notice")}},
      {"a two-letter extension",
       "DCMOT1   K1  motor",
       {"DCMOT1.K1    motor"},
       {D("DCMOT1.K1   ", "motor")}},
      {"a one-letter base",
       "2        MAT  maths",
       {"2.MAT         maths"},
       {D("2.MAT       ", "maths")}},
      {"the dot after the blanks",
       "ANIMAL  .BAS sounds",
       {"ANIMAL.BAS   sounds"},
       {D("ANIMAL.BAS  ", "sounds")}},
      {"letters of either case", "animal   bas  x", {"animal.bas    x"}, {D("animal.bas  ", "x")}},
      // A good entry as it was, byte for byte.
      {"a name that is a file of the folder",
       "PACMAN.ZIP    123456  01-02-95  The maze",
       {"PACMAN.ZIP    123456  01-02-95  The maze"},
       {D("PACMAN.ZIP  ", "123456  01-02-95  The maze")}},
      {"a name with a plus that is there",
       "A+B.ZIP     both",
       {"A+B.ZIP     both"},
       {D("A+B.ZIP     ", "both")}},
  });
}

TEST_F(EntryTest, LinesThatNameNoFileAreTextAndDirFolderLinesAreLeftOut) {
  Check({
      {"a name written apart whose file is not there",
       "GONE     ZIP  1234  lost",
       {" GONE     ZIP  1234  lost"}},
      {"a name with a plus that is not there", "N+B.ZIP     neither", {" N+B.ZIP     neither"}},
      {"a heading", "DISK NO 112", {" DISK NO 112"}},
      {"a title", "THE IBM PC SOFTWARE LIBRARY", {" THE IBM PC SOFTWARE LIBRARY"}},
      {"a rule of stars", Word('*', 40), {" " + Word('*', 40)}},
      {"a rule of underscores", Word('_', 40), {" " + Word('_', 40)}},
      {"a rule of equals signs", Word('=', 40), {" " + Word('=', 40)}},
      {"a rule of dashes and equals signs", "-=-=-=-=-=", {" -=-=-=-=-="}},
      {"a date line", "File listing date: 01-02-95", {" File listing date: 01-02-95"}},
      {"prose",
       "This disk holds games for the whole family.",
       {" This disk holds games for the whole family."}},
      {"a folder's name is no file", "GAMES   the games folder", {" GAMES   the games folder"}},
      {"DIR's count of files",
       "5 File(s)     12345 bytes free",
       {" 5 File(s)     12345 bytes free"}},
      // Maximus would join a line whose first non-blank is | or + to the
      // entry above.
      {"a bar first becomes a blank", "|  DISK 1  |", {Spaces(4) + "DISK 1  |"}},
      {"pluses first become blanks", "++-----+", {Spaces(3) + "-----+"}},
      {"DIR's . line", ".            <DIR>      4-06-86  12:33p", {}},
      {"DIR's .. line", "..           <DIR>      4-06-86  12:33p", {}},
      {"DIR's line of a folder", "GAMES        <DIR>      4-06-86  12:33p", {}},
      {"DIR's line of a folder with an extension", "SUB      DIR  <DIR>     4-06-86  12:33p", {}},
      // A line of control characters lists nothing: as it was.
      {"a page break", "\f", {"\f"}},
  });
}

TEST_F(EntryTest, TextLinesLoseTheSizeAndDateColumnsAndAreNeverBroken) {
  run.settings.REMOVEDATE = -1;
  const std::string gone = Listed("GONE.ZIP", "1234", "01-02-95", "lost");
  EXPECT_EQ(Multi({gone}), (std::vector<std::string>{" GONE.ZIP       lost"}));
  EXPECT_EQ(Single({gone}), (std::vector<std::string>{" GONE.ZIP       lost"}));
  run.settings.REMOVEDATE = 0;
  run.settings.MAKEMULTI = -1;
  std::string prose = "THE LIBRARY";
  while (prose.size() < 120) prose += " of shareware";
  EXPECT_EQ(Multi({prose}), (std::vector<std::string>{" " + prose}));
  // Single-line mode cuts it to the line length, its blank in front
  // counted.
  run.settings.MAKEMULTI = 0;
  EXPECT_EQ(Single({prose}), (std::vector<std::string>{" " + prose.substr(0, 69)}));
}

TEST_F(EntryTest, ADirListingAndAListingWithHeadingsAndProse) {
  // What DIR writes: its own lines begin with a blank and are read as ever.
  const std::vector<std::string> dir = {" Volume in drive A is DISK1",
                                        " Directory of A:\\",
                                        "",
                                        ".            <DIR>      4-06-86  12:33p",
                                        "..           <DIR>      4-06-86  12:33p",
                                        "ANIMAL   BAS      1234   4-06-86  12:33p",
                                        "GAMES        <DIR>      4-06-86  12:33p",
                                        "        3 File(s)     12345 bytes free"};
  const std::string animal = "ANIMAL.BAS        1234   4-06-86  12:33p";
  EXPECT_EQ(Multi(dir),
            (std::vector<std::string>{animal, Spaces(5) + "| 3 File(s)     12345 bytes free"}));
  EXPECT_EQ(Single(dir), (std::vector<std::string>{animal}));
  const std::vector<std::string> prose = {"THE IBM PC SOFTWARE LIBRARY",
                                          "DISK NO 112",
                                          "",
                                          "PACMAN.ZIP  The maze game",
                                          Spaces(12) + "| with ghosts",
                                          "This disk holds games for",
                                          "the whole family."};
  EXPECT_EQ(Multi(prose), (std::vector<std::string>{
                              " THE IBM PC SOFTWARE LIBRARY", " DISK NO 112", Spaces(5) + "| ",
                              "PACMAN.ZIP  The maze game", Spaces(5) + "| with ghosts",
                              " This disk holds games for", " the whole family."}));
  EXPECT_EQ(Single(prose),
            (std::vector<std::string>{" THE IBM PC SOFTWARE LIBRARY", " DISK NO 112",
                                      "PACMAN.ZIP  The maze game with ghosts",
                                      " This disk holds games for", " the whole family."}));
}

TEST_F(EntryTest, AFieldAcrossAnEdgeOfTheColumnsIsBlankedWhole) {
  run.settings.REMOVEDATE = -1;  // columns 14 to 31
  run.settings.MAKEMULTI = 0;
  cd.Write("2ALL.ZIP", "");
  const std::vector<Case> cases = {
      {"a time across the end column",
       {"PACMAN.ZIP   123456 01-02-95 12:30 The game"},
       {"PACMAN.ZIP" + Spaces(5) + "The game"}},
      {"a time with pm across the end column",
       {"PACMAN.ZIP   123456 01-02-95 10:00pm The game"},
       {"PACMAN.ZIP" + Spaces(5) + "The game"}},
      {"a size across the start column",
       {"2all.zip  12345  01-02-95      all in one"},
       {"2all.zip" + Spaces(7) + "all in one"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Multi(c.in), c.out) << c.what;
    EXPECT_EQ(Single(c.in), c.out) << c.what << " (single-line)";
  }
}

TEST_F(EntryTest, DirLinesOfTheFolderAndItsParentGetNoSizeField) {
  run.settings.GETDATE = -1;
  EXPECT_EQ(Multi({".            <DIR>      4-06-86  12:33p",
                   "..           <DIR>      4-06-86  12:33p", "A+B.ZIP     x", "N+B.ZIP     y"}),
            (std::vector<std::string>{D("A+B.ZIP     ", "x"), " N+B.ZIP     y"}));
}

}  // namespace
}  // namespace tarvik::testing
