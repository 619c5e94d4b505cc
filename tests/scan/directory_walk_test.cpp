// The directory walk: its screen lines, order and area numbers, the depth
// limit, the name test, the keyboard check, ending in the description
// prompt, file errors and the last area number.
#include "scan/directory_walk.h"

#include <unistd.h>

#include <filesystem>

#include "scan_fixture.h"
#include "tests/support/file_size_limit.h"

namespace tarvik::testing {
namespace {

using WalkTest = ScanTest;

TEST_F(WalkTest, ScreenLinesAndAreasOfTheExampleCd) {
  cd.Write("FILES.BBS", "ROOT.ZIP  in the root\r\n");
  cd.Write("ROOT.ZIP", "");
  cd.Write("GAMES/FILES.BBS", "GAME.ZIP  a game\r\n");
  cd.Write("GAMES/GAME.ZIP", "");
  Walk();
  EXPECT_EQ(Rows(1, 9), (std::vector<std::string>{
                            "D:\\", "Found FILES.BBS.",
                            "Transferring FILES.BBS to C:\\MAX\\CD\\FILES12.BBS now.", "",
                            "D:\\GAMES", "Found FILES.BBS.",
                            "Transferring FILES.BBS to C:\\MAX\\CD\\FILES13.BBS now.", "", ""}))
      << Dump();
  // "Found " + the setting + a dot and two blanks.
  EXPECT_EQ(platform::ScreenReader(machine).Text(2, 1, 19), "Found FILES.BBS.   ");
  EXPECT_EQ(Listing(12), "ROOT.ZIP  in the root\r\n");
  EXPECT_EQ(Listing(13), "GAME.ZIP  a game\r\n");
  EXPECT_EQ(Control(), Block(12, "D:\\", "D:\\") + Block(13, "D:\\GAMES", "D:\\GAMES"));
  EXPECT_EQ(run.settings.STARTAREA, 14);
  EXPECT_EQ(run.FilesFound, 2);
  EXPECT_EQ(run.AbortFlag, 0);
  EXPECT_EQ(open_after_walk, 1);  // the control file only
}

TEST_F(WalkTest, PreOrderInNameOrderAndFoldersWithoutListings) {
  cd.Write("B/FILES.BBS", "");
  cd.Write("A/Y/FILES.BBS", "");
  cd.Write("A/X/FILES.BBS", "");
  cd.MakeFolder("C");
  cd.Write("A/FILES.BBS", "");
  Walk();
  EXPECT_EQ(Control(), Block(12, "D:\\A", "D:\\A") + Block(13, "D:\\A\\X", "D:\\A\\X") +
                           Block(14, "D:\\A\\Y", "D:\\A\\Y") + Block(15, "D:\\B", "D:\\B"));
  EXPECT_EQ(Row(1), "D:\\");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(19), "D:\\C");
  EXPECT_EQ(Row(20), "");
}

TEST_F(WalkTest, NineLevelsAreScannedAndTheTenthIsTooDeep) {
  cd.Write("A/B/C/D/E/F/G/H/FILES.BBS", "");
  cd.Write("A/B/C/D/E/F/G/H/I/FILES.BBS", "");
  cd.Write("A/B/C/D/E/F/G/H/I/J/FILES.BBS", "");
  Walk();
  EXPECT_EQ(Control(), Block(12, "D:\\A\\B\\C\\D\\E\\F\\G\\H", "D:\\A\\B\\C\\D\\E\\F\\G\\H"));
  EXPECT_EQ(Rows(17, 22), (std::vector<std::string>{
                              "D:\\A\\B\\C\\D\\E\\F\\G\\H", "Found FILES.BBS.",
                              "Transferring FILES.BBS to C:\\MAX\\CD\\FILES12.BBS now.", "",
                              "Too many levels: D:\\A\\B\\C\\D\\E\\F\\G\\H\\I is not scanned", ""}))
      << Dump();
  EXPECT_EQ(run.FilesFound, 1);
  ASSERT_EQ(run.SkippedFolders.size(), 1u);
  EXPECT_EQ(run.SkippedFolders[0].folder, "D:\\A\\B\\C\\D\\E\\F\\G\\H\\I");
  EXPECT_EQ(run.SkippedFolders[0].reason, "more than 8 levels below the root");
}

TEST_F(WalkTest, PatternWithTwoMatchesMakesTwoAreasAndFourMakeNone) {
  run.settings.FILESBBS = "*.TXT";
  cd.Write("README.TXT", "README.TXT line\r\n");
  cd.Write("FILES.TXT", "FILES.TXT line\r\n");
  cd.Write("FOUR/A.TXT", "");
  cd.Write("FOUR/B.TXT", "");
  cd.Write("FOUR/C.TXT", "");
  cd.Write("FOUR/D.TXT", "");
  cd.Write("FOUR/E.DOC", "");
  Walk();
  // Search order is name order: FILES.TXT first.
  EXPECT_EQ(Listing(12), "FILES.TXT line\r\n");
  EXPECT_EQ(Listing(13), "README.TXT line\r\n");
  EXPECT_FALSE(HasListing(14));
  EXPECT_EQ(Row(2), "Found *.TXT.");
  EXPECT_EQ(Row(3), "Transferring *.TXT to C:\\MAX\\CD\\FILES12.BBS now.");
  EXPECT_EQ(Rows(7, 9), (std::vector<std::string>{
                           "D:\\FOUR", "4 files match *.TXT, more than 3: no area is made here",
                           ""}))
      << Dump();
  EXPECT_EQ(run.FilesFound, 6);
  ASSERT_EQ(run.SkippedFolders.size(), 1u);
  EXPECT_EQ(run.SkippedFolders[0].folder, "D:\\FOUR");
  EXPECT_EQ(run.SkippedFolders[0].reason, "4 files match *.TXT (3 at most make areas)");
  EXPECT_EQ(run.settings.STARTAREA, 14);
}

TEST_F(WalkTest, NamesThatAreNotAcceptedStillUseUpNumbers) {
  cd.Write("FILES.BBS", "");
  cd.Write("OTHER.DOC", "");
  struct Case {
    std::string pattern;
    int16_t area_after;
  };
  const std::vector<Case> cases = {
      {"*.*", 14},        // two names examined, "*.*" is in neither
      {"FILES.*", 13},    // no "*.", not the exact name
      {"files.bbs", 13},  // the search reports FILES.BBS
  };
  for (const Case& c : cases) {
    run.settings.FILESBBS = c.pattern;
    run.settings.STARTAREA = 12;
    Walk();
    EXPECT_EQ(run.settings.STARTAREA, c.area_after) << c.pattern;
    EXPECT_EQ(Control(), "") << c.pattern;
    EXPECT_FALSE(HasListing(12)) << c.pattern;
  }
}

TEST_F(WalkTest, EscapeThenNoGoesOn) {
  cd.Write("FILES.BBS", "");
  cd.Write("GAMES/FILES.BBS", "");
  bool asked = false;
  backend.Key(keys::kEsc).Then([&] {
    asked = ScreenHas("Are you sure you wish to exit program (Y or N)?");
  });
  backend.Key("n");
  Walk();
  EXPECT_TRUE(asked);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(run.AbortFlag, 0);
  EXPECT_EQ(Control(), Block(12, "D:\\", "D:\\") + Block(13, "D:\\GAMES", "D:\\GAMES"));
  // The question's box is gone and the lines go on where they were.
  EXPECT_EQ(Row(5), "D:\\GAMES");
}

TEST_F(WalkTest, EscapeThenYesEndsTheProgramAtOnce) {
  cd.Write("FILES.BBS", "ROOT.ZIP x\r\n");
  cd.Write("ROOT.ZIP", "");
  cd.Write("GAMES/FILES.BBS", "");
  backend.Key(keys::kEsc).Key("Y");
  Walk();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(run.AbortFlag, -1);
  EXPECT_EQ(Listing(12), "ROOT.ZIP x\r\n");
  EXPECT_EQ(Control(), Block(12, "D:\\", "D:\\"));
  EXPECT_FALSE(HasListing(13));
}

TEST_F(WalkTest, AnyOtherKeyPausesAfterTheCurrentListing) {
  cd.Write("FILES.BBS", "ROOT.ZIP x\r\n");
  cd.Write("ROOT.ZIP", "");
  cd.Write("GAMES/FILES.BBS", "");
  bool paused = false;
  backend.Key(keys::kF10).Then([&] {
    paused = Listing(12) == "ROOT.ZIP x\r\n" && !HasListing(13) && Row(5).empty();
  });
  backend.After(100).Key("q");
  Walk();
  EXPECT_TRUE(paused) << Dump();
  EXPECT_EQ(run.AbortFlag, 0);
  EXPECT_EQ(Control(), Block(12, "D:\\", "D:\\") + Block(13, "D:\\GAMES", "D:\\GAMES"));
  EXPECT_GE(backend.VirtualMicros(), 5000000u);  // it did wait for the key
}

TEST_F(WalkTest, EndingProcessingInTheSecondAreaOfAFolder) {
  run.settings.FILESBBS = "*.TXT";
  run.settings.GETDESCRIPTION = -1;
  cd.Write("FILES.TXT", "ONE.ZIP first\r\n");
  cd.Write("README.TXT", "TWO.ZIP second\r\n");
  cd.Write("ONE.ZIP", "");
  cd.Write("TWO.ZIP", "");
  cd.Write("MORE/NEXT.TXT", "");
  // The delay keeps Escape from the keyboard check between the two prompts.
  backend.Key(keys::kEnter).After(1).Key(keys::kEsc).Key("y");
  Walk();
  EXPECT_EQ(run.AbortFlag, -1);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(Control(), Block(12, "D:\\", "D:\\"));
  EXPECT_EQ(Listing(12), "ONE.ZIP first\r\n");
  ASSERT_TRUE(HasListing(13));
  EXPECT_EQ(Listing(13), "");
  EXPECT_FALSE(HasListing(14));
  EXPECT_EQ(run.settings.STARTAREA, 13);
  EXPECT_EQ(open_after_walk, 1);
}

// --- File errors: a box names the file and the reason, the scan ends, every
// --- file it opened is closed and what was written stays.

TEST_F(WalkTest, StorageFolderGoneStopsTheScanWithAMessage) {
  cd.Write("FILES.BBS", "ROOT.ZIP x\r\n");
  cd.Write("ROOT.ZIP", "");
  cd.Write("GAMES/FILES.BBS", "");
  std::filesystem::remove_all(bbs / "MAX/CD");
  bool shown = false;
  backend.Then([&] {
    shown = ScreenHas("The output listing can not be created:") &&
            ScreenHas("C:\\MAX\\CD\\FILES12.BBS") &&
            ScreenHas("The scan of this CD-ROM ends here.");
  });
  backend.Key(keys::kEnter);
  Walk();
  EXPECT_TRUE(shown) << Dump();
  EXPECT_EQ(run.AbortFlag, -1);
  EXPECT_EQ(Control(), "");
  EXPECT_EQ(open_after_walk, 1);
  EXPECT_FALSE(ScreenHas("can not be created"));  // the box is gone again
}

TEST_F(WalkTest, FullDiskWhileWritingAnOutputListing) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "FILE" + std::to_string(i) + ".ZIP  a description\r\n";
  cd.Write("FILES.BBS", big);
  cd.Write("GAMES/FILES.BBS", "");
  bool shown = false;
  backend.After(1).Then([&] {
    shown = ScreenHas("The output listing can not be written:") &&
            ScreenHas("C:\\MAX\\CD\\FILES12.BBS") && ScreenHas("(disk full)");
  });
  backend.Key(keys::kEnter);
  {
    FileSizeLimit limit(16384);
    Walk();
  }
  EXPECT_TRUE(shown) << Dump();
  EXPECT_EQ(run.AbortFlag, -1);
  // The area's listing comes before its block: neither is left.
  EXPECT_EQ(Control(), "");
  EXPECT_FALSE(HasListing(12));
  EXPECT_FALSE(HasListing(13));
  EXPECT_EQ(open_after_walk, 1);
}

