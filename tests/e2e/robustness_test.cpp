// TARVIK in a real terminal when things go wrong around it: folder names
// made of escape sequences, SIGTERM and SIGHUP in the middle of a scan, the
// window shrunk below 80 x 25 and grown again on the form and during a scan;
// and started the ways the operator's guide names.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/vterm_session.h"
#include "tests/e2e/scratch.h"
#include "tests/robustness/output_checks.h"

namespace {

using e2e::kF10;
using e2e::RowOf;
using e2e::Scratch;

std::string Listing(const std::string& name, const std::string& text) {
  std::string line = name;
  line.resize(12, ' ');
  return line + "    1234  01-02-95  " + text + "\r\n";
}

// A CD of many folders, one small listing each: a scan long enough to be
// interrupted (some seconds under the sanitizers).
void ManyFolders(const Scratch& scratch, int folders) {
  for (int i = 0; i < folders; ++i) {
    scratch.Write("CD/MANY/F" + std::to_string(i) + "/FILES.BBS",
                  Listing("FILE" + std::to_string(i) + ".ZIP", "one of many"));
    scratch.Write("CD/MANY/F" + std::to_string(i) + "/FILE" + std::to_string(i) + ".ZIP", "");
  }
}

// The highest area number the scan screen shows in a Transferring line;
// lines may scroll past between two frames, so a test waits for "at least".
int HighestAreaShown(const e2e::VtermSession& s) {
  int highest = 0;
  const std::string marker = "\\FILES";
  for (int row = 1; row <= s.rows(); ++row) {
    const std::string line = s.RowText(row);
    if (line.rfind("Transferring ", 0) != 0) continue;
    size_t at = line.rfind(marker);
    if (at == std::string::npos) continue;
    highest = std::max(highest, std::atoi(line.c_str() + at + marker.size()));
  }
  return highest;
}

// Starts the program and waits for its form.
void StartAtForm(e2e::VtermSession& s, const e2e::SessionOptions& options) {
  std::string error;
  ASSERT_TRUE(s.Start(options, error)) << error;
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("SLOW STAGED NONEW", 2000)) << s.ScreenText();
}

void ExpectTerminalGivenBack(const e2e::VtermSession& s) {
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_TRUE(s.EchoOn());
}

// Nothing but glyphs on the screen: no control character reached the
// terminal raw, as a cell or as an effect.
void ExpectOnlyGlyphs(const e2e::VtermSession& s) {
  for (int r = 1; r <= s.rows(); ++r) {
    for (int c = 1; c <= s.columns(); ++c) {
      char32_t g = s.Cell(r, c).glyph;
      ASSERT_TRUE(g >= 0x20 && g != 0x7f && (g < 0x80 || g > 0x9f))
          << "row " << r << " column " << c << ": " << static_cast<uint32_t>(g);
    }
  }
}

TEST(HostileNames, EscapeSequencesInFolderNamesNeverReachTheTerminal) {
  Scratch scratch;
  const std::vector<std::string> names = {
      "\x1b[2J\x1b[Hcleared", "\x1b[?1049lmain screen", "\x1b]0;new title\x07",
      "bell\x07\x07",         "\x1b[31;5mred",          "\x1b" "c reset",
      "tab\tand\rcr",         "\x9b" "2J c1",           "caf\xc3\xa9 \xe2\x80\xae"};
  for (const std::string& name : names) {
    scratch.Write("CD/" + name + "/FILES.BBS", Listing("X.ZIP", "a listing"));
    scratch.Write("CD/" + name + "/X.ZIP", "");
  }
  e2e::VtermSession s;
  StartAtForm(s, scratch.Options());
  const int bells_at_form = s.Bells();
  s.SendKeys(kF10);
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you", 15000)) << s.ScreenText();
  // Two areas of the fixture and one for each hostile folder.
  EXPECT_GT(RowOf(s, " " + std::to_string(names.size() + 2) + " File(s) Found"), 0)
      << s.ScreenText();
  EXPECT_TRUE(s.AltScreen());
  EXPECT_EQ(s.Bells(), bells_at_form);
  ExpectOnlyGlyphs(s);
  // Every path line of the scan is a DOS path (up to the first blank, where
  // the question's box may begin).
  for (int row = 1; row <= 24; ++row) {
    std::string line = s.RowText(row);
    if (size_t blank = line.find(' '); blank != std::string::npos) line.erase(blank);
    if (line.rfind("D:\\", 0) == 0) {
      EXPECT_TRUE(robustness::IsDosPath(line)) << line;
    }
  }
  // No name went out raw, nor any of the sequences the names carry that the
  // program itself never sends.
  const std::string& output = s.Output();
  for (const std::string& name : names) {
    EXPECT_EQ(output.find(name), std::string::npos) << "a folder name was written raw";
  }
  for (const char* sequence : {"\x1b]", "\x1b" "c", "\x1b[31;5m", "\x07", "\t"}) {
    EXPECT_EQ(output.find(sequence), std::string::npos) << "a raw " << sequence + 1;
  }
  EXPECT_EQ(output.find("\x1b[?1049l"), std::string::npos) << "the main screen came back";
  s.SendKeys("n");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  ExpectTerminalGivenBack(s);
  std::vector<std::string> downloads;
  ASSERT_TRUE(robustness::WholeBlocks(scratch.Read("BBS/AREAS.CTL"), &downloads));
  EXPECT_EQ(downloads.size(), names.size() + 2);
  for (const std::string& path : downloads) EXPECT_TRUE(robustness::IsDosPath(path)) << path;
}

