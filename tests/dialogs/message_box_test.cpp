// Message boxes and yes/no questions: geometry, colours and shadow read back
// from the screen, exact restoration of what a box covered, the answers, the
// modes, the pause, and the region stack beyond its ten entries.
#include "dialogs/message_box.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "primitives/screen.h"
#include "tests/dialogs/dialog_fixture.h"

namespace tarvik {
namespace {

using platform::keys::Extended;
namespace keys = platform::keys;

// Ends one line of a box's text and starts the next. Two in a row leave an empty line between
// them, and one at the very end still adds a row to the box.
const std::string kSep = "\x0c";
const std::string kQuestion47 = "Do you want to process another CD-ROM (Y or N)?";

// Corners count from 1, as screen rows and columns do, and all four edges belong to the box.
struct Box {
  int top, left, bottom, right;
};

class MessageBoxTest : public DialogTest {
 protected:
  // Checks every cell against the screen before the box: the frame in the
  // frame colour, blanks inside except where `text_cells` says, the shadow
  // (dark grey over the old characters), and nothing else touched.
  void ExpectBox(const std::array<uint16_t, platform::kCells>& before, const Box& b,
                 uint8_t frame, uint8_t text,
                 const std::vector<std::pair<int, std::string>>& text_rows_with_col = {},
                 int button_row = 0, int button_col = 0) {
    // The shadow reaches one row below the box and two columns to its right: for {10, 13, 15, 65}
    // it ends at row 16, column 67.
    const int shadow_bottom = b.bottom + 1, shadow_right = b.right + 2;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const uint16_t old = CellAt(before, row, col);
        const uint8_t ch = screen.Char(row, col);
        const uint8_t attr = screen.Attr(row, col);
        SCOPED_TRACE(::testing::Message() << "row " << row << ", column " << col);
        const bool in_box = row >= b.top && row <= b.bottom && col >= b.left && col <= b.right;
        // The side strip starts one row below the top edge and the lower strip two columns in from
        // the left. For {10, 13, 15, 65} that is columns 66-67 on rows 11-16 and columns 15-67 on
        // row 16; the cells beside the top edge and under the left corner must keep their colours.
        const bool in_shadow =
            !in_box && ((col > b.right && col <= shadow_right && row > b.top &&
                         row <= shadow_bottom) ||
                        (row == shadow_bottom && col >= b.left + 2 && col <= shadow_right));
        if (in_shadow) {
          // A cell holds its character in the low byte and its attribute in the high byte, so the
          // shadow keeps the first and replaces the second with 8.
          ASSERT_EQ(ch, old & 0xFF);
          ASSERT_EQ(attr, 8);
          continue;
        }
        if (!in_box) {
          ASSERT_EQ(screen.Char(row, col) | (screen.Attr(row, col) << 8), old);
          continue;
        }
        // Starts from a blank in the frame colour; the steps below override it for the border,
        // then the text, then the button, so the last one that matches wins.
        uint8_t want_ch = ' ';
        uint8_t want_attr = frame;
        const bool top = row == b.top, bottom = row == b.bottom;
        const bool left = col == b.left, right = col == b.right;
        // Corners are tested before edges because a corner cell is also on the top or bottom row
        // and would otherwise be expected as a plain 0xCD.
        if (top && left) want_ch = 0xC9;
        else if (top && right) want_ch = 0xBB;
        else if (bottom && left) want_ch = 0xC8;
        else if (bottom && right) want_ch = 0xBC;
        else if (top || bottom) want_ch = 0xCD;
        else if (left || right) want_ch = 0xBA;
        // Each line is centred on the 80 columns by itself, with the division rounding down: 47
        // characters give (80 - 47) / 2 = 16, so columns 16-62. Blanks within a line count as text
        // and must have the text colour, unlike the blanks around it.
        for (const auto& [text_row, line] : text_rows_with_col) {
          const int start = (80 - static_cast<int>(line.size())) / 2;
          if (row == text_row && col >= start && col < start + static_cast<int>(line.size())) {
            want_ch = static_cast<uint8_t>(line[col - start]);
            want_attr = text;
          }
        }
        // Row 0 stands for a box without a button, since screen rows start at 1. The button takes
        // three cells, and the middle one is where the cursor waits.
        if (button_row != 0 && row == button_row && col >= button_col && col <= button_col + 2) {
          want_ch = col == button_col ? '[' : col == button_col + 2 ? ']' : ' ';
          want_attr = text;
        }
        ASSERT_EQ(ch, want_ch);
        ASSERT_EQ(attr, want_attr);
      }
    }
  }
};

