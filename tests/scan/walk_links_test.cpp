// The walk over links: what a link leads to outside the CD-ROM's folder is
// not read (a listing is skipped with a notice, a folder is one line), links
// inside keep working, and each real folder is walked once however many
// links lead to it.
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scan/area_notices.h"
#include "scan_fixture.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;

struct Trees {
  const TempTree& cd;
  const TempTree& outside;
  // A link at `name` on the CD to `target` (as written into the link).
  void Link(const std::string& target, const std::string& name) const {
    fs::create_symlink(target, cd / name);
  }
  // The way from a folder `levels` deep on the CD to the outside tree.
  std::string Up(int levels) const {
    std::string up;
    for (int i = 0; i < levels; ++i) up += "../";
    return up + fs::path(outside.path()).filename().string();
  }
};

struct WalkCase {
  const char* what;
  std::function<void(const Trees&)> make;
  std::vector<std::string> rows;       // the screen from row 1 on
  std::vector<std::string> downloads;  // the areas made, by Download path
  std::vector<std::string> notices;    // as the box at the end lists them
  int16_t next_area = 12;
};

// gtest names a failing case by what it is.
void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.what; }

class LinkWalkTest : public ScanTest, public ::testing::WithParamInterface<WalkCase> {
 protected:
  std::vector<std::string> Downloads() const {
    std::vector<std::string> downloads;
    std::istringstream control(Control());
    const std::string key = "    Download        ";
    for (std::string line; std::getline(control, line);) {
      if (line.rfind(key, 0) != 0) continue;
      downloads.push_back(line.substr(key.size(), line.size() - key.size() - 1));  // without CR
    }
    return downloads;
  }
  std::vector<std::string> Notices() const {
    std::vector<std::string> lines;
    for (const AreaNotice& notice : run.AreaNotices) {
      lines.push_back((notice.skipped ? "skipped " : "area " + std::to_string(notice.area) + " ") +
                      notice.reason);
    }
    return lines;
  }

  TempTree outside{"outside"};
};

using LinksTest = ScanTest;

// The listing names itself: a file that is there wherever it is read.
const std::string kListing = "FILES.BBS  this list\r\n";
const std::string kWalked = ": walked already as ";
const std::string kOut = ": a link out of drive D:, not walked";

std::vector<WalkCase> Cases() {
  return {
      // The boundary.
      {"a listing that is a link to a file outside",
       [](const Trees& t) {
         t.outside.Write("SHADOW", "root:secret\r\n");
         t.Link(t.outside / "SHADOW", "FILES.BBS");
       },
       {"D:\\", "Found FILES.BBS.", "Area skipped: D:\\FILES.BBS is a link out of drive D:", "",
        ""},
       {},
       {"skipped D:\\FILES.BBS is a link out of drive D:"},
       13},
      {"a listing whose link goes up and out, below a folder",
       [](const Trees& t) {
         t.outside.Write("SHADOW", "root:secret\r\n");
         t.cd.MakeFolder("GAMES");
         t.Link(t.Up(2) + "/SHADOW", "GAMES/FILES.BBS");
       },
       {"D:\\", "", "D:\\GAMES", "Found FILES.BBS.",
        "Area skipped: D:\\GAMES\\FILES.BBS is a link out of drive D:", "", ""},
       {},
       {"skipped D:\\GAMES\\FILES.BBS is a link out of drive D:"},
       13},
      {"a folder that is a link to a folder outside",
       [](const Trees& t) {
         t.outside.Write("FILES.BBS", kListing);
         t.cd.Write("FILES.BBS", kListing);
         t.Link(t.outside.path(), "ETC");
         t.cd.MakeFolder("ZED");
       },
       {"D:\\", "Found FILES.BBS.", "Transferring FILES.BBS to C:\\MAX\\CD\\FILES12.BBS now.", "",
        "D:\\ETC" + kOut, "D:\\ZED", "", ""},
       {"D:\\"},
       {},
       13},
      {"a link inside a linked folder that leads out",
       [](const Trees& t) {
         t.outside.Write("FILES.BBS", kListing);
         t.cd.MakeFolder("REAL");
         t.Link("REAL", "ALIAS");
         t.Link(t.Up(2), "REAL/OUT");
       },
       {"D:\\", "", "D:\\ALIAS", "", "D:\\ALIAS\\OUT" + kOut, "D:\\REAL" + kWalked + "D:\\ALIAS",
        ""},
       {},
       {}},
      {"links inside the CD-ROM, relative and absolute, keep working",
       [](const Trees& t) {
         t.cd.Write("DATA/LIST.TXT", kListing);
         t.Link("DATA/LIST.TXT", "FILES.BBS");
         t.cd.MakeFolder("SUB");
         t.Link(t.cd / "DATA/LIST.TXT", "SUB/FILES.BBS");
       },
       {"D:\\", "Found FILES.BBS.", "Transferring FILES.BBS to C:\\MAX\\CD\\FILES12.BBS now.", "",
        "D:\\DATA", "", "D:\\SUB", "Found FILES.BBS.",
        "Transferring FILES.BBS to C:\\MAX\\CD\\FILES13.BBS now.", "", ""},
       {"D:\\", "D:\\SUB"},
       {},
       14},
      {"a listing that is a link to nothing is no listing",
       [](const Trees& t) { t.Link("NOWHERE.BBS", "FILES.BBS"); },
       {"D:\\", "", ""},
       {},
       {}},
      // Each folder once.
      {"a link to its own folder",
       [](const Trees& t) {
         t.cd.Write("FILES.BBS", kListing);
         t.Link(".", "SELF");
       },
       {"D:\\", "Found FILES.BBS.", "Transferring FILES.BBS to C:\\MAX\\CD\\FILES12.BBS now.", "",
        "D:\\SELF" + kWalked + "D:\\", ""},
       {"D:\\"},
       {},
       13},
      {"a loop from deep below back up to a folder on the way",
       [](const Trees& t) {
         t.cd.Write("A/FILES.BBS", kListing);
         t.cd.MakeFolder("A/B");
         t.Link("../..", "A/B/UP");
         t.Link("..", "A/B/BACK");
       },
       {"D:\\", "", "D:\\A", "Found FILES.BBS.",
        "Transferring FILES.BBS to C:\\MAX\\CD\\FILES12.BBS now.", "", "D:\\A\\B", "",
        "D:\\A\\B\\BACK" + kWalked + "D:\\A", "D:\\A\\B\\UP" + kWalked + "D:\\", ""},
       {"D:\\A"},
       {},
       13},
      {"two folders that link to each other",
       [](const Trees& t) {
         t.cd.Write("A/FILES.BBS", kListing);
         t.cd.Write("B/FILES.BBS", kListing);
         t.Link("../B", "A/TOB");
         t.Link("../A", "B/TOA");
       },
       {"D:\\", "", "D:\\A", "Found FILES.BBS.",
        "Transferring FILES.BBS to C:\\MAX\\CD\\FILES12.BBS now.", "", "D:\\A\\TOB",
        "Found FILES.BBS.", "Transferring FILES.BBS to C:\\MAX\\CD\\FILES13.BBS now.", "",
        "D:\\A\\TOB\\TOA" + kWalked + "D:\\A", "D:\\B" + kWalked + "D:\\A\\TOB", ""},
       {"D:\\A", "D:\\A\\TOB"},
       {},
       14},
  };
}

