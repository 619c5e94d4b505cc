// The text-screen primitives on the scripted PC: colours, text at a place,
// boxes, rectangle fills and the save/restore of a rectangle.
#include "primitives/screen.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scripted/scripted_backend.h"

namespace tarvik {
namespace {

// Checks the screen primitives by what they leave in video memory. The fixture fills the screen
// with a known pattern and keeps a copy in before; a test then calls a primitive and reads cells
// back through Cell or the ScreenReader. UntouchedOutside compares the rest of the screen with the
// copy, so writes beyond the target show up too. Rows and columns count from 1, and a cell holds
// the attribute in its high byte and the character in its low byte.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : machine(backend), screen(machine) {
    // Every cell its own character and attribute, so a stray write shows.
    for (int offset = 0; offset < platform::kCells; ++offset) {
      // Offset 0 gets attribute 5 and character 33, giving 0x0521; offset 1 gets 18 and 40, giving
      // 0x1228. The cell one row down differs as well, as 80 steps shift the attribute by 16 and
      // the character by 48 modulo 256.
      machine.video.Write(offset, static_cast<uint16_t>(((offset * 13 + 5) % 256) << 8 |
                                                        (offset * 7 + 33) % 256));
    }
    // The copy has to be taken after the fill, or each later comparison would run against the
    // blank start screen.
    before = machine.video.cells();
  }

  // Turns a 1-based place into a 0-based offset: row 2, column 3 is 80 + 2 = 82.
  uint16_t Before(int row, int column) const { return before[(row - 1) * 80 + column - 1]; }
  uint16_t Cell(int row, int column) const { return machine.video.Read((row - 1) * 80 + column - 1); }

