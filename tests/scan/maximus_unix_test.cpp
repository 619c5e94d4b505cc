// Output for Maximus for UNIX: lines ended by LF alone in the control file
// and the output listings, and the Download, Upload and FileList values as
// the host paths the DOS paths name, in the host's own spelling.
#include <sys/mount.h>

#include <filesystem>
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

// Folder names a stranger's CD may hold. Maximus for UNIX reads a value up
// to its first '%' or ';', a line up to its LF (or its 119th character),
// drops a Download's trailing blanks and turns a backslash into a slash:
// an area whose host path it would read as another path, or as more
// lines, is skipped; any other name is the nine lines as always.
struct NameCase {
  const char* what;
  std::string folder;  // host path below the drive's folder
  const char* skipped;  // the reason after the DOS path, or null: made
};

std::vector<NameCase> NameCases() {
  return {
      {"statements after line feeds", "GAMES\nACS Transient\nType Free",
       "has a name Maximus for UNIX cannot read"},
      {"a block closed and another opened",
       "X\nEnd FileArea\n\nFileArea 666\n    ACS Transient\n    Type Free",
       "has a name Maximus for UNIX cannot read"},
      {"a carriage return", "GAMES\r", "has a name Maximus for UNIX cannot read"},
      {"a control character", std::string("A\x01") + "B",
       "has a name Maximus for UNIX cannot read"},
      {"a tab", "TAB\tX", "has a name Maximus for UNIX cannot read"},
      {"a DEL", "DEL\x7f", "has a name Maximus for UNIX cannot read"},
      {"only blanks: read as the parent", "   ", "has a name Maximus for UNIX cannot read"},
      {"a trailing blank", "GAMES ", "has a name Maximus for UNIX cannot read"},
      {"a percent sign", "100%", "has a name Maximus for UNIX cannot read"},
      {"a semicolon", "A;B", "has a name Maximus for UNIX cannot read"},
      {"a backslash", "A\\B", "has a name Maximus for UNIX cannot read"},
      {"a line feed in the folder above", "UP\nTYPE Free/SUB",
       "has a name Maximus for UNIX cannot read"},
      {"a Download line over 119 characters", std::string(100, 'a') + " ACS Transient",
       "has a path too long for Maximus for UNIX"},
      // Read as written: the value starts at the path's slash, and blanks
      // inside it are kept.
      {"a leading blank", " GAMES", nullptr},
      {"blanks inside", "MY GAMES", nullptr},
      {"a blank before a folder below", "UP /SUB", nullptr},
      {"a colon after the first character", "A:B", nullptr},
      {"characters past ASCII", "Sp\xc3\xa9le", nullptr},
  };
}

// A drive of its own for the case `i` (D: on the folder "c<i>", which the
// caller may add to), its folder holding a listing of one file; gives the
// drive's host path.
std::string MapNameCaseDrive(TempTree& cd, platform::Machine& machine, size_t i,
                             const NameCase& c) {
  const std::string top = "c" + std::to_string(i);
  cd.Write(top + "/" + c.folder + "/FILES.BBS", Line("A.ZIP", "a file"));
  cd.Write(top + "/" + c.folder + "/A.ZIP", "");
  const std::string drive = cd / top;
  machine.dos.MapDrive('D', drive);
  return drive;
}

// Every line of a control file made of whole blocks, each of the nine lines
// written (its keywords in their places), none but those.
void ExpectNineLineBlocks(const std::string& control, const std::string& line_end) {
  static const char* const kStarts[] = {"FileArea ",          "    Type            ",
                                        "    ACS             ", "    Desc            ",
                                        "    Download        ", "    Upload          ",
                                        "    FileList        ", "End FileArea",
                                        ""};
  size_t at = 0;
  for (int line = 0; at < control.size(); line = (line + 1) % 9) {
    const size_t end = control.find(line_end, at);
    ASSERT_NE(end, std::string::npos) << "a line without its end at " << at;
    const std::string text = control.substr(at, end - at);
    EXPECT_EQ(text.rfind(kStarts[line], 0), 0u) << "line " << line << ": " << text;
    EXPECT_TRUE(line != 8 || text.empty()) << text;
    for (const char ch : text) EXPECT_GE(static_cast<unsigned char>(ch), 0x20u) << text;
    at = end + line_end.size();
  }
}

