// The dialog module end to end: dialogdemo in a real pty under libvterm. The
// operator answers the question with a lower-case y, types into the field
// (with a Backspace on the way) and reads both answers back on the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "tests/e2e/vterm_session.h"

namespace {

using e2e::ScreenCell;
using e2e::SessionOptions;
using e2e::VtermSession;

const std::string kQuestion = "Do you want to type a new description (Y or N)?";
const std::string kPrompt = "Type a description, then press Enter:";

struct TerminalCase {
  const char* name;
  const char* term;
  const char* lang;
  const char* colorterm;
  bool utf8_truecolour;  // glyphs and exact VGA colours are checked
};
// Names the case in the test listing instead of its bytes.
void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

const TerminalCase kSetups[] = {
    {"XtermTruecolourUtf8", "xterm-256color", "C.UTF-8", "truecolor", true},
    {"LinuxAscii", "linux", "C", "", false},
};

// The characters of cells [column, column + length) of a row; a glyph
// outside ASCII shows as '?'. Built from cells, not from the row's UTF-8,
// so that frame glyphs to the left do not shift the columns.
std::string CellText(const VtermSession& s, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) {
    const char32_t g = s.Cell(row, c).glyph;
    text += g < 0x80 ? static_cast<char>(g) : '?';
  }
  return text;
}

void ExpectRgb(const e2e::CellColour& c, int r, int g, int b, const char* what) {
  EXPECT_EQ(c.r, r) << what;
  EXPECT_EQ(c.g, g) << what;
  EXPECT_EQ(c.b, b) << what;
}

class DialogsE2eTest : public testing::TestWithParam<TerminalCase> {};

TEST_P(DialogsE2eTest, QuestionThenFieldThenAnswers) {
  const TerminalCase& setup = GetParam();
  VtermSession s;
  SessionOptions options;
  options.program = "dialogdemo";
  options.term = setup.term;
  options.lang = setup.lang;
  options.colorterm = setup.colorterm;
  std::string error;
  ASSERT_TRUE(s.Start(options, error)) << error;

  // The question: one line of 47 characters, so the frame spans columns 13
  // to 65 of rows 10 to 15, the text starts at column 16 of row 12 and the
  // answer button sits at columns 37 to 39 of row 14 with the cursor inside.
  ASSERT_EQ(kQuestion.size(), 47u);
  ASSERT_TRUE(s.WaitForText(kQuestion, 10000)) << s.ScreenText();
  ASSERT_TRUE(s.WaitUntil([&] { return s.CursorRow() == 14 && s.CursorColumn() == 38; }))
      << s.CursorRow() << "," << s.CursorColumn();
  EXPECT_EQ(CellText(s, 12, 16, 47), kQuestion);
  EXPECT_EQ(CellText(s, 14, 37, 3), "[ ]");
  EXPECT_TRUE(s.CursorVisible());
  if (setup.utf8_truecolour) {
    EXPECT_EQ(s.Cell(10, 13).glyph, U'\u2554');
    EXPECT_EQ(s.Cell(15, 65).glyph, U'\u255D');
    EXPECT_EQ(s.Cell(20, 5).glyph, U'\u2591');  // the backdrop below
    const ScreenCell text = s.Cell(12, 16);
    ExpectRgb(text.foreground, 0xFF, 0xFF, 0x55, "question text yellow");
    ExpectRgb(text.background, 0xAA, 0x00, 0x00, "question on red");
    const ScreenCell frame = s.Cell(10, 13);
    ExpectRgb(frame.foreground, 0xFF, 0xFF, 0xFF, "frame white");
    const ScreenCell shadow = s.Cell(16, 40);  // the shade under the shadow
    ExpectRgb(shadow.foreground, 0x55, 0x55, 0x55, "shadow dark grey");
    ExpectRgb(shadow.background, 0x00, 0x00, 0x00, "shadow on black");
  }

  // Other keys are ignored; a lower-case y answers.
  s.SendKeys("x");
  s.SendKeys("\x1b[A");
  s.Pump(200);
  EXPECT_NE(s.ScreenText().find(kQuestion), std::string::npos);
  s.SendKeys("y");

  // The field: 40 cells from column 20 of row 13, white on red.
  ASSERT_TRUE(s.WaitForText(kPrompt)) << s.ScreenText();
  ASSERT_TRUE(s.WaitUntil([&] { return s.CursorRow() == 13 && s.CursorColumn() == 20; }))
      << s.CursorRow() << "," << s.CursorColumn();
  EXPECT_EQ(s.ScreenText().find(kQuestion), std::string::npos);
  if (setup.utf8_truecolour) {
    ExpectRgb(s.Cell(13, 20).background, 0xAA, 0x00, 0x00, "field on red");
    ExpectRgb(s.Cell(13, 59).background, 0xAA, 0x00, 0x00, "field end on red");
    ExpectRgb(s.Cell(13, 60).background, 0xAA, 0x55, 0x00, "box on brown");
    // Row 25 is the editor's: the message area and the indicators, drawn
    // once the editor waits for its first key (a frame may show the field
    // and its cursor before them).
    EXPECT_TRUE(s.WaitUntil([&] { return s.Cell(25, 60).glyph == U'\u2502'; }))
        << static_cast<uint32_t>(s.Cell(25, 60).glyph);
    ExpectRgb(s.Cell(25, 1).background, 0xAA, 0x00, 0x00, "message area on red");
  }
  // Typed, not pasted: twelve keys in one burst.
  s.SendKeys("CD-ROM Gamez");
  ASSERT_TRUE(s.WaitUntil([&] { return CellText(s, 13, 20, 12) == "CD-ROM Gamez"; }))
      << CellText(s, 13, 20, 40);
  s.SendKeys("\x7f");  // Backspace, as the terminal sends it
  s.SendKeys("s #1");
  ASSERT_TRUE(s.WaitUntil([&] { return CellText(s, 13, 20, 15) == "CD-ROM Games #1"; }))
      << CellText(s, 13, 20, 40);
  EXPECT_TRUE(s.WaitUntil([&] { return s.CursorColumn() == 35; })) << s.CursorColumn();
  s.SendKeys("\r");

  // The answers, as the demo shows them.
  ASSERT_TRUE(s.WaitForText("Answer: Y")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("Text: [CD-ROM Games #1]")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("Exit key: 13")) << s.ScreenText();
  // The editor gave row 25 back: the backdrop's shade again.
  if (setup.utf8_truecolour) {
    EXPECT_EQ(s.Cell(25, 1).glyph, U'\u2591');
  }

  s.SendKeys(" ");
  int status = 0;
  ASSERT_TRUE(s.WaitExit(10000, status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(s.EchoOn());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_NE(s.Output().find("dialogdemo: answer Y, text [CD-ROM Games #1], exit key 13"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminals, DialogsE2eTest, testing::ValuesIn(kSetups),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
