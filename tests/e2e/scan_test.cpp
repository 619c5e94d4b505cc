// The scan in a real pseudo-terminal: two CD-ROMs in one run of tarvik, the
// description prompt on, a description typed for one area of each, and the
// control file and output listings compared with the files expected.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/scratch.h"
#include "tests/e2e/vterm_session.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

using tarvik::testing::CrLf;

std::string Spaces(int n) { return std::string(n, ' '); }

// A BBS folder with the program and its TARVIK.CFG, and two CD-ROM trees
// mapped as D: and E:.
class ScanScratch : public e2e::Scratch {
 public:
  ScanScratch() : e2e::Scratch("") {
    fs::create_directories(path() / "BBS/FILES");
    fs::create_directories(path() / "BBS/UPLOAD");
    Write("TARVIK.CFG",
          CrLf({"% The scan's end-to-end test: two CD-ROMs, descriptions asked.", "DRIVE C = .",
                "DRIVE D = CD1", "DRIVE E = CD2", "CDROM=D", "TYPE=CDROM",
                "STORAGE=C:\\BBS\\FILES\\", "UPLOAD=C:\\BBS\\UPLOAD\\",
                "CTLFILE=C:\\BBS\\AREAS.CTL", "ACCESS=NORMAL", "FILESBBS=FILES.BBS", "STARTAREA=1",
                "GETDESCRIPTION=TRUE", "MAKEMULTI=TRUE", "LEFTMARGIN=31", "LINELENGTH=70",
                "REMOVEDATE=TRUE", "STARTCOLUMN=14", "ENDCOLUMN=31"}));
    Write("CD1/FILES.BBS",
          CrLf({"DEMO CD ONE",
                "PKZ204G.EXE   202574  02-01-93  PKZIP archiver for DOS, version 2.04g",
                "LIST90.ZIP     71234  06-15-94  Vernon Buerg's file viewer, one of the most "
                "useful",
                Spaces(31) + "| tools a sysop can have"}));
    Write("CD1/GAMES/FILES.BBS",
          CrLf({"DOOM1_9S.ZIP 2093412  12-10-93  The shareware episode of Doom, the game that "
                "started it all, for 386 and better machines"}));
    Write("CD2/FILES.BBS",
          CrLf({"4DOS.ZIP      456789  03-03-95  The command shell that replaces COMMAND.COM"}));
    Write("CD2/TOOLS/FILES.BBS", CrLf({"ARJ241.EXE    245000  05-05-94  ARJ archiver"}));
  }
};

using e2e::Cells;
using e2e::RowOf;

std::string Block(int area, const std::string& description, const std::string& download) {
  return CrLf({"FileArea " + std::to_string(area), "    Type            CDROM",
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

TEST(ScanSession, TwoCdRomsWithDescriptionsTyped) {
  ScanScratch scratch;
  e2e::VtermSession s;
  std::string error;
  e2e::SessionOptions options;
  options.program = (scratch.path() / "tarvik").string();
  options.working_directory = scratch.path().string();
  ASSERT_TRUE(s.Start(options, error)) << error;

  // First CD-ROM: the form as the settings file has it, F10.
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  s.SendKeys("\x1b[21~");
  AnswerPrompt(s, 1, "D:\\", "\r");
  AnswerPrompt(s, 2, "D:\\GAMES", "Games for DOS\r");
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you")) << s.ScreenText();
  EXPECT_GT(RowOf(s, " 2 File(s) Found"), 0) << s.ScreenText();
  s.SendKeys("y");

  // Second CD-ROM: the area number goes on; the drive becomes E; the control
  // file is extended.
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  EXPECT_EQ(Cells(s, 11, 38, 3), "  3") << s.ScreenText();
  s.SendKeys("E");
  ASSERT_TRUE(s.WaitUntil([&] { return Cells(s, 3, 38, 1) == "E"; })) << s.ScreenText();
  s.SendKeys("\x1b[21~");
  ASSERT_TRUE(s.WaitForText("already exists.  Should we add")) << s.ScreenText();
  s.SendKeys("y");
  AnswerPrompt(s, 3, "E:\\", "\r");
  AnswerPrompt(s, 4, "E:\\TOOLS", "Sysop Tools\r");
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you")) << s.ScreenText();
  s.SendKeys("n");

  ASSERT_TRUE(s.WaitForText("Thank you for using ....")) << s.ScreenText();
  int status = -1;
  ASSERT_TRUE(s.WaitExit(5000, status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(s.EchoOn());

  EXPECT_EQ(scratch.Read("BBS/AREAS.CTL"),
            Block(1, "D:\\", "D:\\") + Block(2, "Games for DOS", "D:\\GAMES") +
                Block(3, "E:\\", "E:\\") + Block(4, "Sysop Tools", "E:\\TOOLS"));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES1.BBS"),
            CrLf({"DEMO CD ONE", "PKZ204G.EXE    PKZIP archiver for DOS, version 2.04g",
                  "LIST90.ZIP     Vernon Buerg's file viewer, one of the most useful",
                  Spaces(31) + "| tools a sysop can have"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES2.BBS"),
            CrLf({"DOOM1_9S.ZIP   The shareware episode of Doom, the game that started it all,",
                  Spaces(31) + "| for 386 and better machines"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES3.BBS"),
            CrLf({"4DOS.ZIP       The command shell that replaces COMMAND.COM"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES4.BBS"), CrLf({"ARJ241.EXE     ARJ archiver"}));
}

}  // namespace
