// Updating a control file: which blocks are found and replaced (as Maximus
// reads the keywords), the numbers new folders get, and a file never left
// half written.
#include "scan/area_update.h"

#include <filesystem>

#include "platform/dos/dos_errors.h"
#include "scan_fixture.h"

namespace tarvik::testing {
namespace {

class AreaUpdateTest : public ScanTest {
 protected:
  AreaUpdateTest() {
    cd.Write("FILES.BBS", "ROOT.ZIP  in the root\r\n");
    cd.Write("ROOT.ZIP", "x");
    cd.Write("GAMES/FILES.BBS", "GAME.ZIP  a game\r\n");
    cd.Write("GAMES/GAME.ZIP", "x");
  }

  // What the control-file test and the driver do for an update: the file
  // held, read whole and started anew beside itself; the walk; the whole
  // written and renamed over the old one. Returns the first failure.
  int UpdateFrom(const std::string& old_text) {
    bbs.Write("MAX/AREAS.CTL", old_text);
    const int number = run.ControlFileNumber;
    EXPECT_EQ(machine.files.Open(number, run.settings.CTLFILE, platform::FileMode::kAppend),
              platform::kOk);
    EXPECT_EQ(ReadControlFileBlocks(context, run.settings.CTLFILE, run.Update), platform::kOk);
    run.Update.active = true;
    EXPECT_EQ(machine.files.StartAnew(number), platform::kOk);
    NumberNewAreasAfterHighest(context);
    WalkOpened();
    const int written = WriteUpdatedControlFile(context);
    const int closed = machine.files.Close(number);
    machine.files.CloseAll();
    return written != platform::kOk ? written : closed;
  }
};

// Blocks as a sysop may have written them: keywords in any case, tabs, a
// Download with a closing backslash in lower case. Each is the folder's and
// is replaced whole, keeping its Desc (a block with none is described by
// its folder, as a new one); the bytes between them stay.
TEST_F(AreaUpdateTest, BlocksAreFoundAsMaximusReadsThem) {
  const std::string hand_made =
      "fileAREA\t12 % the root\r\n\tdownload\tD:\\\r\n  END   FILEAREA\r\n\r\n";
  const std::string old_text = "% Areas\r\n\r\n" + hand_made + "% between\r\n" +
                               Block(13, "Games", "d:\\games\\") + "% after\r\n";
  EXPECT_EQ(UpdateFrom(old_text), platform::kOk);
  EXPECT_EQ(Control(), "% Areas\r\n\r\n" + Block(12, "D:\\", "D:\\") + "% between\r\n" +
                           Block(13, "Games", "D:\\GAMES") + "% after\r\n");
  EXPECT_EQ(Listing(12), "ROOT.ZIP  in the root\r\n");
  EXPECT_EQ(Listing(13), "GAME.ZIP  a game\r\n");
  EXPECT_EQ(run.settings.STARTAREA, 14);
}

// With ADDFILES a folder of files and no listing has an area of this CD-ROM
// too, which an update makes again under its number.
TEST_F(AreaUpdateTest, AFolderListedFromItsFilesIsOfThisCdromWithAddFiles) {
  cd.Write("PICS/SUNSET.GIF", "x");
  const std::string old_text = Block(12, "D:\\", "D:\\") + Block(13, "Games", "D:\\GAMES") +
                               Block(14, "Pictures", "D:\\PICS");
  bbs.Write("MAX/AREAS.CTL", old_text);
  ControlFileUpdate update;
  ASSERT_EQ(ReadControlFileBlocks(context, run.settings.CTLFILE, update), platform::kOk);
  EXPECT_EQ(AreasOfThisCdrom(context, update), (std::vector<int16_t>{12, 13}));
  run.settings.ADDFILES = -1;
  EXPECT_EQ(AreasOfThisCdrom(context, update), (std::vector<int16_t>{12, 13, 14}));
  run.Update = {};
  EXPECT_EQ(UpdateFrom(old_text), platform::kOk);
  EXPECT_EQ(Control(), old_text);
  EXPECT_EQ(Listing(14), "SUNSET.GIF\r\n");
  EXPECT_EQ(run.settings.STARTAREA, 15);
}

// A block that does not end before the next one is left as it stands, and
// so is what follows a Ctrl-Z: their folders are new to the file and are
// numbered after its highest area; the Ctrl-Z goes, as when areas are
// added.
TEST_F(AreaUpdateTest, UnendedBlocksAreKeptAndNewFoldersGoAfterTheHighest) {
  const std::string unended = "FileArea 12\r\n    Download        D:\\\r\n";
  const std::string old_text = unended + Block(20, "Another CD", "E:\\OTHER");
  EXPECT_EQ(UpdateFrom(old_text + "\x1a" + Block(13, "Hidden", "D:\\GAMES")), platform::kOk);
  // The block after the Ctrl-Z is not read, but not taken away either.
  EXPECT_EQ(Control(), old_text + "\x1a" + Block(13, "Hidden", "D:\\GAMES") +
                           Block(21, "D:\\", "D:\\") + Block(22, "D:\\GAMES", "D:\\GAMES"));
  EXPECT_EQ(run.settings.STARTAREA, 23);
  EXPECT_FALSE(HasListing(12));
  EXPECT_TRUE(HasListing(22));

  run.settings.STARTAREA = 12;
  EXPECT_EQ(UpdateFrom(old_text + "\x1a"), platform::kOk);
  EXPECT_EQ(Control(), old_text + Block(21, "D:\\", "D:\\") + Block(22, "D:\\GAMES", "D:\\GAMES"));
}

// A file that has area 32767 has no number left for a folder new to it:
// the scan stops there with the message, as after the last number was
// given; a folder that has its area is updated all the same.
TEST_F(AreaUpdateTest, NoNumberIsLeftAfterArea32767) {
  const std::string last = Block(32767, "Another CD", "E:\\OTHER");
  struct Case {
    const char* what;
    std::string old_text;
    std::string after;  // the control file after the update
    bool root_is_last;
  };
  const Case cases[] = {
      {"every folder is new", last, last, false},
      {"the root has its area", Block(12, "D:\\", "D:\\") + last, Block(12, "D:\\", "D:\\") + last,
       false},
      {"the root's area is 32767", Block(32767, "D:\\", "D:\\"), Block(32767, "D:\\", "D:\\"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run.settings.STARTAREA = 12;
    run.AreaNumbersUsedUp = false;
    run.AbortFlag = 0;
    bool shown = false;
    backend.After(1).Then([&] {
      shown = ScreenHas("Area number 32767 has been used: no more areas can be made.");
    });
    backend.Key(keys::kEnter);
    EXPECT_EQ(UpdateFrom(c.old_text), platform::kOk);
    EXPECT_TRUE(shown) << Dump();
    EXPECT_EQ(run.AbortFlag, -1);
    EXPECT_EQ(Control(), c.after);
    // The only FILES32767.BBS is the one of the root's own area.
    EXPECT_EQ(HasListing(32767), c.root_is_last);
  }
}

// A folder with two listings has two areas of one Download value: they take
// the file's blocks of that value in the file's order, each with its Desc
// (an empty one too).
TEST_F(AreaUpdateTest, AFolderWithTwoListingsTakesItsBlocksInTurn) {
  run.settings.FILESBBS = "*.TXT";
  run.settings.TYPE = "CD";
  cd.Write("A.TXT", "ROOT.ZIP  first\r\n");
  cd.Write("B.TXT", "ROOT.ZIP  second\r\n");
  const std::string other = Block(40, "Another CD", "E:\\X");
  const std::string old_text = Block(30, "First", "D:\\") + other + Block(31, "", "D:\\");
  EXPECT_EQ(UpdateFrom(old_text), platform::kOk);
  // Made again with the new Type; the other CD's block keeps its own.
  const auto made = [this](int area, const std::string& description) {
    std::string block = Block(area, description, "D:\\");
    const std::string type = "Type            CDROM";
    return block.replace(block.find(type), type.size(), "Type            CD");
  };
  EXPECT_EQ(Control(), made(30, "First") + other + made(31, ""));
  EXPECT_EQ(Listing(30), "ROOT.ZIP  first\r\n");
  EXPECT_EQ(Listing(31), "ROOT.ZIP  second\r\n");
  EXPECT_EQ(run.settings.STARTAREA, 41);
}

// The whole goes to the disk in one piece, or the old file stays as it was:
// a disk that fills up leaves no half-updated file and nothing beside it.
TEST_F(AreaUpdateTest, AFailedWriteLeavesTheOldFileWhole) {
  const std::string old_text =
      "% Areas\r\n" + Block(12, "Old", "D:\\") + Block(13, "Old", "D:\\GAMES");
  host.FillDiskAfter(".AREAS.CTL.tarvik-new", 100);
  EXPECT_NE(UpdateFrom(old_text), platform::kOk);
  EXPECT_EQ(Control(), old_text);
  EXPECT_FALSE(std::filesystem::exists(bbs / "MAX/.AREAS.CTL.tarvik-new"));
}

// No area made again (a CD that has none of its listings now): the file is
// not written at all.
TEST_F(AreaUpdateTest, NothingMadeLeavesTheFileUntouched) {
  run.settings.FILESBBS = "NONE.BBS";
  const std::string old_text = Block(12, "Old", "D:\\");
  bbs.Write("MAX/AREAS.CTL", old_text);
  struct stat before {}, after {};
  ASSERT_EQ(stat((bbs / "MAX/AREAS.CTL").c_str(), &before), 0);
  EXPECT_EQ(UpdateFrom(old_text), platform::kOk);
  ASSERT_EQ(stat((bbs / "MAX/AREAS.CTL").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Control(), old_text);
  EXPECT_FALSE(std::filesystem::exists(bbs / "MAX/.AREAS.CTL.tarvik-new"));
}

TEST(FileAreaNumber, ReadsTheKeywordAsMaximusDoes) {
  EXPECT_EQ(FileAreaNumber("FileArea 12"), 12);
  EXPECT_EQ(FileAreaNumber("  fileAREA\t7 % comment"), 7);
  EXPECT_EQ(FileAreaNumber("FileArea 7;x"), 7);
  EXPECT_EQ(FileAreaNumber("FileArea 99999"), 32767);
  EXPECT_EQ(FileAreaNumber("FileArea GAMES"), -1);
  EXPECT_EQ(FileAreaNumber("FileArea 12B"), -1);
  EXPECT_EQ(FileAreaNumber("FileArea 0"), -1);
  EXPECT_EQ(FileAreaNumber("FileArea"), -1);
  EXPECT_EQ(FileAreaNumber("FileAreas 12"), -1);
  EXPECT_EQ(FileAreaNumber("End FileArea"), -1);
}

}  // namespace
}  // namespace tarvik::testing
