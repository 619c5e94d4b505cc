// The ANSI writer and the colour mapping: what reaches the terminal for a
// frame, and how little for a change.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/colour_map.h"
#include "platform/terminal/screen_writer.h"

namespace platform {
namespace {

// Every cell holds its attribute in the high byte and its character in the low one, so 0x1F with a
// space becomes 0x1F20. The cursor is hidden so that no cursor sequences join the exact strings
// the tests expect.
Frame Blank(uint8_t attribute = 0x07) {
  Frame frame;
  frame.cells.fill(static_cast<uint16_t>((attribute << 8) | ' '));
  frame.cursor_visible = false;
  return frame;
}

// Row and column count from 1, as in the terminal's own cursor addresses: row 12, column 40 is
// cell 11 * 80 + 39 = 919. Nothing checks the range.
void Put(Frame& frame, int row, int column, uint8_t character, uint8_t attribute) {
  frame.cells[(row - 1) * kColumns + column - 1] =
      static_cast<uint16_t>((attribute << 8) | character);
}

// The search resumes one byte after each hit, so overlapping matches count too.
size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// The bytes outside our escape sequences (CSI ... final, or ESC and one byte).
std::string Printed(const std::string& out) {
  std::string printed;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\x1b') {
      printed += out[i];
      continue;
    }
    if (i + 1 < out.size() && out[i + 1] == '[') {
      // Step over ESC and the bracket first: '[' is 0x5B and would itself pass for a final byte.
      // The inner loop stops on the real final byte, which the outer ++i then skips; a sequence
      // cut off at the end of the text just ends the scan.
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
    } else {
      ++i;
    }
  }
  return printed;
}