struct SignalCase {
  const char* name;
  int signal;
};

// Named in test output by its case name.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalDuringScan : public ::testing::TestWithParam<SignalCase> {
 protected:
  // Starts a scan of many folders and sends the signal once the scan has
  // made `areas` areas; the program is gone afterwards.
  void InterruptScan(int areas) {
    ManyFolders(scratch_, 1500);
    StartAtForm(s_, scratch_.Options());
    s_.SendKeys(kF10);
    ASSERT_TRUE(s_.WaitUntil([&] { return HighestAreaShown(s_) >= areas; }, 60000))
        << s_.ScreenText();
    ASSERT_EQ(RowOf(s_, "File(s) Found"), 0) << "the scan ended before the signal";
    s_.Signal(GetParam().signal);
    int status = -1;
    ASSERT_TRUE(s_.WaitExit(5000, status));
    EXPECT_TRUE(WIFSIGNALED(status) || WIFEXITED(status)) << status;
  }
  Scratch scratch_;
  e2e::VtermSession s_;
};

TEST_P(SignalDuringScan, TerminalIsGivenBack) {
  InterruptScan(50);
  ExpectTerminalGivenBack(s_);
}

// The areas made before the signal keep their blocks, and the control file
// holds whole blocks only: its lines must not wait in a buffer that a signal
// ends the program without writing (which lost up to some 270 blocks whose
// FILES<n>.BBS were there). The area being made may lack its block.
TEST_P(SignalDuringScan, ControlFileHoldsTheBlocksMadeAndWholeBlocksOnly) {
  InterruptScan(700);
  const std::string control = scratch_.Read("BBS/AREAS.CTL");
  std::vector<std::string> downloads;
  EXPECT_TRUE(robustness::WholeBlocks(control, &downloads));
  // Every output listing written has its block.
  int listings = 0;
  for (const auto& entry : e2e::fs::directory_iterator(scratch_.path() / "BBS/FILES")) {
    if (entry.path().extension() == ".BBS") ++listings;
  }
  EXPECT_GE(static_cast<int>(downloads.size()), listings - 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringScan,
                         ::testing::Values(SignalCase{"Sigterm", SIGTERM},
                                           SignalCase{"Sighup", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

// The terminal hangs up (its window or connection closed) while SIGHUP is
// ignored, as under nohup: no signal ends the program, the end of its input
// does. It ends by itself, as Escape and Y would end it, with status 0 and
// within seconds, not polling a terminal that is gone for ever; the control
// file keeps whole blocks only.
class HangUp : public ::testing::Test {
 protected:
  void Start() {
    e2e::SessionOptions options = scratch_.Options();
    options.ignore_hangup = true;
    StartAtForm(s_, options);
  }
  void HangUpAndExpectTheEnd() {
    s_.HangUp();
    int status = -1;
    ASSERT_TRUE(s_.WaitExit(10000, status)) << "still running after the terminal hung up";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  Scratch scratch_;
  e2e::VtermSession s_;
};

TEST_F(HangUp, OnTheFormInAFieldBeingTyped) {
  Start();
  s_.SendKeys("\r");  // to the TYPE field
  s_.SendKeys("HUNG UP");
  ASSERT_TRUE(s_.WaitForText("HUNG UP", 5000)) << s_.ScreenText();
  HangUpAndExpectTheEnd();
  EXPECT_FALSE(e2e::fs::exists(scratch_.path() / "BBS/AREAS.CTL"));
}

TEST_F(HangUp, DuringTheScan) {
  constexpr int kFolders = 1500;
  ManyFolders(scratch_, kFolders);
  Start();
  s_.SendKeys(kF10);
  ASSERT_TRUE(s_.WaitUntil([&] { return HighestAreaShown(s_) >= 50; }, 60000)) << s_.ScreenText();
  ASSERT_EQ(RowOf(s_, "File(s) Found"), 0) << "the scan ended before the hang-up";
  HangUpAndExpectTheEnd();
  std::vector<std::string> downloads;
  EXPECT_TRUE(robustness::WholeBlocks(scratch_.Read("BBS/AREAS.CTL"), &downloads));
  EXPECT_GE(downloads.size(), 50u);
  EXPECT_LT(downloads.size(), static_cast<size_t>(kFolders)) << "the scan went on to its end";
}

// A signal while the description prompt waits for the operator.
TEST(SignalDuringPrompt, TerminalIsGivenBackAndTheControlFileHasNoHalfBlock) {
  Scratch scratch;
  scratch.AddSettings("GETDESCRIPTION=TRUE\r\n");
  e2e::VtermSession s;
  StartAtForm(s, scratch.Options());
  s.SendKeys(kF10);
  ASSERT_TRUE(s.WaitForText("FILES1.BBS", 8000)) << s.ScreenText();
  // The prompt's box shows the area's block and waits.
  ASSERT_TRUE(s.WaitForText("FileList", 5000)) << s.ScreenText();
  s.Signal(SIGTERM);
  int status = -1;
  ASSERT_TRUE(s.WaitExit(5000, status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  ExpectTerminalGivenBack(s);
  EXPECT_TRUE(robustness::WholeBlocks(scratch.Read("BBS/AREAS.CTL")));
}

// Suspended (SIGTSTP, as the shell's Ctrl-Z would send it) and continued:
// the terminal is given back while the program is stopped, then taken and
// painted again, and the form goes on.
TEST(Suspend, TerminalGivenBackWhileStoppedAndTakenAgain) {
  Scratch scratch;
  e2e::VtermSession s;
  StartAtForm(s, scratch.Options());
  s.Pump(200);
  const std::string before = s.ScreenText();
  const size_t output_before = s.Output().size();
  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitUntil([&] {
    return s.Output().find("\x1b[?1049l", output_before) != std::string::npos;
  })) << "the main screen was not given back";
  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitUntil([&] { return s.AltScreen() && s.ScreenText() == before; }, 3000))
      << s.ScreenText();
  s.SendKeys("\x1b");
  ASSERT_TRUE(s.WaitForText("(Y or N)?")) << s.ScreenText();
  s.SendKeys("y");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  ExpectTerminalGivenBack(s);
}

// Shrinks the window below 80 x 25: the notice; grows it again: the screen
// as it was.
void ShrinkAndGrow(e2e::VtermSession& s, int rows, int columns) {
  s.Resize(rows, columns);
  ASSERT_TRUE(s.WaitForText("Please enlarge the terminal to 80 x 25.", 3000)) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("It is " + std::to_string(columns) + " x " + std::to_string(rows) +
                                " now.",
                            1000))
      << s.ScreenText();
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitUntil(
      [&] { return RowOf(s, "Please enlarge the terminal") == 0 && RowOf(s, "") != 0; }, 3000));
}

TEST(WindowSize, ShrunkAndGrownOnTheForm) {
  Scratch scratch;
  e2e::VtermSession s;
  StartAtForm(s, scratch.Options());
  s.Pump(200);
  const std::string before = s.ScreenText();
  ShrinkAndGrow(s, 24, 80);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText() == before; }, 3000))
      << "before:\n" << before << "after:\n" << s.ScreenText();
  ShrinkAndGrow(s, 25, 60);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText() == before; }, 3000)) << s.ScreenText();
  // The form still takes keys: a new area number, typed into its field.
  s.SendKeys("\t\t\t\t\t7");
  ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(11).find("  7  ") != std::string::npos; }))
      << s.ScreenText();
  s.SendKeys("\x1b");
  ASSERT_TRUE(s.WaitForText("(Y or N)?")) << s.ScreenText();
  s.SendKeys("y");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  ExpectTerminalGivenBack(s);
}