TEST_F(WalkTest, FullDiskWhileWritingTheControlFile) {
  cd.Write("FILES.BBS", "ROOT.ZIP x\r\n");
  cd.Write("ROOT.ZIP", "");
  cd.Write("GAMES/FILES.BBS", "GAME.ZIP y\r\n");
  cd.Write("GAMES/GAME.ZIP", "");
  const std::string first = Block(12, "D:\\", "D:\\");
  bool shown = false;
  backend.After(1).Then([&] {
    shown = ScreenHas("The control file can not be written:") && ScreenHas("(disk full)");
  });
  backend.Key(keys::kEnter);
  {
    // Room for the first block and part of the second, the last one of the
    // scan: it must be reported, not lost when the file is closed afterwards.
    FileSizeLimit limit(first.size() + 40);
    Walk();
  }
  EXPECT_TRUE(shown) << Dump();
  EXPECT_EQ(run.AbortFlag, -1);
  EXPECT_EQ(Control(), first);
}

TEST_F(WalkTest, FolderGoneBeforeItIsEntered) {
  cd.Write("A/FILES.BBS", "");
  cd.Write("B/FILES.BBS", "");
  bool shown = false;
  // The pause after A's listing gives the time to take B away.
  backend.Key("p").Then([&] { std::filesystem::remove_all(cd / "B"); }).Key("p");
  backend.Then([&] { shown = ScreenHas("The folder can not be entered:") && ScreenHas("D:\\B"); });
  backend.Key(keys::kEnter);
  Walk();
  EXPECT_TRUE(shown) << Dump();
  EXPECT_EQ(run.AbortFlag, -1);
  EXPECT_EQ(Control(), Block(12, "D:\\A", "D:\\A"));
}

