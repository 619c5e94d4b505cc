// Output for Maximus for UNIX: lines ended by LF alone in the control file
// and the output listings, and the Download, Upload and FileList values as
// the host paths the DOS paths name, in the host's own spelling.
#include <sys/mount.h>

#include <string>
#include <vector>

#include "scan/area_block.h"
#include "scan_fixture.h"

namespace tarvik::testing {
namespace {

std::string Lf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A listing line: the name in columns 1-12, size and date in 14-31.
std::string Line(std::string name, const std::string& text) {
  name.resize(12, ' ');
  return name + "    1234  01-02-95  " + text + "\r\n";
}

std::string WithLf(std::string text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

class UnixOutputTest : public ScanTest {
 protected:
  UnixOutputTest() {
    // What the settings file's MAXIMUS=UNIX makes of the run.
    run.settings.MAXIMUS = "UNIX";
    machine.files.SetLineEnd("\n");
    bbs.MakeFolder("MAX/Incoming");
    run.settings.UPLOAD = "C:\\MAX\\INCOMING\\";
  }
  // A block as Maximus for UNIX is to read it.
  std::string UnixBlock(int area, const std::string& description, const std::string& download) {
    return Lf({"FileArea " + std::to_string(area), "    Type            CDROM",
               "    ACS             NORMAL", "    Desc            " + description,
               "    Download        " + download, "    Upload          " + bbs / "MAX/Incoming/",
               "    FileList        " + bbs / "MAX/CD/FILES" + std::to_string(area) + ".BBS",
               "End FileArea", ""});
  }
  // Host folders of three spellings: upper case, lower case, and a name DOS
  // shows under an alias.
  void ThreeFolders() {
    cd.Write("FILES.BBS", Line("ROOT.ZIP", "in the root"));
    cd.Write("ROOT.ZIP", "");
    cd.Write("games/FILES.BBS", Line("GAME.ZIP", "a game"));
    cd.Write("games/GAME.ZIP", "");
    cd.Write("Long Folder Name/FILES.BBS", Line("LONG.ZIP", "a long one"));
    cd.Write("Long Folder Name/LONG.ZIP", "");
  }
  void ExpectThreeAreas() {
    EXPECT_EQ(Control(), UnixBlock(12, "D:\\", cd.path() + "/") +
                             UnixBlock(13, "D:\\GAMES", cd / "games") +
                             UnixBlock(14, "D:\\LONGFO~1", cd / "Long Folder Name"));
    EXPECT_EQ(Listing(12), "ROOT.ZIP       in the root\n");
    EXPECT_EQ(Listing(14), "LONG.ZIP       a long one\n");
  }
};

TEST_F(UnixOutputTest, HostPathsThroughTheDriveMapInTheHostsSpelling) {
  ThreeFolders();
  Walk();
  ExpectThreeAreas();
  // The screen speaks DOS, as always.
  EXPECT_TRUE(ScreenHas("D:\\LONGFO~1"));
  EXPECT_TRUE(ScreenHas("Transferring FILES.BBS to C:\\MAX\\CD\\FILES14.BBS now."));
}

TEST_F(UnixOutputTest, ReadOnlyCdGivesTheSameHostPaths) {
  ThreeFolders();
  if (mount(cd.path().c_str(), cd.path().c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here (not root?)";
  }
  const bool read_only =
      mount(nullptr, cd.path().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  if (read_only) Walk();
  umount2(cd.path().c_str(), MNT_DETACH);
  ASSERT_TRUE(read_only);
  ExpectThreeAreas();
}

TEST_F(UnixOutputTest, ExistingControlFileIsExtendedWithLfLines) {
  // A control file of DOS lines whose last line has no end: it gets one
  // before the first block, so that the block starts a line of its own.
  bbs.Write("MAX/AREAS.CTL", "% earlier areas\r\nFileArea 3\r\nEnd FileArea");
  cd.Write("FILES.BBS", "");
  Walk(/*append=*/true);
  EXPECT_EQ(Control(), "% earlier areas\r\nFileArea 3\r\nEnd FileArea\n" +
                           UnixBlock(12, "D:\\", cd.path() + "/"));
}

TEST_F(UnixOutputTest, EveryConversionEndsItsLinesInLfAlone) {
  // A listing that takes every way a line is made: a heading, a continued
  // description with and without its bar, a line broken in two, a blank
  // line and a file whose size and date are the file's own.
  cd.Write("FILES.BBS", " HEADING\r\n" + Line("A.ZIP", "First file") +
                            CrLf({"                                | with a bar",
                                  "                  no bar here"}) +
                            Line("B.ZIP", std::string(50, 'x') + " " + std::string(40, 'y')) +
                            "\r\n" + Line("FILES.BBS", "the listing itself"));
  cd.Write("A.ZIP", "");
  cd.Write("B.ZIP", "");
  struct Mode {
    const char* name;
    int16_t single_line;
    int16_t get_date;
  };
  for (const Mode& mode : {Mode{"multi-line", 0, 0}, Mode{"multi-line with dates", 0, -1},
                           Mode{"single-line", -1, 0}, Mode{"single-line with dates", -1, -1}}) {
    run.settings.SINGLELINE = mode.single_line;
    run.settings.MAKEMULTI = mode.single_line != 0 ? 0 : -1;
    run.settings.GETDATE = mode.get_date;
    run.settings.REMOVEDATE = mode.get_date != 0 ? 0 : -1;
    std::string outputs[2];
    for (int pass = 0; pass < 2; ++pass) {
      run.settings.MAXIMUS = pass == 0 ? "DOS" : "UNIX";
      machine.files.SetLineEnd(pass == 0 ? "\r\n" : "\n");
      run.settings.STARTAREA = 12;
      Walk();
      outputs[pass] = Listing(12);
    }
    EXPECT_GT(outputs[0].size(), 100u) << mode.name;
    EXPECT_EQ(outputs[1], WithLf(outputs[0])) << mode.name;
    EXPECT_EQ(outputs[1].find('\r'), std::string::npos) << mode.name;
  }
}

TEST_F(UnixOutputTest, DescriptionPromptPreviewsTheBlockAsWritten) {
  cd.Write("games/FILES.BBS", "");
  run.settings.GETDESCRIPTION = -1;
  bool checked = false;
  backend.Then([&] {
    checked = true;
    EXPECT_TRUE(ScreenHas("        Desc            D:\\GAMES ")) << Dump();
    EXPECT_TRUE(ScreenHas("        Download        " + cd / "games")) << Dump();
    EXPECT_TRUE(ScreenHas("        Upload          " + bbs / "MAX/Incoming/")) << Dump();
  });
  backend.Key(keys::kEnter);
  Walk();
  EXPECT_TRUE(checked);
  EXPECT_EQ(Control(), UnixBlock(12, "D:\\GAMES", cd / "games"));
}

// Any value but UNIX is a DOS Maximus: today's output, byte for byte.
TEST_F(ScanTest, EveryOtherMaximusValueGivesDosOutput) {
  cd.Write("games/FILES.BBS", Line("GAME.ZIP", "a game"));
  cd.Write("games/GAME.ZIP", "");
  for (const char* value : {"", "DOS", "OS2", "LINUX", "UNIX "}) {
    run.settings.MAXIMUS = value;
    run.settings.STARTAREA = 12;
    EXPECT_FALSE(ForMaximusUnix(run.settings)) << value;
    Walk();
    EXPECT_EQ(Control(), Block(12, "D:\\GAMES", "D:\\GAMES")) << value;
    EXPECT_EQ(Listing(12), "GAME.ZIP       a game\r\n") << value;
  }
}

}  // namespace
}  // namespace tarvik::testing