TEST(WindowSize, ShrunkAndGrownDuringAScan) {
  Scratch scratch;
  ManyFolders(scratch, 600);
  e2e::VtermSession s;
  StartAtForm(s, scratch.Options());
  s.SendKeys(kF10);
  ASSERT_TRUE(s.WaitForText("Transferring FILES.BBS", 8000)) << s.ScreenText();
  ShrinkAndGrow(s, 20, 70);
  // The scan screen is back, and the scan goes on to its end.
  ASSERT_TRUE(s.WaitForText("Press any key to pause, or Escape to exit", 3000)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you", 60000)) << s.ScreenText();
  EXPECT_GT(RowOf(s, " 602 File(s) Found"), 0) << s.ScreenText();
  EXPECT_GT(RowOf(s, "Press any key to pause, or Escape to exit"), 0) << s.ScreenText();
  s.SendKeys("n");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  ExpectTerminalGivenBack(s);
  std::vector<std::string> downloads;
  EXPECT_TRUE(robustness::WholeBlocks(scratch.Read("BBS/AREAS.CTL"), &downloads));
  EXPECT_EQ(downloads.size(), 602u);
}

// A window dragged about during a scan: a storm of size changes, ending at
// 80 x 25, leaves the scan screen whole and the scan complete.
TEST(WindowSize, StormOfResizesDuringAScan) {
  Scratch scratch;
  ManyFolders(scratch, 300);
  e2e::VtermSession s;
  StartAtForm(s, scratch.Options());
  s.SendKeys(kF10);
  ASSERT_TRUE(s.WaitForText("Transferring FILES.BBS", 8000)) << s.ScreenText();
  for (int i = 0; i < 60; ++i) {
    s.Resize(20 + i % 8, 70 + i % 15);
    s.Pump(5);
  }
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you", 60000)) << s.ScreenText();
  EXPECT_GT(RowOf(s, " 302 File(s) Found"), 0) << s.ScreenText();
  EXPECT_GT(RowOf(s, "Press any key to pause, or Escape to exit"), 0) << s.ScreenText();
  EXPECT_EQ(RowOf(s, "Please enlarge"), 0) << s.ScreenText();
  ExpectOnlyGlyphs(s);
  s.SendKeys("n");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  EXPECT_TRUE(robustness::WholeBlocks(scratch.Read("BBS/AREAS.CTL")));
}

// Many terminals open at 80 x 24: the notice from the start, and the
// program once the window is large enough.
TEST(WindowSize, StartedTooSmall) {
  Scratch scratch;
  e2e::SessionOptions options = scratch.Options();
  options.rows = 24;
  e2e::VtermSession s;
  std::string error;
  ASSERT_TRUE(s.Start(options, error)) << error;
  ASSERT_TRUE(s.WaitForText("Please enlarge the terminal to 80 x 25.", 5000)) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("It is 80 x 24 now.", 1000)) << s.ScreenText();
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("SLOW STAGED NONEW", 2000)) << s.ScreenText();
  EXPECT_EQ(RowOf(s, "Please enlarge"), 0) << s.ScreenText();
  s.SendKeys("\x1b");
  ASSERT_TRUE(s.WaitForText("(Y or N)?")) << s.ScreenText();
  s.SendKeys("y");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  ExpectTerminalGivenBack(s);
}

