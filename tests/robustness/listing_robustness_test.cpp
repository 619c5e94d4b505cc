// Listings on a CD as they come: random bytes, NULs, a line of a megabyte,
// no line ends, a Ctrl-Z in the middle. The scan completes, writes one whole
// block and an output listing of whole CR LF lines.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/robustness/robustness_rig.h"

namespace tarvik::testing {
namespace {

struct ListingCase {
  const char* name;
  std::string listing;
  bool single_line;
  // Further checks of the output listing's lines.
  std::function<void(const std::vector<std::string>&)> check;
  bool get_date = false;  // the true size and date looked up for each name
  // The listing has text but gives no entry: the scan says so for its area.
  bool empty_list = false;
  // A notice the area gets for a line too long to take whole.
  const char* cut_notice = nullptr;
  // Lines in column 1 name no file of the CD: the scan says so for its area.
  bool no_file_lines = false;
  // The files the listing names, made on the CD beside it.
  std::vector<std::string> files = {};
};

// Named in test output by its case name.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

size_t LongestLine(const std::vector<std::string>& lines) {
  size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  return longest;
}

// A line of a megabyte is taken up to its first 64 KB.
constexpr const char* kCut = "Area 12: FILES.BBS: 1 line cut at 65536 characters";

std::vector<ListingCase> Cases() {
  const std::string megabyte_text(1024 * 1024, 'w');
  std::string words;
  while (words.size() < 1024 * 1024) words += "word ";
  return {
      {"RandomBytes", RandomBytes(256 * 1024, 386), false, nullptr, false, false, nullptr, true},
      // Its Ctrl-Z comes early: one line, whose first byte (84h) makes it a
      // header in single-line mode, so the list is empty.
      {"RandomBytesSingleLine", RandomBytes(256 * 1024, 486), true,
       [](const std::vector<std::string>& lines) { EXPECT_TRUE(lines.empty()); }, false, true},
      // Each random "file name" is looked up on the CD for its size and date.
      {"RandomBytesWithTrueDates", RandomBytes(64 * 1024, 586), false, nullptr, true, false,
       nullptr, true},
      {"HostileNamesWithTrueDates",
       CrLf({ListingLine("..\\..\\..\\ETC", "up and out"), ListingLine("\x1b[2J", "escape"),
             ListingLine("A:\\X", "another drive"), ListingLine("*.*", "a pattern"),
             ListingLine(std::string("\0\0\0", 3), "NULs"), ListingLine("CON", "a device")}),
       false, [](const std::vector<std::string>& lines) { EXPECT_EQ(lines.size(), 6u); }, true,
       false, nullptr, true},
      {"NulsInLines",
       CrLf({ListingLine("NUL.ZIP", std::string("before\0after", 12)), std::string(64, '\0'),
             ListingLine("NEXT.ZIP", "still here")}),
       false,
       [](const std::vector<std::string>& lines) {
         EXPECT_TRUE(AnyLineHas(lines, "NUL.ZIP"));
         EXPECT_TRUE(AnyLineHas(lines, "NEXT.ZIP"));
       },
       false,
       false,
       nullptr,
       false,
       {"NUL.ZIP", "NEXT.ZIP"}},
      // A file line of a megabyte of words: broken into continuation lines
      // that each fit on the screen.
      {"MegabyteLineMultiLine",
       CrLf({ListingLine("BIG.ZIP", words), ListingLine("AFTER.ZIP", "x")}),
       false,
       [](const std::vector<std::string>& lines) {
         EXPECT_TRUE(AnyLineHas(lines, "BIG.ZIP"));
         EXPECT_TRUE(AnyLineHas(lines, "AFTER.ZIP"));
         EXPECT_GT(lines.size(), 1000u);
         EXPECT_LE(LongestLine(lines), 79u);
       },
       false,
       false,
       kCut,
       false,
       {"BIG.ZIP", "AFTER.ZIP"}},
      // The same without a blank to break at.
      {"MegabyteWordMultiLine",
       CrLf({ListingLine("BIG.ZIP", megabyte_text), ListingLine("AFTER.ZIP", "x")}),
       false,
       [](const std::vector<std::string>& lines) {
         EXPECT_TRUE(AnyLineHas(lines, "BIG.ZIP"));
         EXPECT_TRUE(AnyLineHas(lines, "AFTER.ZIP"));
         // Taken up to where it is cut (and the columns the line's
         // size and date leave): no more.
         EXPECT_LT(LongestLine(lines), 65u * 1024);
       },
       false,
       false,
       kCut,
       false,
       {"BIG.ZIP", "AFTER.ZIP"}},
      // Single-line mode cuts every line to LINELENGTH (70).
      {"MegabyteLineSingleLine",
       CrLf({ListingLine("BIG.ZIP", words), ListingLine("AFTER.ZIP", "x")}),
       true,
       [](const std::vector<std::string>& lines) {
         EXPECT_EQ(lines.size(), 2u);
         EXPECT_LE(LongestLine(lines), 70u);
         EXPECT_TRUE(AnyLineHas(lines, "AFTER.ZIP"));
       },
       false,
       false,
       kCut,
       false,
       {"BIG.ZIP", "AFTER.ZIP"}},
      {"NoLineEnd",
       ListingLine("LAST.ZIP", "no line end"),
       false,
       [](const std::vector<std::string>& lines) {
         ASSERT_EQ(lines.size(), 1u);
         EXPECT_NE(lines[0].find("LAST.ZIP"), std::string::npos);
         EXPECT_NE(lines[0].find("no line end"), std::string::npos);
       },
       false,
       false,
       nullptr,
       false,
       {"LAST.ZIP"}},
      {"OnlyLoneCarriageReturns",
       ListingLine("ONE.ZIP", "first") + "\r" + ListingLine("TWO.ZIP", "second") + "\r",
       false,
       [](const std::vector<std::string>& lines) {
         EXPECT_EQ(lines.size(), 2u);
         EXPECT_TRUE(AnyLineHas(lines, "TWO.ZIP"));
       },
       false,
       false,
       nullptr,
       false,
       {"ONE.ZIP", "TWO.ZIP"}},
      // DOS text files end at Ctrl-Z: what follows is not part of the listing.
      {"CtrlZInTheMiddle",
       CrLf({ListingLine("SEEN.ZIP", "before the end")}) + "\x1a" +
           CrLf({ListingLine("HIDDEN.ZIP", "after the end")}),
       false,
       [](const std::vector<std::string>& lines) {
         EXPECT_TRUE(AnyLineHas(lines, "SEEN.ZIP"));
         EXPECT_FALSE(AnyLineHas(lines, "HIDDEN.ZIP"));
         EXPECT_FALSE(AnyLineHas(lines, "\x1a"));
       },
       false,
       false,
       nullptr,
       false,
       {"SEEN.ZIP"}},
      {"Empty", "", false,
       [](const std::vector<std::string>& lines) { EXPECT_TRUE(lines.empty()); }},
  };
}

class BadListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(BadListing, ScanCompletesWithOneWholeBlockAndWholeLines) {
  const ListingCase& c = GetParam();
  RobustRig rig;
  rig.cd.Write("FILES.BBS", c.listing);
  rig.cd.Write("NEXT/FILES.BBS", CrLf({ListingLine("OK.ZIP", "the next area")}));
  rig.cd.Write("NEXT/OK.ZIP", "");
  for (const std::string& file : c.files) rig.cd.Write(file, "");
  std::string extra = c.single_line ? CrLf({"MAKEMULTI=FALSE", "SINGLELINE=TRUE"}) : "";
  // With the listing's dates for Maximus to show, as the settings' warning
  // advises.
  if (c.get_date) extra += CrLf({"GETDATE=TRUE", "TYPE=CD DATELIST"});
  EXPECT_EQ(rig.RunOneScan(GoodSettingsFile(extra),
                           c.empty_list || c.cut_notice != nullptr || c.no_file_lines),
            0);
  EXPECT_EQ(rig.notice_screen.find("Area 12: FILES.BBS has no entry in column 1") !=
                std::string::npos,
            c.empty_list)
      << rig.notice_screen;
  EXPECT_EQ(rig.notice_screen.find("no file; written as text") != std::string::npos,
            c.no_file_lines)
      << rig.notice_screen;
  if (c.cut_notice != nullptr) {
    EXPECT_NE(rig.notice_screen.find(c.cut_notice), std::string::npos) << rig.notice_screen;
  }
  EXPECT_NE(rig.question_screen.find(" 2 File(s) Found"), std::string::npos)
      << rig.question_screen;
  std::vector<std::string> downloads;
  EXPECT_TRUE(WholeBlocks(rig.Control(), &downloads));
  EXPECT_EQ(downloads, (std::vector<std::string>{"D:\\", "D:\\NEXT"}));
  // The listing after the bad one is converted as usual.
  EXPECT_NE(rig.c_drive.Read("MAX/FILES/FILES13.BBS").find("OK.ZIP"), std::string::npos);
  ASSERT_TRUE(rig.c_drive.Exists("MAX/FILES/FILES12.BBS"));
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(rig.c_drive.Read("MAX/FILES/FILES12.BBS"), lines));
  if (c.check) c.check(lines);
}

INSTANTIATE_TEST_SUITE_P(Listings, BadListing, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ListingCase>& info) {
                           return info.param.name;
                         });