TEST_F(MessageBoxTest, QuestionOf47CharactersHasItsGeometryAndGivesTheScreenBack) {
  FillPattern();
  machine.console.Locate(3, 7);
  const auto before = Cells();
  ASSERT_EQ(kQuestion47.size(), 47u);
  bool checked = false;
  // AskYesNo returns only after an answer, and by then the box is gone. The box is therefore
  // checked from a script step queued before the key, and the flag proves that the step really
  // ran.
  backend.Then([&] {
    // The text fills columns 16-62, and the frame stands three columns further out on each side,
    // at 13 and 65. The button row adds one row to the five of a one-line message.
    ExpectBox(before, {10, 13, 15, 65}, 0x4F, 0x4E, {{12, kQuestion47}}, 14, 37);
    EXPECT_EQ(screen.Text(12, 16, 47), kQuestion47);
    EXPECT_EQ(machine.console.CursorRow(), 14);
    // Between the brackets at columns 37 and 39.
    EXPECT_EQ(machine.console.CursorColumn(), 38);
    EXPECT_TRUE(machine.console.CursorVisible());
    EXPECT_EQ(dialogs.depth, 1);
    checked = true;
  });
  backend.Key("y");
  EXPECT_EQ(AskYesNo(dialogs, kQuestion47, kSchemeWarning), -1);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(SameCells(before, Cells()));
  EXPECT_EQ(dialogs.depth, 0);
  EXPECT_EQ(machine.console.CursorRow(), 3);
  EXPECT_EQ(machine.console.CursorColumn(), 7);
  EXPECT_TRUE(machine.console.CursorVisible());
}

