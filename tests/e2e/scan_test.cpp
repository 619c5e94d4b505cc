// The scan in a real pseudo-terminal: the demo CD and a second CD-ROM in one
// run of tarvik, the description prompt on, a description typed for one area
// of each, the notice for a listing whose entries are all indented, and the
// control file and output listings compared with the files expected.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/scratch.h"
#include "tests/e2e/vterm_session.h"
#include "tests/support/temp_tree.h"

namespace {

using tarvik::testing::CrLf;

std::string Spaces(int n) { return std::string(n, ' '); }

// The demo that ./run starts (a BBS tree, the demo CD as D:), with the
// description prompt turned on and a second CD-ROM mapped as E:.
class ScanScratch : public e2e::Scratch {
 public:
  ScanScratch() : e2e::Scratch("demo") {
    AddSettings(CrLf({"GETDESCRIPTION=TRUE", "DRIVE E = CD2"}));
    Write("CD2/FILES.BBS",
          CrLf({"4DOS.ZIP      456789  03-03-95  The command shell that replaces COMMAND.COM"}));
    Write("CD2/4DOS.ZIP", "");
    Write("CD2/TOOLS/FILES.BBS", CrLf({"ARJ241.EXE    245000  05-05-94  ARJ archiver"}));
    Write("CD2/TOOLS/ARJ241.EXE", "");
    // Every entry indented by one blank: nothing starts in column 1.
    Write("CD2/VARIOUS/FILES.BBS",
          CrLf({" VARIOUS UTILITIES", "", " LHA213.EXE    70000  02-02-93  LHA archiver",
                " PKUNZIP.EXE   29378  02-01-93  Unpacks ZIP files"}));
  }
};

using e2e::Cells;
using e2e::RowOf;

std::string Block(int area, const std::string& description, const std::string& download) {
  return CrLf({"FileArea " + std::to_string(area), "    Type            CD",
               "    ACS             NORMAL", "    Desc            " + description,
               "    Download        " + download, "    Upload          C:\\BBS\\UPLOAD\\",
               "    FileList        C:\\BBS\\FILES\\FILES" + std::to_string(area) + ".BBS",
               "End FileArea", ""});
}

// Waits for the description prompt of an area, checks its preview, and
// answers it with the keys given.
void AnswerPrompt(e2e::VtermSession& s, int area, const std::string& download,
                  const std::string& keys) {
  ASSERT_TRUE(s.WaitUntil([&] {
    return RowOf(s, "FileArea " + std::to_string(area) + " ") > 0 &&
           RowOf(s, "Enter new File Description if desired:") > 0;
  })) << s.ScreenText();
  EXPECT_GT(RowOf(s, "        Desc            " + download), 0) << s.ScreenText();
  EXPECT_GT(
      RowOf(s, "        FileList        C:\\BBS\\FILES\\FILES" + std::to_string(area) + ".BBS"), 0);
  // The field on row 17 shows the Download path, white on red.
  EXPECT_EQ(Cells(s, 17, 20, static_cast<int>(download.size())), download) << s.ScreenText();
  const e2e::CellColour field = s.Cell(17, 20).background;
  EXPECT_TRUE(field.r >= 0x80 && field.g < 0x40 && field.b < 0x40);
  s.SendKeys(keys);
  // The next area's prompt may follow at once: wait for this one's to go.
  ASSERT_TRUE(s.WaitUntil([&] { return RowOf(s, "FileArea " + std::to_string(area) + " ") == 0; }))
      << s.ScreenText();
}

TEST(ScanSession, DemoCdThenASecondCdRomWithDescriptionsTyped) {
  ScanScratch scratch;
  e2e::VtermSession s;
  std::string error;
  ASSERT_TRUE(s.Start(scratch.Options(), error)) << error;

  // The demo CD: the form as the settings file has it, F10; a description
  // typed for D:\GAMES, the path kept for the other areas.
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  s.SendKeys("\x1b[21~");
  AnswerPrompt(s, 100, "D:\\", "\r");
  AnswerPrompt(s, 101, "D:\\GAMES", "Games for DOS\r");
  AnswerPrompt(s, 102, "D:\\GAMES\\ARCADE", "\r");
  AnswerPrompt(s, 103, "D:\\UTILS", "\r");
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you")) << s.ScreenText();
  EXPECT_GT(RowOf(s, " 4 File(s) Found"), 0) << s.ScreenText();
  s.SendKeys("y");

  // Second CD-ROM: the area number goes on; the drive becomes E; the control
  // file is extended.
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  EXPECT_EQ(Cells(s, 11, 38, 3), "104") << s.ScreenText();
  s.SendKeys("E");
  ASSERT_TRUE(s.WaitUntil([&] { return Cells(s, 3, 38, 1) == "E"; })) << s.ScreenText();
  s.SendKeys("\x1b[21~");
  ASSERT_TRUE(s.WaitForText("already exists.  Should we add")) << s.ScreenText();
  s.SendKeys("y");
  AnswerPrompt(s, 104, "E:\\", "\r");
  AnswerPrompt(s, 105, "E:\\TOOLS", "Sysop Tools\r");
  AnswerPrompt(s, 106, "E:\\VARIOUS", "\r");
  // The area whose list came out empty: listed in the box at the end of the
  // CD-ROM, and said on the scan screen below its progress lines, which the
  // box gives back when a key takes it away.
  const std::string notice = "Area 106: FILES.BBS has no entry in column 1; the list is empty";
  ASSERT_TRUE(s.WaitForText("Maximus will not read these areas as meant:")) << s.ScreenText();
  EXPECT_GT(RowOf(s, "  " + notice + "  "), 0) << s.ScreenText();
  s.SendKeys(" ");
  // Seen in the two seconds before the question box covers it again.
  ASSERT_TRUE(s.WaitUntil([&] {
    return RowOf(s, "Maximus will not read these areas") == 0 && RowOf(s, notice) > 0;
  })) << s.ScreenText();
  const int notice_row = RowOf(s, notice);
  EXPECT_EQ(Cells(s, notice_row, 1, static_cast<int>(notice.size()) + 1), notice + " ")
      << s.ScreenText();
  EXPECT_EQ(Cells(s, notice_row - 1, 1, 56),
            "Transferring FILES.BBS to C:\\BBS\\FILES\\FILES106.BBS now.")
      << s.ScreenText();
  EXPECT_EQ(Cells(s, notice_row - 3, 1, 11), "E:\\VARIOUS ") << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you")) << s.ScreenText();
  s.SendKeys("n");

  ASSERT_TRUE(s.WaitForText("Thank you for using ....")) << s.ScreenText();
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  EXPECT_TRUE(s.EchoOn());

  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"),
            Block(100, "D:\\", "D:\\") + Block(101, "Games for DOS", "D:\\GAMES") +
                Block(102, "D:\\GAMES\\ARCADE", "D:\\GAMES\\ARCADE") +
                Block(103, "D:\\UTILS", "D:\\UTILS") + Block(104, "E:\\", "E:\\") +
                Block(105, "Sysop Tools", "E:\\TOOLS") + Block(106, "E:\\VARIOUS", "E:\\VARIOUS"));
  // The headings begin with a blank: dropped with what comes before the
  // first file line.
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES100.BBS"),
            CrLf({"README.TXT     About this CD-ROM and how its areas are laid out",
                  "CATALOG.TXT    The complete catalogue of all files on this disc"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES101.BBS"),
            CrLf({"PACMAN.ZIP     The classic maze game with ghosts and",
                  Spaces(31) + "| dots, for EGA and VGA screens",
                  "TETRIS.ZIP     A falling blocks puzzle",
                  "CHESS.ZIP      Chess program with a strong opponent, an openings book, an",
                  Spaces(31) + "| analysis mode and printing of games"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES102.BBS"),
            CrLf({"INVADERS.ZIP   Defend the earth from rows of descending aliens",
                  "PINBALL.ZIP    Three pinball tables with music and sound effects;",
                  Spaces(31) + "| needs a Sound Blaster for the music"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES103.BBS"),
            CrLf({"PKZ204G.EXE    PKZIP 2.04g, the archiver every BBS needs",
                  "LIST90.ZIP     Vernon Buerg's file viewer for text and binary files"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES104.BBS"),
            CrLf({"4DOS.ZIP       The command shell that replaces COMMAND.COM"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES105.BBS"), CrLf({"ARJ241.EXE     ARJ archiver"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES106.BBS"), "");
}

// The demo for Maximus for UNIX: LF line ends in every file written, the
// folders and files of the blocks as the host paths the drive map gives.
TEST(ScanSession, DemoForMaximusForUnix) {
  e2e::Scratch scratch("demo");
  scratch.AddSettings("MAXIMUS=UNIX\r\n");
  e2e::VtermSession s;
  std::string error;
  ASSERT_TRUE(s.Start(scratch.Options(), error)) << error;
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  s.SendKeys("\x1b[21~");
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you", 8000)) << s.ScreenText();
  EXPECT_GT(RowOf(s, " 4 File(s) Found"), 0) << s.ScreenText();
  // The screen speaks DOS, as always.
  EXPECT_GT(RowOf(s, "Transferring FILES.BBS to C:\\BBS\\FILES\\FILES103.BBS now."), 0);
  s.SendKeys("n");
  ASSERT_TRUE(s.WaitForText("Thank you for using ....")) << s.ScreenText();
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));

  const std::string bbs = scratch.path().string() + "/BBS/";
  const std::string cd = scratch.path().string() + "/CD/";
  std::string expected;
  for (const auto& [area, dos, host] :
       std::vector<std::tuple<int, std::string, std::string>>{{100, "D:\\", cd},
                                                              {101, "D:\\GAMES", cd + "GAMES"},
                                                              {102, "D:\\GAMES\\ARCADE",
                                                               cd + "GAMES/ARCADE"},
                                                              {103, "D:\\UTILS", cd + "UTILS"}}) {
    expected += "FileArea " + std::to_string(area) +
                "\n"
                "    Type            CD\n"
                "    ACS             NORMAL\n"
                "    Desc            " + dos + "\n"
                "    Download        " + host + "\n"
                "    Upload          " + bbs + "UPLOAD/\n"
                "    FileList        " + bbs + "FILES/FILES" + std::to_string(area) + ".BBS\n"
                "End FileArea\n"
                "\n";
  }
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), expected);
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES100.BBS"),
            "README.TXT     About this CD-ROM and how its areas are laid out\n"
            "CATALOG.TXT    The complete catalogue of all files on this disc\n");
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES101.BBS"),
            "PACMAN.ZIP     The classic maze game with ghosts and\n" + Spaces(31) +
                "| dots, for EGA and VGA screens\n"
                "TETRIS.ZIP     A falling blocks puzzle\n"
                "CHESS.ZIP      Chess program with a strong opponent, an openings book, an\n" +
                Spaces(31) + "| analysis mode and printing of games\n");
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES102.BBS"),
            "INVADERS.ZIP   Defend the earth from rows of descending aliens\n"
            "PINBALL.ZIP    Three pinball tables with music and sound effects;\n" +
                Spaces(31) + "| needs a Sound Blaster for the music\n");
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES103.BBS"),
            "PKZ204G.EXE    PKZIP 2.04g, the archiver every BBS needs\n"
            "LIST90.ZIP     Vernon Buerg's file viewer for text and binary files\n");
}

}  // namespace