// Things named like a listing that are none: a folder, and a named pipe
// (opening a pipe would wait for a writer for ever). The walk takes neither
// as a listing, enters the folder, and finishes.
TEST(NotAListing, FolderAndPipeNamedLikeTheListing) {
  RobustRig rig;
  rig.cd.Write("A/FILES.BBS/FILES.BBS", CrLf({ListingLine("INNER.ZIP", "inside")}));
  rig.cd.Write("A/FILES.BBS/INNER.ZIP", "");
  rig.cd.MakeFolder("B");
  ASSERT_EQ(mkfifo((rig.cd / "B/FILES.BBS").c_str(), 0644), 0);
  rig.cd.Write("C/FILES.BBS", CrLf({ListingLine("LAST.ZIP", "a real one")}));
  rig.cd.Write("C/LAST.ZIP", "");
  EXPECT_EQ(rig.RunOneScan(GoodSettingsFile()), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  std::vector<std::string> downloads;
  ASSERT_TRUE(WholeBlocks(rig.Control(), &downloads));
  EXPECT_EQ(downloads, (std::vector<std::string>{"D:\\A\\FILES.BBS", "D:\\C"}));
  EXPECT_NE(rig.question_screen.find(" 2 File(s) Found"), std::string::npos)
      << rig.question_screen;
}

}  // namespace
}  // namespace tarvik::testing