// PC colours have blue in bit 0 and red in bit 2, ANSI the other way round, so the two bits swap:
// 1 becomes 34, 4 becomes 31, and 6 (red and green) becomes 33 or background 43. Bright colours
// use 90 and up with sixteen colours, but fall back to their dark partner with eight: 9 gives 94
// or 34.
TEST(ColourMap, BrownAndTheBitOrderAtEachDepth) {
  EXPECT_EQ(VgaColour(6), (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(BackgroundParameters(6, ColourDepth::kTrueColour), "48;2;170;85;0");
  EXPECT_EQ(ForegroundParameters(6, ColourDepth::kTrueColour), "38;2;170;85;0");
  EXPECT_EQ(BackgroundParameters(6, ColourDepth::k256), "48;5;130");
  EXPECT_EQ(BackgroundParameters(6, ColourDepth::kAnsi16), "43");
  EXPECT_EQ(ForegroundParameters(6, ColourDepth::kAnsi8), "33");
  struct {
    int pc;
    const char* ansi16;
    const char* ansi8;
  } cases[] = {
      {1, "34", "34"},  {4, "31", "31"},  {3, "36", "36"},  {5, "35", "35"},
      {9, "94", "34"},  {12, "91", "31"}, {14, "93", "33"}, {15, "97", "37"},
      {0, "30", "30"},  {8, "90", "30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ForegroundParameters(c.pc, ColourDepth::kAnsi16), c.ansi16) << c.pc;
    EXPECT_EQ(ForegroundParameters(c.pc, ColourDepth::kAnsi8), c.ansi8) << c.pc;
  }
  EXPECT_EQ(BackgroundParameters(1, ColourDepth::kAnsi8), "44");
  EXPECT_EQ(BackgroundParameters(4, ColourDepth::kAnsi16), "41");
  // Greys land on the grey ramp, pure colours on the cube.
  EXPECT_EQ(Nearest256(VgaColour(7)), 248);
  // White is the last corner of the 6 x 6 x 6 cube, 16 + 36 * 5 + 6 * 5 + 5 = 231, and black is
  // its first, 16.
  EXPECT_EQ(Nearest256(VgaColour(15)), 231);
  EXPECT_EQ(Nearest256(VgaColour(0)), 16);
}

TEST(ScreenWriter, SendsOnlyWhatChanged) {
  for (ColourDepth depth : {ColourDepth::kTrueColour, ColourDepth::k256, ColourDepth::kAnsi16,
                            ColourDepth::kAnsi8}) {
    SCOPED_TRACE(static_cast<int>(depth));
    WriterOptions options;
    options.depth = depth;
    ScreenWriter writer(options);
    Frame frame = Blank(0x1F);
    std::string first = writer.Render(frame);
    // A blank screen prints one space a cell, so the count also shows that no escape sequence
    // brought a space of its own.
    EXPECT_EQ(Count(first, " "), static_cast<size_t>(kCells));
    // The writer remembers the frame it sent last; each later string in this loop depends on the
    // renders before it.
    EXPECT_EQ(writer.Render(frame), "");
    // One changed character in the same colours: a move and the glyph.
    Put(frame, 12, 40, 'X', 0x1F);
    std::string one = writer.Render(frame);
    EXPECT_EQ(one, "\x1b[12;40HX");
    // One changed cell in new colours: under 32 bytes (24-bit colours
    // cost more: two full RGB triples).
    Put(frame, 3, 7, 0xB0, 0x67);
    std::string coloured = writer.Render(frame);
    EXPECT_LT(coloured.size(), depth == ColourDepth::kTrueColour ? 48u : 32u) << coloured;
    EXPECT_EQ(Printed(coloured), writer.Glyph(0xB0));
    // The pen stays: the next cell in that colour needs no SGR.
    Put(frame, 3, 20, 0xB0, 0x67);
    // The glyph at column 7 left the cursor in column 8, so column 20 is 12 steps to the right on
    // the same row, and a relative move does.
    EXPECT_EQ(writer.Render(frame), "\x1b[12C" + writer.Glyph(0xB0));
  }
}

TEST(ScreenWriter, ContiguousCellsNeedOneMoveAndOnlyChangedParameters) {
  WriterOptions options;
  options.depth = ColourDepth::kAnsi16;
  ScreenWriter writer(options);
  Frame frame = Blank(0x1F);
  // The first render sends the whole screen. Its text is dropped; it only gives the writer a frame
  // to compare with.
  static_cast<void>(writer.Render(frame));
  Put(frame, 5, 10, 'a', 0x1E);  // only the foreground changes
  Put(frame, 5, 11, 'b', 0x1E);
  Put(frame, 5, 12, 'c', 0x1E);
  Put(frame, 5, 14, 'd', 0x1E);  // a gap in other colours is jumped over
  // From 0x1F to 0x1E the background stays 1, so only foreground 14 is sent, as 93. Column 13
  // still has the old colours: printing it would need two colour changes, so the cursor steps over
  // it.
  EXPECT_EQ(writer.Render(frame), "\x1b[5;10H\x1b[93mabc\x1b[Cd");
  Put(frame, 5, 16, 'e', 0x1E);  // a gap in the pen's colours is sent again
  Put(frame, 5, 18, 'f', 0x1E);
  Put(frame, 5, 17, ' ', 0x1E);
  Put(frame, 5, 19, 'g', 0x1E);
  static_cast<void>(writer.Render(frame));
  Put(frame, 5, 16, 'E', 0x1E);
  Put(frame, 5, 19, 'G', 0x1E);
  // Columns 17 and 18 did not change, but they are in the pen's colours: their two bytes cost less
  // than the four of a move by two.
  EXPECT_EQ(writer.Render(frame), "\x1b[5;16HE fG");
  // Column 80 leaves the cursor waiting to wrap: the next row is addressed.
  Put(frame, 6, 80, 'e', 0x1E);
  Put(frame, 7, 1, 'f', 0x1E);
  // Column 1 is the default and is left out of the second address.
  EXPECT_EQ(writer.Render(frame), "\x1b[6;80He\x1b[7Hf");
}

TEST(ScreenWriter, FullChangeIsOneStringWithEveryCell) {
  WriterOptions options;
  ScreenWriter writer(options);
  Frame frame = Blank(0x07);
  static_cast<void>(writer.Render(frame));
  for (int i = 0; i < kCells; ++i) frame.cells[i] = static_cast<uint16_t>(0x1E00 | 'Z');
  std::string out = writer.Render(frame);
  EXPECT_EQ(Count(Printed(out), "Z"), static_cast<size_t>(kCells));
  // With Z in every cell an 'm' can only be the end of a colour sequence.
  EXPECT_LE(Count(out, "m"), 2u);  // the pen is set once
}

TEST(ScreenWriter, NoByteOfVideoMemoryReachesTheTerminalAsAControl) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    WriterOptions options;
    options.utf8 = utf8;
    ScreenWriter writer(options);
    Frame frame = Blank();
    for (int i = 0; i < kCells; ++i) {
      // The character runs through all 256 values while the background goes up by one every 256
      // cells: cell 300 is 0x172C. With 2000 cells the background ends at 7, so the blink bit
      // stays clear.
      frame.cells[i] = static_cast<uint16_t>(((i / 256) << 12) | (0x0700 + (i % 256)));
    }
    std::string printed = Printed(writer.Render(frame));
    // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and fail the
    // lower bound.
    for (unsigned char c : printed) {
      ASSERT_GE(c, 0x20);
      ASSERT_NE(c, 0x7F);
      if (!utf8) {
        ASSERT_LT(c, 0x80);
      }
    }
    for (int byte = 0; byte < 256; ++byte) {
      const std::string& glyph = writer.Glyph(static_cast<uint8_t>(byte));
      ASSERT_FALSE(glyph.empty()) << byte;
      if (!utf8) {
        // One byte a glyph keeps the columns in step when the output is plain ASCII.
        EXPECT_EQ(glyph.size(), 1u) << byte;
      }
    }
    EXPECT_EQ(writer.Glyph(0), " ");
    EXPECT_EQ(writer.Glyph(0x41), "A");
    if (utf8) {
      // Code page 437 has pictures for the control codes and for 0x7F, and those are sent in place
      // of the raw byte.
      EXPECT_EQ(writer.Glyph(0x01), "\u263A");
      EXPECT_EQ(writer.Glyph(0xC9), "\u2554");
      EXPECT_EQ(writer.Glyph(0xB0), "\u2591");
      EXPECT_EQ(writer.Glyph(0x7F), "\u2302");
      EXPECT_EQ(writer.Glyph(0x9B), "\u00A2");
    } else {
      EXPECT_EQ(writer.Glyph(0xC9), "+");
      EXPECT_EQ(writer.Glyph(0xCD), "=");
      EXPECT_EQ(writer.Glyph(0xBA), "|");
    }
  }
}

TEST(ScreenWriter, BlinkAndBrightOnEightColours) {
  WriterOptions options;
  options.depth = ColourDepth::kAnsi8;
  ScreenWriter writer(options);
  Frame frame = Blank(0x07);
  static_cast<void>(writer.Render(frame));
  Put(frame, 1, 1, 'a', 0x0F);  // bright white: bold
  Put(frame, 1, 2, 'b', 0x87);  // blinking light grey
  std::string out = writer.Render(frame);
  // Eight colours have no bright white, so bold stands in for it. The next cell must end bold with
  // 22 before blink (5) is set, or the grey would stay bright; bit 7 of 0x87 is blink, not a
  // bright background.
  EXPECT_EQ(out, "\x1b[H\x1b[1;37ma\x1b[22;5;37mb");
}

TEST(ScreenWriter, CursorShapeVisibilityAndPosition) {
  struct {
    CursorShapeControl control;
    int start;
    const char* shape;
  } cases[] = {
      {CursorShapeControl::kDecscusr, 1, "\x1b[1 q"},
      {CursorShapeControl::kDecscusr, 6, "\x1b[3 q"},
      {CursorShapeControl::kLinuxConsole, 1, "\x1b[?6c"},
      {CursorShapeControl::kLinuxConsole, 6, "\x1b[?2c"},
  };
  // A new writer for each case, since it remembers the cursor it last set.
  for (const auto& c : cases) {
    WriterOptions options;
    options.cursor_shape = c.control;
    ScreenWriter writer(options);
    Frame frame = Blank();
    static_cast<void>(writer.Render(frame));
    frame.cursor_visible = true;
    frame.cursor_start = c.start;
    frame.cursor_stop = c.start == 1 ? 14 : 7;
    frame.cursor_row = 25;
    frame.cursor_column = 61;
    // A scan line start of 1 gives a block and 6 an underline. The cursor is shown and shaped
    // before it is placed.
    EXPECT_EQ(writer.Render(frame), std::string("\x1b[?25h") + c.shape + "\x1b[25;61H");
    EXPECT_EQ(writer.Render(frame), "");
    frame.cursor_visible = false;
    EXPECT_EQ(writer.Render(frame), "\x1b[?25l");
  }
}

TEST(ScreenWriter, SmallTerminalGetsANoticeThenTheWholeFrame) {
  WriterOptions options;
  ScreenWriter writer(options);
  Frame frame = Blank();
  Put(frame, 1, 1, 'Q', 0x07);
  // Rows come first here, while the notice names columns first: 80 x 24.
  writer.SetTerminalSize(24, 80);
  std::string notice = writer.Render(frame);
  EXPECT_NE(notice.find("Please enlarge the terminal to 80 x 25."), std::string::npos);
  EXPECT_NE(notice.find("It is 80 x 24 now."), std::string::npos);
  EXPECT_EQ(notice.find('Q'), std::string::npos);
  EXPECT_EQ(writer.Render(frame), "");  // shown once, not again and again
  writer.SetTerminalSize(30, 100);
  std::string full = writer.Render(frame);
  // The frame is the same as before, yet all of it must be sent again, because the notice has
  // taken its place on the screen.
  EXPECT_NE(full.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(Count(Printed(full), "Q"), 1u);
}

}  // namespace
}  // namespace platform