// Down to a single cell and back: the notice is cut to fit, nothing breaks.
TEST(WindowSize, TinyWindowsAndBack) {
  Scratch scratch;
  e2e::VtermSession s;
  StartAtForm(s, scratch.Options());
  s.Pump(200);
  const std::string before = s.ScreenText();
  for (auto [rows, columns] : {std::pair{1, 1}, {2, 10}, {25, 79}, {100, 300}}) {
    s.Resize(rows, columns);
    s.Pump(300);
    ASSERT_TRUE(s.Running());
  }
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText() == before; }, 3000)) << s.ScreenText();
  s.SendKeys("\x1b");
  ASSERT_TRUE(s.WaitForText("(Y or N)?")) << s.ScreenText();
  s.SendKeys("y");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  ExpectTerminalGivenBack(s);
}

// Waits until the program has written nothing for half a second.
void WaitQuiet(e2e::VtermSession& s) {
  for (int i = 0; i < 120; ++i) {
    const size_t before = s.Output().size();
    s.Pump(500);
    if (s.Output().size() == before) return;
  }
}

// Whatever bytes arrive from the keyboard (all but Escape and F10, which
// would end the form), the form takes them without harm: it is still there,
// shows only glyphs, and leaves normally.
class KeyboardGarbage : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyboardGarbage, FormSurvivesRandomBytes) {
  Scratch scratch;
  e2e::VtermSession s;
  StartAtForm(s, scratch.Options("xterm-256color", GetParam()));
  std::mt19937 generator(7);
  for (int burst = 0; burst < 8; ++burst) {
    std::string bytes;
    while (bytes.size() < 50) {
      char c = static_cast<char>(generator() & 0xff);
      if (c != '\x1b') bytes += c;
    }
    s.SendKeys(bytes);
    s.Pump(20);
    ASSERT_TRUE(s.Running()) << s.ScreenText();
  }
  // Every refused key beeps for a tick (55 ms) as on the PC: let the
  // program work through what was typed, and answer the message boxes the
  // garbage brought up.
  WaitQuiet(s);
  for (int i = 0; i < 20 && RowOf(s, "Press <ANY KEY> to continue.") != 0; ++i) {
    s.SendKeys("x");
    WaitQuiet(s);
  }
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 3000)) << s.ScreenText();
  ExpectOnlyGlyphs(s);
  // One Escape after the garbage reaches the form, which asks.
  s.SendKeys("\x1b");
  ASSERT_TRUE(s.WaitForText("Are you sure you wish to exit program (Y or N)?", 3000))
      << s.ScreenText();
  s.SendKeys("y");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  ExpectTerminalGivenBack(s);
  // The settings file is only ever read.
  EXPECT_EQ(scratch.Read("TARVIK.CFG"),
            e2e::Scratch().Read("TARVIK.CFG"));
}