TEST_P(LinkWalkTest, WalksEachFolderOnceAndReadsNothingOutsideTheCd) {
  const WalkCase& c = GetParam();
  c.make(Trees{cd, outside});
  Walk();
  EXPECT_EQ(Rows(1, static_cast<int>(c.rows.size())), c.rows) << Dump();
  EXPECT_EQ(Downloads(), c.downloads);
  EXPECT_EQ(Notices(), c.notices);
  EXPECT_EQ(run.settings.STARTAREA, c.next_area);
  EXPECT_EQ(run.AbortFlag, 0);
  EXPECT_EQ(open_after_walk, 1);
  // Nothing of the other tree reached the BBS: a listing skipped leaves no
  // output listing either.
  for (int area = 12; area < c.next_area; ++area) {
    if (HasListing(area)) {
      EXPECT_EQ(Listing(area).find("secret"), std::string::npos);
    }
  }
  if (c.downloads.empty()) {
    EXPECT_FALSE(HasListing(12));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LinkWalkTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

// Thirty links to "." beside a listing: one area, thirty lines, and the walk
// is over (it once ran through billions of paths within the depth limit).
TEST_F(LinksTest, AFanOutOfLinksToTheSameFolderIsOneLineEach) {
  cd.Write("FAN/FILES.BBS", kListing);
  for (int i = 1; i <= 30; ++i) {
    fs::create_directory_symlink(".", cd / ("FAN/L" + std::to_string(100 + i).substr(1)));
  }
  Walk();
  EXPECT_EQ(Control(), Block(12, "D:\\FAN", "D:\\FAN"));
  EXPECT_EQ(run.settings.STARTAREA, 13);
  EXPECT_EQ(run.FilesFound, 1);
  // The screen holds the last of the lines: one for each link, in name
  // order.
  std::vector<std::string> tail;
  for (int i = 8; i <= 30; ++i) {
    tail.push_back("D:\\FAN\\L" + std::to_string(100 + i).substr(1) + kWalked + "D:\\FAN");
  }
  tail.push_back("");
  EXPECT_EQ(Rows(1, 24), tail) << Dump();
}

// The listing of a file that a link leads outside to: its size and date are
// not looked at, as for a file that is not there; a link inside is followed.
TEST_F(LinksTest, TrueSizesAndDatesAreNotLookedUpOutsideTheCd) {
  TempTree outside("outside");
  run.settings.REMOVEDATE = 0;
  run.settings.GETDATE = -1;
  run.settings.MAKEMULTI = 0;
  outside.WriteDated("SHADOW", 1234, 1999, 9, 9);
  cd.WriteDated("DATA/REAL.ZIP", 5, 1995, 1, 2);
  fs::create_symlink(outside / "SHADOW", cd / "OUT.ZIP");
  fs::create_symlink("DATA/REAL.ZIP", cd / "IN.ZIP");
  cd.Write("FILES.BBS", "IN.ZIP      inside\r\nOUT.ZIP     outside\r\n");
  Walk();
  EXPECT_EQ(Listing(12), "IN.ZIP              5  01-02-95  inside\r\n"
                         "OUT.ZIP     " + Spaces(21) + "outside\r\n");
}

// A second scan walks the CD-ROM again: folders are walked once per scan.
TEST_F(LinksTest, EachScanWalksEveryFolderAgain) {
  cd.Write("A/FILES.BBS", kListing);
  Walk();
  Walk(true);
  EXPECT_EQ(Control(), Block(12, "D:\\A", "D:\\A") + Block(13, "D:\\A", "D:\\A"));
}

}  // namespace
}  // namespace tarvik::testing
