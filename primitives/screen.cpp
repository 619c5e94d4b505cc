// Text-screen primitives: every cell is written straight into video memory
// with an explicit attribute; none of them moves the cursor.
#include "primitives/screen.h"

#include <array>

namespace tarvik {

namespace {

using platform::kColumns;
using platform::kRows;

// Where video memory lies and whether each access must wait for the
// horizontal retrace. On the PC this asked the BIOS which adapter is fitted;
// our video memory is never snowy, so the answer is always the colour
// adapter's segment with no retrace wait. It is asked on every access path
// so that the place where a snowy CGA would be handled stays visible.
struct DisplayState {
  uint16_t segment;
  uint16_t retrace_port;
};

DisplayState DetectDisplay() { return DisplayState{0xB800, 0}; }

constexpr uint8_t kKeepColours = 0xFF;

// Rows come through the low byte of their argument (the BIOS had them so).
int CellOffset(int16_t row, int16_t column) {
  return ((row & 0xFF) - 1) * kColumns + column - 1;
}

bool OnScreen(int row, int column) {
  return row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
}

// The number of rows or columns of a rectangle, an 8-bit count. A rectangle
// whose far edge lies before its near edge is empty rather than 255 wide.
int Extent(int16_t first, int16_t last) {
  if (last < first) return 0;
  return (last - first + 1) & 0xFF;
}

// Writes one character, with the colour or (colour 255) alone.
void PutCharacter(Machine& m, int offset, uint8_t character, int16_t colour) {
  DetectDisplay();
  const uint8_t attribute = static_cast<uint8_t>(colour & 0xFF);
  if (attribute == kKeepColours) {
    m.video.Write(offset, static_cast<uint16_t>((m.video.Read(offset) & 0xFF00) | character));
  } else {
    m.video.Write(offset, static_cast<uint16_t>(attribute << 8 | character));
  }
}

// A cell of a rectangle: one outside the screen is not written (it would
// otherwise reappear at the other edge), and reads as 0.
void PutRectCharacter(Machine& m, int row, int column, uint8_t character, int16_t colour) {
  if (OnScreen(row, column)) PutCharacter(m, (row - 1) * kColumns + column - 1, character, colour);
}

template <typename CellAction>
void ForEachCell(int16_t top, int16_t left, int16_t bottom, int16_t right, CellAction action) {
  const int rows = Extent(top, bottom);
  const int columns = Extent(left, right);
  const int first_row = top & 0xFF;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) action(first_row + r, left + c);
  }
}

struct BoxCharacters {
  uint8_t horizontal, vertical, upper_left, upper_right, lower_left, lower_right;
};

BoxCharacters BoxStyle(int16_t style) {
  switch (style & 0xFF) {
    case 1: return {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9};
    case 2: return {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC};
    case 3: return {0xCD, 0xB3, 0xD5, 0xB8, 0xD4, 0xBE};
    case 4: return {0xC4, 0xBA, 0xD6, 0xB7, 0xD3, 0xBD};
    default: {
      const auto c = static_cast<uint8_t>(style & 0xFF);
      return {c, c, c, c, c, c};
    }
  }
}

}  // namespace

void PrintAt(Machine& m, const std::string& text, int16_t row, int16_t column, int16_t colour) {
  // Consecutive cells: text past column 80 goes on at column 1 of the next
  // row, as it does in video memory.
  const int start = CellOffset(row, column);
  for (size_t i = 0; i < text.size(); ++i) {
    PutCharacter(m, start + static_cast<int>(i), static_cast<uint8_t>(text[i]), colour);
  }
}

void ReadScreenText(Machine& m, int16_t row, int16_t column, std::string& buffer) {
  DetectDisplay();
  const int start = CellOffset(row, column);
  for (size_t i = 0; i < buffer.size(); ++i) {
    buffer[i] = static_cast<char>(m.video.Read(start + static_cast<int>(i)) & 0xFF);
  }
}

int16_t PackColour(int16_t foreground, int16_t background) {
  return static_cast<int16_t>((foreground & 15) | ((foreground & 16) * 8) | ((background & 7) * 16));
}

void SplitColour(int16_t attribute, int16_t& foreground, int16_t& background) {
  foreground = static_cast<int16_t>((attribute & 15) + ((attribute & 128) ? 16 : 0));
  background = static_cast<int16_t>((attribute & 112) / 16);
}

void DrawBox(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
             int16_t style, int16_t colour) {
  if (Extent(top, bottom) == 0 || Extent(left, right) == 0) return;
  const BoxCharacters box = BoxStyle(style);
  const int first_row = top & 0xFF;
  const int last_row = bottom & 0xFF;
  auto edge_row = [&](int row, uint8_t left_corner, uint8_t right_corner) {
    PutRectCharacter(m, row, left, left_corner, colour);
    for (int column = left + 1; column <= right - 1; ++column) {
      PutRectCharacter(m, row, column, box.horizontal, colour);
    }
    PutRectCharacter(m, row, right, right_corner, colour);
  };
  edge_row(first_row, box.upper_left, box.upper_right);
  for (int row = first_row + 1; row <= last_row - 1; ++row) {
    PutRectCharacter(m, row, left, box.vertical, colour);
    PutRectCharacter(m, row, right, box.vertical, colour);
  }
  edge_row(last_row, box.lower_left, box.lower_right);
}

void ClearRect(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
               int16_t colour) {
  FillRect(m, top, left, bottom, right, colour, ' ');
}

void FillRect(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
              int16_t colour, int16_t character) {
  const auto byte = static_cast<uint8_t>(character & 0xFF);
  ForEachCell(top, left, bottom, right,
              [&](int row, int column) { PutRectCharacter(m, row, column, byte, colour); });
}

void PaintRect(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
               int16_t colour) {
  // Here 255 is an ordinary attribute: painting always sets the colours.
  const auto attribute = static_cast<uint16_t>((colour & 0xFF) << 8);
  ForEachCell(top, left, bottom, right, [&](int row, int column) {
    if (!OnScreen(row, column)) return;
    DetectDisplay();
    const int offset = (row - 1) * kColumns + column - 1;
    m.video.Write(offset, static_cast<uint16_t>((m.video.Read(offset) & 0x00FF) | attribute));
  });
}

void SaveRect(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
              std::vector<uint16_t>& cells) {
  const size_t needed = static_cast<size_t>(Extent(top, bottom)) * Extent(left, right);
  if (cells.size() < needed) cells.resize(needed);
  size_t next = 0;
  ForEachCell(top, left, bottom, right, [&](int row, int column) {
    DetectDisplay();
    cells[next++] = OnScreen(row, column) ? m.video.Read((row - 1) * kColumns + column - 1) : 0;
  });
}

void RestoreRect(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
                 const std::vector<uint16_t>& cells) {
  size_t next = 0;
  ForEachCell(top, left, bottom, right, [&](int row, int column) {
    // An array shorter than the rectangle gives back what it holds.
    if (next >= cells.size()) return;
    const uint16_t cell = cells[next++];
    DetectDisplay();
    if (OnScreen(row, column)) m.video.Write((row - 1) * kColumns + column - 1, cell);
  });
}

int16_t RectCells(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return static_cast<int16_t>(Extent(top, bottom) * Extent(left, right));
}

}  // namespace tarvik