INSTANTIATE_TEST_SUITE_P(Locales, KeyboardGarbage, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[0] == 'C' && info.param[1] == '.'
                                                  ? "Utf8"
                                                  : "Ascii");
                         });

// The first run of a new operator: the demo that ./run starts, scanned as
// it comes, in the Linux console's dialect and LANG=C.
TEST(Demo, ScansAsItComes) {
  Scratch scratch("demo");
  e2e::VtermSession s;
  std::string error;
  ASSERT_TRUE(s.Start(scratch.Options("linux", "C"), error)) << error;
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("C:\\BBS\\FILEAREA.CTL", 2000)) << s.ScreenText();
  s.SendKeys(kF10);
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you", 8000)) << s.ScreenText();
  EXPECT_GT(RowOf(s, "File(s) Found"), 0) << s.ScreenText();
  ExpectOnlyGlyphs(s);
  s.SendKeys("n");
  ASSERT_TRUE(s.WaitForText("Thank you for using ....")) << s.ScreenText();
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  ExpectTerminalGivenBack(s);
  std::vector<std::string> downloads;
  ASSERT_TRUE(robustness::WholeBlocks(scratch.Read("BBS/FILEAREA.CTL"), &downloads));
  ASSERT_FALSE(downloads.empty());
  for (const std::string& path : downloads) EXPECT_TRUE(robustness::IsDosPath(path)) << path;
  EXPECT_TRUE(e2e::fs::exists(scratch.path() / "BBS/FILES/FILES100.BBS"));
}

// The operator's guide: the settings are read from the TARVIK.CFG beside the
// program as it was started, found on PATH or through a link in a folder of
// its own (the link's folder counts, not its target's), from anywhere.
struct StartCase {
  const char* name;
  bool through_link;
  const char* type_shown;
};

// Named in test output by its case name.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartFrom : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartFrom, SettingsBesideTheProgramAsStarted) {
  Scratch scratch;
  // The fixture's settings; its drive lines taken from the link's folder.
  scratch.Write("LINKED/TARVIK.CFG", scratch.Read("TARVIK.CFG") +
                                         "DRIVE C = ..\r\nDRIVE D = ../CD\r\n"
                                         "TYPE=CD HIDDEN\r\n");
  e2e::fs::create_symlink("../tarvik", scratch.path() / "LINKED/tarvik");
  e2e::SessionOptions options = scratch.Options();
  options.working_directory = "/";
  if (GetParam().through_link) {
    options.program = (scratch.path() / "LINKED/tarvik").string();
  } else {
    // A shell finds it on PATH and starts it under its bare name.
    options.program = "/bin/sh";
    options.args = {"-c", "PATH='" + scratch.path().string() + "':\"$PATH\" exec tarvik"};
  }
  e2e::VtermSession s;
  std::string error;
  ASSERT_TRUE(s.Start(options, error)) << error;
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText(GetParam().type_shown, 2000)) << s.ScreenText();
  EXPECT_NE(s.RowText(5).find("C:\\BBS\\FILES\\"), std::string::npos) << s.ScreenText();
  // And the scan works on the drives of that file.
  s.SendKeys(kF10);
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you", 8000)) << s.ScreenText();
  EXPECT_GT(RowOf(s, " 2 File(s) Found"), 0) << s.ScreenText();
  s.SendKeys("n");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  EXPECT_TRUE(robustness::WholeBlocks(scratch.Read("BBS/AREAS.CTL")));
}

INSTANTIATE_TEST_SUITE_P(Ways, StartFrom,
                         ::testing::Values(StartCase{"OnPath", false, "SLOW STAGED NONEW"},
                                           StartCase{"ThroughALink", true, "CD HIDDEN"}),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
