// TARVIK on every common terminal: xterm, tmux, screen, the Linux console and
// a vt100, with truecolour, 256, 16 and 8 colours, in a UTF-8 locale and in LANG=C. Each
// shows the banner, the form, a question and the exit in the right glyphs and
// colours, and gets its terminal back as it was.
#include <sys/wait.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/vterm_session.h"
#include "tests/e2e/scratch.h"

namespace {

using e2e::ColumnOf;
using e2e::RowOf;
using e2e::Scratch;

enum class Depth { kTrue, k256, k16, k8 };

struct Terminal {
  const char* name;  // the test's name
  const char* term;
  const char* lang;
  Depth depth;
  const char* colorterm = "";
};

// Named in test output by its case name.
void PrintTo(const Terminal& c, std::ostream* os) { *os << c.name; }

// The 6x6x6 cube entry nearest to a VGA colour given by its ANSI number:
// dark channels are AAh (cube level 3, AFh), bright ones add 55h (level 5,
// FFh; 55h is level 1, 5Fh), and brown is dark yellow with half its green.
int Cube(int ansi, bool bright) {
  int r = ansi & 1 ? 3 : 0, g = ansi & 2 ? 3 : 0, b = ansi & 4 ? 3 : 0;
  if (bright) {
    r = r ? 5 : 1;
    g = g ? 5 : 1;
    b = b ? 5 : 1;
  } else if (ansi == 3) {
    g = 1;
  }
  return 16 + 36 * r + 6 * g + b;
}

// The exact VGA colour, as 0xRRGGBB, of an ANSI number.
uint32_t Vga(int ansi, bool bright) {
  uint32_t level = bright ? 0xFF : 0xAA, low = bright ? 0x55 : 0x00;
  uint32_t r = ansi & 1 ? level : low, g = ansi & 2 ? level : low, b = ansi & 4 ? level : low;
  if (ansi == 3 && !bright) g = 0x55;  // brown
  return r << 16 | g << 8 | b;
}
uint32_t Rgb(const e2e::CellColour& c) {
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

// The PC colours as the terminal shows them: truecolour terminals get the
// VGA palette itself, 256-colour terminals the
// nearest of the 6x6x6 cube (index 16 and up), the others an ANSI index. On
// eight colours a bright foreground is the dark one in bold (which the
// emulator, like the Linux console, shows as the bright index).
void ExpectColours(const e2e::ScreenCell& cell, Depth depth, int ansi_foreground,
                   bool bright_foreground, int ansi_background, const std::string& where) {
  SCOPED_TRACE(where);
  switch (depth) {
    case Depth::kTrue:
      EXPECT_EQ(cell.background.index, -1);
      EXPECT_EQ(Rgb(cell.background), Vga(ansi_background, false));
      EXPECT_EQ(Rgb(cell.foreground), Vga(ansi_foreground, bright_foreground));
      EXPECT_FALSE(cell.bold);
      break;
    case Depth::k256:
      EXPECT_EQ(cell.background.index, Cube(ansi_background, false));
      EXPECT_EQ(cell.foreground.index, Cube(ansi_foreground, bright_foreground));
      EXPECT_FALSE(cell.bold);
      break;
    case Depth::k16:
      EXPECT_EQ(cell.background.index, ansi_background);
      EXPECT_EQ(cell.foreground.index, ansi_foreground + (bright_foreground ? 8 : 0));
      EXPECT_FALSE(cell.bold);
      break;
    case Depth::k8:
      EXPECT_EQ(cell.background.index, ansi_background);
      EXPECT_EQ(cell.foreground.index, ansi_foreground + (bright_foreground ? 8 : 0));
      EXPECT_EQ(cell.bold, bright_foreground);
      break;
  }
}

void ExpectBackground(const e2e::ScreenCell& cell, Depth depth, int ansi) {
  if (depth == Depth::kTrue) {
    EXPECT_EQ(Rgb(cell.background), Vga(ansi, false));
  } else {
    EXPECT_EQ(cell.background.index, depth == Depth::k256 ? Cube(ansi, false) : ansi);
  }
}

// ANSI numbers (red-green-blue bit order) of the PC colours used here.
constexpr int kAnsiRed = 1, kAnsiBrown = 3, kAnsiBlue = 4, kAnsiWhite = 7;

bool Utf8Locale(const Terminal& t) { return std::string(t.lang).find("UTF-8") != std::string::npos; }

class Terminals : public ::testing::TestWithParam<Terminal> {};

TEST_P(Terminals, BannerFormQuestionAndExit) {
  const Terminal& t = GetParam();
  Scratch scratch;
  e2e::SessionOptions options = scratch.Options(t.term, t.lang);
  options.colorterm = t.colorterm;
  if (std::string(t.term) == "xterm-16color") {
    // Not every system carries this entry: it is compiled from the fixture.
    std::string terminfo = (scratch.path() / "terminfo").string();
    std::string command = "tic -o '" + terminfo + "' '" +
                          (scratch.path() / "xterm-16color.ti").string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "tic cannot compile the entry";
    options.extra_env.push_back("TERMINFO=" + terminfo);
  }
  e2e::VtermSession s;
  std::string error;
  ASSERT_TRUE(s.Start(options, error)) << error;

  // The banner, on brown.
  ASSERT_TRUE(s.WaitForText("VORLANDIS - TARVIK")) << s.ScreenText();
  // Also where terminfo names no alternate screen (linux, vt100) the
  // program asks for xterm's, which such terminals ignore.
  EXPECT_TRUE(s.AltScreen());
  int row = RowOf(s, "VORLANDIS - TARVIK");
  int column = ColumnOf(s, row, "VORLANDIS");
  ASSERT_GT(column, 0);
  ExpectBackground(s.Cell(row, column), t.depth, kAnsiBrown);

  // The form: labels bright white on brown, values bright white on blue.
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 5000)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("SLOW STAGED NONEW", 2000)) << s.ScreenText();
  EXPECT_NE(s.RowText(3).find("CD-ROM Drive to search:"), std::string::npos) << s.ScreenText();
  ExpectColours(s.Cell(3, 15), t.depth, kAnsiWhite, true, kAnsiBrown, "a label");
  ExpectColours(s.Cell(5, 38), t.depth, kAnsiWhite, true, kAnsiBlue, "a value");
  EXPECT_EQ(e2e::Utf8(s.Cell(5, 38).glyph), "C");
  // Frame and backdrop: the real glyphs in UTF-8, ASCII stand-ins elsewhere.
  // The form's frame starts in column 2 of row 1, on the backdrop's shade.
  if (Utf8Locale(t)) {
    EXPECT_EQ(s.Cell(24, 1).glyph, U'\u2591') << s.ScreenText();
    EXPECT_EQ(s.Cell(1, 2).glyph, U'\u2554') << s.ScreenText();
    EXPECT_EQ(s.Cell(1, 3).glyph, U'\u2550') << s.ScreenText();
  } else {
    EXPECT_EQ(s.Cell(24, 1).glyph, U'.') << s.ScreenText();
    EXPECT_EQ(s.Cell(1, 2).glyph, U'+') << s.ScreenText();
    EXPECT_EQ(s.Cell(1, 3).glyph, U'=') << s.ScreenText();
  }
  // Nothing but printable glyphs on the screen.
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      char32_t g = s.Cell(r, c).glyph;
      ASSERT_TRUE(g >= 0x20 && g != 0x7f && (Utf8Locale(t) || g < 0x7f))
          << "row " << r << " column " << c << ": " << static_cast<uint32_t>(g);
    }
  }

  // Esc: the exit question, on red, waits for Y or N.
  s.SendKeys("\x1b");
  ASSERT_TRUE(s.WaitForText("(Y or N)?")) << s.ScreenText();
  row = RowOf(s, "(Y or N)?");
  column = ColumnOf(s, row, "(Y or N)?");
  ExpectBackground(s.Cell(row, column), t.depth, kAnsiRed);
  s.SendKeys("y");

  ASSERT_TRUE(s.WaitForText("Thank you for using ....")) << s.ScreenText();
  int status = -1;
  ASSERT_TRUE(s.WaitExit(5000, status));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_TRUE(s.EchoOn());
  // Nothing was written by a visit to the form.
  EXPECT_FALSE(e2e::fs::exists(scratch.path() / "BBS/AREAS.CTL"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Terminals,
    ::testing::Values(Terminal{"XtermTruecolourUtf8", "xterm-256color", "C.UTF-8", Depth::kTrue,
                               "truecolor"},
                      Terminal{"Xterm256Utf8", "xterm-256color", "C.UTF-8", Depth::k256},
                      Terminal{"Xterm256Ascii", "xterm-256color", "C", Depth::k256},
                      Terminal{"Tmux256Utf8", "tmux-256color", "C.UTF-8", Depth::k256},
                      Terminal{"ScreenUtf8", "screen", "C.UTF-8", Depth::k8},
                      Terminal{"ScreenAscii", "screen", "C", Depth::k8},
                      Terminal{"Xterm16Utf8", "xterm-16color", "C.UTF-8", Depth::k16},
                      Terminal{"Xterm8Ascii", "xterm", "C", Depth::k8},
                      Terminal{"LinuxAscii", "linux", "C", Depth::k8},
                      Terminal{"LinuxUtf8", "linux", "C.UTF-8", Depth::k8},
                      Terminal{"Vt100Ascii", "vt100", "C", Depth::k8}),
    [](const ::testing::TestParamInfo<Terminal>& info) { return std::string(info.param.name); });

}  // namespace