TEST_F(UnixOutputTest, FolderNamesMaximusWouldMisreadGetNoArea) {
  for (size_t i = 0; i < NameCases().size(); ++i) {
    const NameCase c = NameCases()[i];
    SCOPED_TRACE(c.what);
    // A drive of its own for each name, and a good folder after it.
    const std::string drive = MapNameCaseDrive(cd, machine, i, c);
    cd.Write("c" + std::to_string(i) + "/~LAST/FILES.BBS", Line("B.ZIP", "b file"));
    cd.Write("c" + std::to_string(i) + "/~LAST/B.ZIP", "");
    run.settings.STARTAREA = 12;
    Walk();
    const std::string first_download = drive + "/" + c.folder;
    const std::string last = UnixBlock(13, "D:\\~LAST", drive + "/~LAST");
    ASSERT_EQ(run.AreaNotices.empty(), c.skipped == nullptr);
    if (c.skipped == nullptr) {
      EXPECT_EQ(Control().rfind("FileArea 12\n", 0), 0u) << Control();
      EXPECT_NE(Control().find("\n    Download        " + first_download + "\n"),
                std::string::npos)
          << Control();
      EXPECT_TRUE(HasListing(12));
    } else {
      // The folder's DOS path is what the screen shows of it.
      const AreaNotice& notice = run.AreaNotices[0];
      EXPECT_TRUE(notice.skipped);
      EXPECT_EQ(notice.reason.rfind("D:\\", 0), 0u) << notice.reason;
      EXPECT_EQ(notice.reason.substr(notice.reason.find(' ') + 1), c.skipped);
      const std::string dos = notice.reason.substr(0, notice.reason.find(' '));
      EXPECT_TRUE(ScreenHas(dos)) << Dump();
      EXPECT_TRUE(ScreenHas("Area skipped: " + notice.reason)) << Dump();
      EXPECT_EQ(Control(), last);
      EXPECT_FALSE(HasListing(12));
      EXPECT_FALSE(ScreenHas("FILES12.BBS now.")) << Dump();
    }
    EXPECT_EQ(Listing(13), "B.ZIP          b file\n");
    ExpectNineLineBlocks(Control(), "\n");
    run.AreaNotices.clear();
  }
}

TEST_F(UnixOutputTest, StorageOrUploadFoldersMaximusWouldMisreadGetNoArea) {
  cd.Write("FILES.BBS", Line("A.ZIP", "a file"));
  struct Case {
    const char* what;
    std::string folder;  // made under C:\MAX
    std::string Settings::*setting;
  };
  const std::vector<Case> cases = {
      {"storage with a line feed", "LIST\nACS Transient", &Settings::STORAGE},
      {"upload with a line feed", "UP\nACS Transient", &Settings::UPLOAD},
      {"storage with a backslash", "LI\\ST", &Settings::STORAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bbs.MakeFolder("MAX/" + c.folder);
    // The folder is named by its alias, the only one under C:\MAX that
    // has one.
    platform::DosSearch search;
    platform::FindEntry entry;
    std::string alias;
    for (int result = machine.dos.FindFirst("C:\\MAX\\*.*", platform::kMaskSubdirs, search,
                                            entry);
         result == platform::kOk; result = machine.dos.FindNext(search, entry)) {
      if (entry.name.find('~') != std::string::npos) alias = entry.name;
    }
    ASSERT_FALSE(alias.empty());
    const Settings saved = run.settings;
    run.settings.*c.setting = "C:\\MAX\\" + alias + "\\";
    run.settings.STARTAREA = 12;
    Walk();
    ASSERT_EQ(run.AreaNotices.size(), 1u);
    const std::string named = c.setting == &Settings::STORAGE
                                  ? run.settings.STORAGE + "FILES12.BBS"
                                  : run.settings.UPLOAD;
    EXPECT_EQ(run.AreaNotices[0].reason, named + " has a name Maximus for UNIX cannot read");
    EXPECT_EQ(Control(), "");
    run.settings = saved;
    run.AreaNotices.clear();
    std::filesystem::remove_all(bbs / ("MAX/" + c.folder));
  }
}

// DOS Maximus is given DOS names, which hold none of these: every area is
// made, under the names the screen shows.
TEST_F(ScanTest, DosOutputOfTheSameNamesIsNineLinesPerArea) {
  for (size_t i = 0; i < NameCases().size(); ++i) {
    const NameCase c = NameCases()[i];
    SCOPED_TRACE(c.what);
    MapNameCaseDrive(cd, machine, i, c);
    run.settings.STARTAREA = 12;
    Walk();
    ExpectNineLineBlocks(Control(), "\r\n");
    const std::string control = Control();
    const size_t download = control.find("    Download        ");
    ASSERT_NE(download, std::string::npos) << control;
    const std::string path =
        control.substr(download + 20, control.find('\r', download) - download - 20);
    EXPECT_TRUE(ScreenHas(path)) << Dump();
    EXPECT_EQ(path.find_first_of(" ;\t"), std::string::npos) << path;
    // A '%' is a DOS name's own: the area is made and its Desc and
    // Download noted, as always.
    EXPECT_EQ(run.AreaNotices.size(), path.find('%') != std::string::npos ? 2u : 0u);
    EXPECT_EQ(Listing(12), "A.ZIP          a file\r\n");
    run.AreaNotices.clear();
  }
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