TEST_F(MessageBoxTest, BoxesOfDifferentShapes) {
  struct Case {
    const char* name;
    std::string text;
    int16_t scheme;
    Box box;
    uint8_t frame, text_colour;
    std::vector<std::pair<int, std::string>> rows;
  };
  // The form's rows are blank but not empty: 70 spaces must show in the text colour, over columns
  // 5-74.
  const std::string blanks70(70, ' ');
  std::string form;
  std::vector<std::pair<int, std::string>> form_rows;
  for (int i = 0; i < 20; ++i) {
    form += blanks70 + kSep;
    form_rows.push_back({3 + i, blanks70});
  }
  // The widest line sets the width and the line count the height. "Hello" starts at (80 - 5) / 2 =
  // 37 and ends at 41, so the frame is at 34 and 44; one line takes rows 10-14, three lines rows
  // 9-15. The form's twenty separators make a further empty line that no longer fits, so its frame
  // closes at row 23, right below text row 22.
  const std::vector<Case> cases = {
      {"empty text", "", 4, {10, 37, 14, 42}, 0x4F, 0x4E, {}},
      {"one line, brown", "Hello", 6, {10, 34, 14, 44}, 0x6E, 0x6F, {{12, "Hello"}}},
      {"trailing separator adds a row", "AB" + kSep + "CDEF" + kSep, 4, {9, 35, 15, 44},
       0x4F, 0x4E, {{11, "AB"}, {12, "CDEF"}}},
      {"empty middle line", "ONE" + kSep + kSep + "THREE", 1, {9, 34, 15, 44}, 0x1F, 0x1E,
       {{11, "ONE"}, {13, "THREE"}}},
      {"settings form background", form, 6, {1, 2, 23, 77}, 0x6E, 0x6F, form_rows},
      {"other scheme takes the low bits", "X", 12, {10, 36, 14, 42}, 0x4F, 0x4E, {{12, "X"}}},
      {"magenta scheme", "X", 5, {10, 36, 14, 42}, 0x54, 0x5F, {{12, "X"}}},
      {"grey scheme", "X", 7, {10, 36, 14, 42}, 0x78, 0x70, {{12, "X"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPattern();
    machine.console.Locate(20, 5);
    const auto before = Cells();
    // Keeping the box up lets the screen be read straight after the call, with no scripted key.
    ShowMessage(dialogs, c.text, c.scheme, kModeKeep);
    ExpectBox(before, c.box, c.frame, c.text_colour, c.rows);
    // An ASSERT inside ExpectBox leaves only that helper, so the test gets here after a wrong cell
    // and can print the whole screen.
    EXPECT_FALSE(HasFailure()) << screen.Dump();
    EXPECT_EQ(dialogs.depth, 1);
    ShowMessage(dialogs, c.text, c.scheme, kModeRemove);
    EXPECT_TRUE(SameCells(before, Cells()));
    EXPECT_EQ(dialogs.depth, 0);
  }
}

TEST_F(MessageBoxTest, TextTooBigForTheScreenIsCutToWhatFits) {
  // 30 lines of 100 characters: lines are cut to 72 and the box to 20 text
  // rows; frame and shadow stay on the screen and row 25 is not touched.
  std::string text;
  std::vector<std::pair<int, std::string>> rows;
  for (int i = 0; i < 30; ++i) {
    std::string line(100, static_cast<char>('A' + i % 26));
    if (i) text += kSep;
    text += line;
    // Only what should survive the cut is expected. 72 characters take columns 4-75, which puts
    // the frame at 1 and 78 and the shadow's edge at 80, the last column.
    if (i < 20) rows.push_back({3 + i, line.substr(0, 72)});
  }
  FillPattern();
  const auto before = Cells();
  ShowMessage(dialogs, text, kSchemeWarning, kModeKeep);
  ExpectBox(before, {1, 1, 23, 78}, 0x4F, 0x4E, rows);
  ShowMessage(dialogs, text, kSchemeWarning, kModeRemove);
  EXPECT_TRUE(SameCells(before, Cells()));

  // A question keeps its button inside the frame: 19 text rows at most.
  std::string question;
  rows.clear();
  for (int i = 0; i < 25; ++i) {
    if (i) question += kSep;
    question += "Q" + std::to_string(i);
    // Text rows 3-21, a blank row 22, the button on 23 and the frame on 24 leave just row 25 for
    // the shadow. A twentieth line would push one of them off the screen.
    if (i < 19) rows.push_back({3 + i, "Q" + std::to_string(i)});
  }
  FillPattern();
  const auto before2 = Cells();
  backend.Then([&] { ExpectBox(before2, {1, 35, 24, 43}, 0x4F, 0x4E, rows, 23, 37); });
  backend.Key("n");
  EXPECT_EQ(AskYesNo(dialogs, question, kSchemeWarning), 0);
  EXPECT_TRUE(SameCells(before2, Cells()));
}

TEST_F(MessageBoxTest, AnswersAndIgnoredKeys) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> keys;
    int16_t answer;
  };
  // A trailing character 27 is a switch rather than text: it makes Esc a valid answer, returned as
  // 27.
  const std::string esc_text = kQuestion47 + "\x1b";
  const std::vector<Case> cases = {
      {"lower-case y", kQuestion47, {"y"}, -1},
      {"upper-case Y", kQuestion47, {"Y"}, -1},
      {"lower-case n", kQuestion47, {"n"}, 0},
      {"upper-case N", kQuestion47, {"N"}, 0},
      {"Esc ignored without the trailing 27", kQuestion47, {keys::kEsc, "x", "n"}, 0},
      {"other keys ignored", kQuestion47,
       {keys::kEnter, keys::kF10, Extended(21), " ", "q", "1", "y"}, -1},
      {"Esc answers with the trailing 27", esc_text, {"x", keys::kEsc}, 27},
      {"y still answers with the trailing 27", esc_text, {"y"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPattern();
    const auto before = Cells();
    // The backend is shared by all the cases, so tones are compared with the count at the start of
    // each.
    const size_t tones = backend.Tones().size();
    for (const std::string& k : c.keys) backend.Key(k);
    EXPECT_EQ(AskYesNo(dialogs, c.text, kSchemeWarning), c.answer);
    // Shows that the ignored keys were read and dropped, not left waiting for the next question.
    EXPECT_TRUE(backend.ScriptDone());
    EXPECT_EQ(backend.Tones().size(), tones);  // ignored keys make no sound
    EXPECT_TRUE(SameCells(before, Cells()));
  }
}

TEST_F(MessageBoxTest, TrailingEscapeIsNeverShownAndDoesNotWidenTheBox) {
  FillPattern();
  const auto before = Cells();
  backend.Then([&] {
    // Counting the 27 as a character would give 48 columns of text, 16-63, and move the right edge
    // from 65 to 66.
    ExpectBox(before, {10, 13, 15, 65}, 0x4F, 0x4E, {{12, kQuestion47}}, 14, 37);
  });
  backend.Key(platform::keys::kEsc);
  EXPECT_EQ(AskYesNo(dialogs, kQuestion47 + "\x1b", kSchemeWarning), 27);
}

TEST_F(MessageBoxTest, ModesZeroNinetyNineAndRemove) {
  FillPattern();
  const auto before = Cells();

  // Mode -27 with nothing on the stack changes nothing.
  ShowMessage(dialogs, "ignored", kSchemeWarning, kModeRemove);
  EXPECT_TRUE(SameCells(before, Cells()));
  EXPECT_EQ(dialogs.depth, 0);

  // Mode 0 shows and removes at once, without waiting.
  uint32_t ticks = machine.clock.Ticks();
  ShowMessage(dialogs, "Gone at once", kSchemeWarning, 0);
  EXPECT_EQ(machine.clock.Ticks(), ticks);
  EXPECT_TRUE(SameCells(before, Cells()));
  EXPECT_EQ(dialogs.depth, 0);

  // Mode 2 waits 36 ticks, then removes.
  ticks = machine.clock.Ticks();
  ShowMessage(dialogs, "Two seconds", kSchemeInfo, 2);
  // The PC's timer runs at about 18.2 ticks a second, so two seconds come to 36.4, counted as 36.
  EXPECT_EQ(machine.clock.Ticks() - ticks, 36u);
  EXPECT_TRUE(SameCells(before, Cells()));

  // Mode 99 leaves the box up; nested boxes come off in reverse order.
  ShowMessage(dialogs, "Outer box with a longer line", kSchemeInfo, kModeKeep);
  // Taken with the outer box up, so that removing the inner one must bring back the outer box and
  // not just the original pattern.
  const auto with_outer = Cells();
  EXPECT_FALSE(SameCells(before, with_outer));
  ShowMessage(dialogs, "Inner", kSchemeWarning, kModeKeep);
  EXPECT_EQ(dialogs.depth, 2);
  // Removal works on the top of the stack; the text and scheme passed here need not match the box
  // that goes.
  ShowMessage(dialogs, "", 0, kModeRemove);
  EXPECT_TRUE(SameCells(with_outer, Cells()));
  ShowMessage(dialogs, "", 0, kModeRemove);
  EXPECT_TRUE(SameCells(before, Cells()));
  EXPECT_EQ(dialogs.depth, 0);
}

TEST_F(MessageBoxTest, PauseSecondsCountsTicks) {
  // At 18.2 ticks a second, five seconds make 91 ticks. Zero and negative values return without
  // waiting.
  const std::vector<std::pair<int16_t, uint32_t>> cases = {
      {1, 18}, {2, 36}, {5, 91}, {0, 0}, {-3, 0}};
  for (const auto& [seconds, ticks] : cases) {
    SCOPED_TRACE(seconds);
    const uint32_t start = machine.clock.Ticks();
    PauseSeconds(dialogs, seconds);
    EXPECT_EQ(machine.clock.Ticks() - start, ticks);
  }
}

TEST_F(MessageBoxTest, CursorAndPrintColourAfterABox) {
  // The cell under the cursor blinks, so the print colour must carry the
  // blink bit through SplitColour and back.
  for (bool question : {false, true}) {
    SCOPED_TRACE(question ? "question" : "message");
    FillPattern();
    // Offset 488 is row 7, column 9. 0x9A is the blink bit 0x80, background 1 and foreground 10.
    machine.video.Write((7 - 1) * 80 + 9 - 1, 'Q' | (0x9A << 8));
    machine.console.Locate(7, 9);
    machine.console.ShowCursor(false);
    // A different print colour beforehand, so that 0x9A can only have come from the cell under the
    // cursor.
    machine.console.SetColour(7, 0);
    if (question) {
      backend.Key("N");
      EXPECT_EQ(AskYesNo(dialogs, kQuestion47, kSchemeInfo), 0);
    } else {
      ShowMessage(dialogs, kQuestion47, kSchemeInfo, 0);
    }
    EXPECT_EQ(machine.console.CursorRow(), 7);
    EXPECT_EQ(machine.console.CursorColumn(), 9);
    EXPECT_TRUE(machine.console.CursorVisible());
    EXPECT_EQ(machine.console.PrintAttribute(), 0x9A);
    machine.console.Print("ok");
    EXPECT_EQ(screen.Attr(7, 9), 0x9A);
    EXPECT_EQ(screen.Text(7, 9, 2), "ok");
  }
}

TEST_F(MessageBoxTest, AnEleventhPushIsRefusedButStaysPaired) {
  FillPattern();
  const auto original = Cells();
  // Each rectangle overlaps the one before, from {1, 1, 14, 40} to {11, 21, 24, 70}, so the
  // regions must come back in reverse order to restore the screen.
  auto rect = [](int i) { return Box{1 + i, 1 + 2 * i, 14 + i, 40 + 3 * i}; };
  auto inside = [](const Box& b, int row, int col) {
    return row >= b.top && row <= b.bottom && col >= b.left && col <= b.right;
  };
  for (int i = 0; i < 11; ++i) {
    const Box b = rect(i);
    PushRegion(dialogs, b.top, b.left, b.bottom, b.right);
    FillRect(machine, b.top, b.left, b.bottom, b.right, static_cast<int16_t>(0x10 + i),
             static_cast<int16_t>('a' + i));
  }
  // The refused push still counts, which is what lets every push be matched by one pop.
  EXPECT_EQ(dialogs.depth, 11);
  // The eleventh pop has nothing saved: the screen stays as it is.
  const auto after_all = Cells();
  PopRegion(dialogs);
  EXPECT_EQ(dialogs.depth, 10);
  EXPECT_TRUE(SameCells(after_all, Cells()));
  for (int i = 9; i >= 0; --i) {
    PopRegion(dialogs);
    EXPECT_EQ(dialogs.depth, i);
    // The depth has already dropped to i, so entry i is the one just popped; its saved cells must
    // be released.
    EXPECT_TRUE(dialogs.regions[i].cells.empty());
  }
  // The ten saved entries gave back all they covered; only the part of the
  // refused eleventh fill that no entry covered is still on the screen.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      bool covered = false;
      for (int i = 0; i < 10; ++i) covered = covered || inside(rect(i), row, col);
      // The eleventh fill is 'k' in 0x1A. What stays of it is row 24, columns 21-70, and columns
      // 68-70 on rows 11-23, since the tenth rectangle ends at row 23, column 67.
      const uint16_t want = inside(rect(10), row, col) && !covered
                                ? static_cast<uint16_t>('a' + 10) | (0x1A << 8)
                                : CellAt(original, row, col);
      ASSERT_EQ(CellAt(Cells(), row, col), want) << row << "," << col;
    }
  }
  PopRegion(dialogs);  // an empty stack: nothing happens
  EXPECT_EQ(dialogs.depth, 0);
}

}  // namespace
}  // namespace tarvik