  // Every cell outside the rectangle is as it was.
  ::testing::AssertionResult UntouchedOutside(int top, int left, int bottom, int right) const {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const bool inside = row >= top && row <= bottom && column >= left && column <= right;
        if (!inside && Cell(row, column) != Before(row, column)) {
          return ::testing::AssertionFailure() << "cell " << row << "," << column << " changed";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The machine is built on backend and the reader on machine, so the order of these members
  // matters.
  platform::ScriptedBackend backend;
  Machine machine;
  platform::ScreenReader screen;
  std::array<uint16_t, platform::kCells> before;
};

TEST(ColourTest, PackAndSplit) {
  struct Case { int16_t fg, bg, attribute; };
  // The background's low three bits go to bits 4 to 6, and the foreground's bit 4 becomes the
  // blink bit 7. For 31 on 4 that is 0x0F + 0x80 + 0x40 = 0xCF. Higher bits are dropped, so 32 on
  // 8 packs to 0.
  for (const Case c : {Case{14, 1, 0x1E}, Case{31, 4, 0xCF}, Case{15, 9, 0x1F}, Case{14, 4, 0x4E},
                       Case{0, 0, 0}, Case{32, 8, 0}, Case{48, 15, 0xF0}}) {
    EXPECT_EQ(PackColour(c.fg, c.bg), c.attribute) << c.fg << "," << c.bg;
    int16_t fg = -1, bg = -1;
    SplitColour(c.attribute, fg, bg);
    EXPECT_EQ(fg, c.fg & 31);
    EXPECT_EQ(bg, c.bg & 7);
  }
}

TEST_F(ScreenTest, PrintAtWritesCharactersAndColourWithoutMovingTheCursor) {
  // The cursor is parked away from the text, so any movement by PrintAt would show in the checks
  // below.
  machine.console.Locate(10, 10);
  PrintAt(machine, "Hello", 2, 3, 0x1E);
  EXPECT_EQ(screen.Text(2, 3, 5), "Hello");
  EXPECT_EQ(screen.Attr(2, 7), 0x1E);
  EXPECT_TRUE(UntouchedOutside(2, 3, 2, 7));
  EXPECT_EQ(machine.console.CursorRow(), 10);
  EXPECT_EQ(machine.console.CursorColumn(), 10);
}

TEST_F(ScreenTest, PrintAtWithColour255KeepsTheColoursOnScreen) {
  // As a 16-bit value -1 is 0xFFFF, whose low byte is 255, so both spellings mean keeping the
  // colours.
  for (int16_t keep : {int16_t{255}, int16_t{-1}}) {
    PrintAt(machine, "abc", 4, 1, keep);
    EXPECT_EQ(screen.Text(4, 1, 3), "abc");
    for (int column = 1; column <= 3; ++column) {
      EXPECT_EQ(screen.Attr(4, column), Before(4, column) >> 8);
    }
  }
}

TEST_F(ScreenTest, PrintAtPastColumn80GoesOnInTheNextRow) {
  // Columns 75 to 80 take six characters, and the other four go on at row 4, column 1.
  PrintAt(machine, "0123456789", 3, 75, 0x07);
  EXPECT_EQ(screen.Text(3, 75, 6), "012345");
  EXPECT_EQ(screen.Text(4, 1, 4), "6789");
  EXPECT_EQ(Cell(4, 5), Before(4, 5));
  PrintAt(machine, "", 3, 1, 0x07);
  EXPECT_EQ(Cell(3, 1), Before(3, 1));
  // Past the last cell the text is dropped, and nothing else is hit.
  PrintAt(machine, "XYZ", 25, 79, 0x07);
  EXPECT_EQ(screen.Text(25, 79, 2), "XY");
  // The Z would fall one cell past the end of the screen; it must not come round to the top left
  // corner.
  EXPECT_EQ(Cell(1, 1), Before(1, 1));
}

TEST_F(ScreenTest, ReadScreenTextReadsCharactersOnlyAndKeepsTheLength) {
  PrintAt(machine, "Word", 6, 20, 0xCF);
  // The buffer's length decides how many cells are read, so the caller sizes it first; an empty
  // one reads nothing.
  std::string buffer(4, ' ');
  ReadScreenText(machine, 6, 20, buffer);
  EXPECT_EQ(buffer, "Word");
  std::string empty;
  ReadScreenText(machine, 6, 20, empty);
  EXPECT_EQ(empty, "");
  std::string wrapped(3, ' ');
  PrintAt(machine, "pqr", 6, 80, 0x07);
  ReadScreenText(machine, 6, 80, wrapped);
  EXPECT_EQ(wrapped, "pqr");
}

TEST_F(ScreenTest, DrawBoxStyles) {
  struct Case { int16_t style; std::string chars; };  // h v ul ur ll lr
  // Styles 1 to 4 choose single or double lines for the two directions. 219 is itself the
  // character used for the whole frame, as 219 is 0xDB. Of 0x102 the low byte counts, which makes
  // it style 2.
  for (const Case& c : {Case{1, "\xC4\xB3\xDA\xBF\xC0\xD9"}, Case{2, "\xCD\xBA\xC9\xBB\xC8\xBC"},
                        Case{3, "\xCD\xB3\xD5\xB8\xD4\xBE"}, Case{4, "\xC4\xBA\xD6\xB7\xD3\xBD"},
                        Case{219, std::string(6, '\xDB')}, Case{0x102, "\xCD\xBA\xC9\xBB\xC8\xBC"}}) {
    SCOPED_TRACE(c.style);
    DrawBox(machine, 5, 10, 7, 20, c.style, 0x4E);
    EXPECT_EQ(screen.Char(5, 10), static_cast<uint8_t>(c.chars[2]));
    EXPECT_EQ(screen.Char(5, 20), static_cast<uint8_t>(c.chars[3]));
    EXPECT_EQ(screen.Char(7, 10), static_cast<uint8_t>(c.chars[4]));
    EXPECT_EQ(screen.Char(7, 20), static_cast<uint8_t>(c.chars[5]));
    EXPECT_EQ(screen.Text(5, 11, 9), std::string(9, c.chars[0]));
    EXPECT_EQ(screen.Text(7, 11, 9), std::string(9, c.chars[0]));
    EXPECT_EQ(screen.Char(6, 10), static_cast<uint8_t>(c.chars[1]));
    EXPECT_EQ(screen.Char(6, 20), static_cast<uint8_t>(c.chars[1]));
    EXPECT_EQ(screen.Attr(6, 20), 0x4E);
    // A box is a frame and no fill: the nine cells inside keep both character and colour.
    for (int column = 11; column <= 19; ++column) EXPECT_EQ(Cell(6, column), Before(6, column));
    EXPECT_TRUE(UntouchedOutside(5, 10, 7, 20));
  }
}

TEST_F(ScreenTest, DrawBoxWithColour255DrawsTheFrameInTheColoursThere) {
  DrawBox(machine, 2, 2, 4, 5, 1, 255);
  EXPECT_EQ(screen.Char(2, 2), 0xDA);
  EXPECT_EQ(screen.Attr(2, 2), Before(2, 2) >> 8);
  EXPECT_EQ(screen.Attr(3, 5), Before(3, 5) >> 8);
}

TEST_F(ScreenTest, RectangleFills) {
  ClearRect(machine, 3, 4, 5, 8, 0x17);
  // Attribute 0x17 in the high byte and a blank, 0x20, in the low byte.
  EXPECT_EQ(Cell(3, 4), 0x1720);
  EXPECT_EQ(Cell(5, 8), 0x1720);
  EXPECT_TRUE(UntouchedOutside(3, 4, 5, 8));

  FillRect(machine, 10, 1, 10, 80, 0x6E, 176);
  EXPECT_EQ(screen.Row(10), std::string(80, '\xB0'));
  EXPECT_EQ(screen.Attr(10, 80), 0x6E);

  FillRect(machine, 12, 1, 12, 3, 255, 'z');
  EXPECT_EQ(screen.Text(12, 1, 3), "zzz");
  EXPECT_EQ(screen.Attr(12, 3), Before(12, 3) >> 8);

  ClearRect(machine, 13, 1, 13, 2, -1);
  EXPECT_EQ(screen.Text(13, 1, 2), "  ");
  EXPECT_EQ(screen.Attr(13, 1), Before(13, 1) >> 8);

  // Painting takes 255 as an attribute like any other.
  PaintRect(machine, 20, 30, 21, 31, 255);
  // PaintRect replaces the high byte and keeps the character, so 255 ends up as attribute 0xFF and
  // does not mean keep, as it does in the fills.
  EXPECT_EQ(Cell(20, 30), 0xFF00 | (Before(20, 30) & 0xFF));
  EXPECT_EQ(Cell(21, 31), 0xFF00 | (Before(21, 31) & 0xFF));
  // The fills above changed rows 3 to 13, so the rectangle has to take in everything down to row
  // 21; what is checked here is rows 22 to 25.
  EXPECT_TRUE(UntouchedOutside(1, 1, 21, 80));
}

TEST_F(ScreenTest, SaveAndRestoreGiveBackCharactersAndColoursExactly) {
  // Rows 5 to 7 and columns 10 to 20 with both edges included: 3 * 11 = 33 cells.
  EXPECT_EQ(RectCells(5, 10, 7, 20), 33);
  std::vector<uint16_t> cells(RectCells(5, 10, 7, 20), 0);
  SaveRect(machine, 5, 10, 7, 20, cells);
  EXPECT_EQ(cells.front(), Before(5, 10));
  // With 11 cells to a row, index 11 is the first cell of the second row.
  EXPECT_EQ(cells[11], Before(6, 10));  // row by row
  EXPECT_EQ(cells.back(), Before(7, 20));
  ClearRect(machine, 1, 1, 25, 80, 0x07);
  RestoreRect(machine, 5, 10, 7, 20, cells);
  for (int row = 5; row <= 7; ++row) {
    for (int column = 10; column <= 20; ++column) EXPECT_EQ(Cell(row, column), Before(row, column));
  }
  // The neighbours of the rectangle must still show the cleared screen, which proves that
  // restoring wrote nothing beyond its edges.
  EXPECT_EQ(Cell(5, 9), 0x0720);
  EXPECT_EQ(Cell(8, 10), 0x0720);

  // A too small array is made big enough.
  std::vector<uint16_t> small;
  SaveRect(machine, 1, 1, 2, 80, small);
  EXPECT_EQ(small.size(), 160u);
}

TEST_F(ScreenTest, CellsOutsideTheScreenAreDroppedAndOddRectanglesAreHarmless) {
  // A rectangle reaching past the right edge does not wrap into the next row.
  FillRect(machine, 3, 79, 4, 82, 0x07, 'w');
  EXPECT_EQ(screen.Text(3, 79, 2), "ww");
  EXPECT_EQ(Cell(4, 1), Before(4, 1));
  EXPECT_EQ(Cell(5, 1), Before(5, 1));
  // Past the bottom.
  std::vector<uint16_t> cells;
  SaveRect(machine, 25, 1, 26, 1, cells);
  ASSERT_EQ(cells.size(), 2u);
  // The array keeps a slot for the cell in row 26, filled with 0, so the layout stays regular and
  // RestoreRect can take the same array back.
  EXPECT_EQ(cells[1], 0);
  RestoreRect(machine, 25, 1, 26, 1, cells);
  // A rectangle with its edges swapped is empty.
  EXPECT_EQ(RectCells(7, 1, 5, 1), 0);
  FillRect(machine, 7, 1, 5, 80, 0x07, 'q');
  DrawBox(machine, 7, 1, 5, 80, 1, 0x07);
  // The two calls with swapped rows must change nothing, so the first fill's four visible cells
  // are the only ones allowed to differ.
  EXPECT_TRUE(UntouchedOutside(3, 79, 4, 80));
}

}  // namespace
}  // namespace tarvik