TEST_F(WalkTest, ListingGoneBeforeItIsRead) {
  run.settings.FILESBBS = "*.TXT";
  cd.Write("FILES.TXT", "ONE.ZIP x\r\n");
  cd.Write("ONE.ZIP", "");
  cd.Write("README.TXT", "");
  bool shown = false;
  backend.Key("p").Then([&] { std::filesystem::remove(cd / "README.TXT"); }).Key("p");
  backend.Then(
      [&] { shown = ScreenHas("The listing can not be read:") && ScreenHas("D:\\README.TXT"); });
  backend.Key(keys::kEnter);
  Walk();
  EXPECT_TRUE(shown) << Dump();
  EXPECT_EQ(run.AbortFlag, -1);
  EXPECT_EQ(Control(), Block(12, "D:\\", "D:\\"));
  EXPECT_EQ(Listing(12), "ONE.ZIP x\r\n");
  EXPECT_FALSE(HasListing(13));
  EXPECT_EQ(open_after_walk, 1);
}

TEST_F(WalkTest, AreaNumbersStopAt32767) {
  run.settings.STARTAREA = 32766;
  cd.Write("A/FILES.BBS", "");
  cd.Write("B/FILES.BBS", "");
  cd.Write("C/FILES.BBS", "");
  bool shown = false;
  // The delay lets the keyboard checks before the box pass with no key.
  backend.After(1).Then([&] { shown = ScreenHas("Area number 32767 has been used"); });
  backend.Key(keys::kEnter);
  Walk();
  EXPECT_TRUE(shown) << Dump();
  EXPECT_EQ(Control(), Block(32766, "D:\\A", "D:\\A") + Block(32767, "D:\\B", "D:\\B"));
  EXPECT_EQ(run.settings.STARTAREA, 32767);
  EXPECT_EQ(run.AbortFlag, -1);
  // The next CD-ROM of the run gets no area either.
  run.AbortFlag = 0;
  backend.Key(keys::kEnter);
  Walk();
  EXPECT_EQ(run.AbortFlag, -1);
  EXPECT_EQ(Control(), "");
}

}  // namespace
}  // namespace tarvik::testing
