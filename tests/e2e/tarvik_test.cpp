// TARVIK itself in a real pseudo-terminal: start, banner, the settings form
// from a fixture TARVIK.CFG, a failing setting, an edited field, the scan,
// the question, the exit screen, and the terminal given back.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/scratch.h"
#include "tests/e2e/vterm_session.h"

namespace {

namespace fs = std::filesystem;

using e2e::Cells;
using e2e::RowOf;

// A fresh copy of the driver's fixture tree with the built program beside its
// TARVIK.CFG, whose DRIVE lines map C: to that folder and D: to its CD.
class Scratch : public e2e::Scratch {
 public:
  Scratch() : e2e::Scratch("tests/fixtures/driver") {}
};

bool IsRed(const e2e::CellColour& c) { return c.r >= 0x80 && c.g < 0x40 && c.b < 0x40; }

struct Terminal {
  const char* term;
  const char* lang;
};
// Names the case in the test listing instead of its bytes.
void PrintTo(const Terminal& t, std::ostream* os) { *os << t.term << " " << t.lang; }

class TarvikSession : public ::testing::TestWithParam<Terminal> {};

TEST_P(TarvikSession, FormFailingSettingScanAndExit) {
  Scratch scratch;
  e2e::VtermSession s;
  std::string error;
  e2e::SessionOptions options;
  options.program = (scratch.path() / "tarvik").string();
  options.term = GetParam().term;
  options.lang = GetParam().lang;
  options.working_directory = scratch.path().string();
  ASSERT_TRUE(s.Start(options, error)) << error;

  ASSERT_TRUE(s.WaitForText("VORLANDIS - TARVIK")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("A Maximus CD Utility - Version 1.4", 1000));
  // The Linux console has no alternate screen.
  if (std::string(GetParam().term) != "linux") {
    EXPECT_TRUE(s.AltScreen());
  }

  // The form, with the values of the fixture's TARVIK.CFG.
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 5000)) << s.ScreenText();
  EXPECT_NE(s.RowText(3).find("CD-ROM Drive to search:"), std::string::npos);
  EXPECT_EQ(Cells(s, 3, 38, 1), "D");
  EXPECT_EQ(Cells(s, 3, 51, 6), "E2E-CD");
  EXPECT_EQ(Cells(s, 5, 38, 13), "C:\\BBS\\FILES\\");
  EXPECT_EQ(Cells(s, 11, 38, 3), "  0");

  // Edit the area type (the first key replaces the value), then F10: the
  // field is taken, then the whole form is tested and STARTAREA fails, in a
  // red box that waits for a key.
  s.SendKeys("\t");
  s.SendKeys("E2E AREA");
  ASSERT_TRUE(s.WaitUntil([&] { return Cells(s, 3, 51, 9) == "E2E AREA "; })) << s.ScreenText();
  s.SendKeys("\x1b[21~");
  ASSERT_TRUE(s.WaitForText("STARTING FILE AREA NUMBER must be greater than 0")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("Press <ANY KEY> to continue.", 1000));
  int row = RowOf(s, "STARTING FILE AREA NUMBER");
  int column = 1;
  while (column < 80 && Cells(s, row, column, 8) != "STARTING") ++column;
  EXPECT_TRUE(IsRed(s.Cell(row, column).background));
  s.SendKeys("x");
  ASSERT_TRUE(s.WaitUntil([&] { return RowOf(s, "STARTING FILE AREA NUMBER") == 0; }));

  // Back on the form at the first field: Tab to the area number, type a new
  // one, F10 again.
  s.SendKeys("\t\t\t\t\t");
  s.SendKeys("100");
  ASSERT_TRUE(s.WaitUntil([&] { return Cells(s, 11, 38, 3) == "100"; }))
      << s.ScreenText();
  s.SendKeys("\x1b[21~");

  // Every setting passes, but Maximus knows no such area type: a red box
  // says so, a key goes on to the scan.
  ASSERT_TRUE(s.WaitForText("Maximus will not read these settings as meant:")) << s.ScreenText();
  EXPECT_GT(RowOf(s, "TYPE: Maximus knows no type E2E AREA;"), 0) << s.ScreenText();
  EXPECT_GT(RowOf(s, "It gives the area no flags at all (CD is Slow, Staged and NoNew)."), 0);
  row = RowOf(s, "Maximus will not read these settings");
  column = 1;
  while (column < 80 && Cells(s, row, column, 7) != "Maximus") ++column;
  EXPECT_TRUE(IsRed(s.Cell(row, column).background));
  s.SendKeys("x");

  // The scan of the fixture CD: two listings.
  ASSERT_TRUE(s.WaitForText("File(s) Found")) << s.ScreenText();
  EXPECT_GT(RowOf(s, " 2 File(s) Found"), 0) << s.ScreenText();
  EXPECT_GT(RowOf(s, "Press any key to pause, or Escape to exit"), 0);
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you", 5000)) << s.ScreenText();
  s.SendKeys("n");

  ASSERT_TRUE(s.WaitForText("Thank you for using ....")) << s.ScreenText();
  int status = -1;
  ASSERT_TRUE(s.WaitExit(5000, status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The terminal given back as it was.
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_TRUE(s.EchoOn());

  // What the scan wrote, numbered from the edited area number.
  std::string ctl = scratch.Read("BBS/AREAS.CTL");
  EXPECT_NE(ctl.find("FileArea 100\r\n"), std::string::npos) << ctl;
  EXPECT_NE(ctl.find("FileArea 101\r\n"), std::string::npos) << ctl;
  EXPECT_NE(ctl.find("    Type            E2E AREA\r\n"), std::string::npos) << ctl;
  EXPECT_TRUE(fs::exists(scratch.path() / "BBS/FILES/FILES100.BBS"));
  EXPECT_TRUE(fs::exists(scratch.path() / "BBS/FILES/FILES101.BBS"));
}

TEST(TarvikStart, NoTerminalIsAOneLineErrorAndStatusTwo) {
  std::string command = e2e::VtermSession::AppDirectory() + "/tarvik </dev/null 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(output.find("terminal"), std::string::npos) << output;
  EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

// --config on the screen: the form of the first cycle shows the settings of
// the named file; no TARVIK.CFG lies beside the program.
TEST(TarvikStart, ConfigFileFillsTheFirstForm) {
  Scratch scratch;
  std::string settings = scratch.Read("TARVIK.CFG");
  fs::remove(scratch.path() / "TARVIK.CFG");
  scratch.Write("OTHER/simtel.cfg", settings + "TYPE=FROM CONFIG\r\nSTARTAREA=77\r\n");
  e2e::VtermSession s;
  std::string error;
  e2e::SessionOptions options = scratch.Options();
  options.args = {"--config", "OTHER/simtel.cfg"};
  ASSERT_TRUE(s.Start(options, error)) << error;
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  EXPECT_EQ(Cells(s, 3, 51, 11), "FROM CONFIG");
  EXPECT_EQ(Cells(s, 11, 38, 3), " 77");
  s.SendKeys("\x1b");
  ASSERT_TRUE(s.WaitForText("exit program", 3000)) << s.ScreenText();
  s.SendKeys("y");
  e2e::ExpectNormalExit(s);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TarvikSession,
                         ::testing::Values(Terminal{"xterm-256color", "C.UTF-8"},
                                           Terminal{"linux", "C"}),
                         [](const ::testing::TestParamInfo<Terminal>& info) {
                           return std::string(info.param.term[0] == 'x' ? "Xterm256Utf8"
                                                                        : "LinuxConsoleAscii");
                         });

// A new operator's first try: the control file of many areas named, N
// answered to adding to it, then Escape and Y. No scan ran, so the file
// keeps every byte.
TEST(ControlFile, AnsweredNoThenLeftKeepsEveryByte) {
  Scratch scratch;
  std::string areas;
  for (int area = 1; area <= 200; ++area) {
    areas += "FileArea " + std::to_string(area) + "\r\n    Type            OLD\r\nEnd FileArea\r\n\r\n";
  }
  scratch.Write("BBS/AREAS.CTL", areas);
  e2e::VtermSession s;
  std::string error;
  ASSERT_TRUE(s.Start(scratch.Options(), error)) << error;
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("E2E-CD", 2000)) << s.ScreenText();
  for (int field = 1; field <= 4; ++field) s.SendKeys("\r");
  ASSERT_TRUE(s.WaitForText("C:\\BBS\\AREAS.CTL already exists.  Should we add")) << s.ScreenText();
  s.SendKeys("n");
  ASSERT_TRUE(s.WaitUntil([&] { return RowOf(s, "already exists.") == 0; })) << s.ScreenText();
  s.SendKeys("\x1b");
  ASSERT_TRUE(s.WaitForText("Are you sure you wish to exit program (Y or N)?")) << s.ScreenText();
  s.SendKeys("y");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  EXPECT_TRUE(scratch.Read("BBS/AREAS.CTL") == areas)
      << scratch.Read("BBS/AREAS.CTL").size() << " bytes left";
}

}  // namespace
