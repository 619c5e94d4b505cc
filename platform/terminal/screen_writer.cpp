#include "platform/terminal/screen_writer.h"

#include <algorithm>

#include "platform/terminal/cp437.h"

namespace platform {
namespace {

// Up to this many unchanged cells in the pen's colours are sent again
// rather than jumped over: a cursor move costs about as much.
constexpr int kMaxRewrite = 4;

bool IsBlockCursor(const Frame& frame) {
  // The BIOS's insert shape starts at the top of the cell (lines 1-14);
  // the overwrite underline starts low (6-7).
  return frame.cursor_start < 5;
}

}  // namespace

ScreenWriter::ScreenWriter(const WriterOptions& options) : options_(options) {
  for (int colour = 0; colour < 16; ++colour) {
    foreground_parameters_[colour] = ForegroundParameters(colour, options_.depth);
  }
  for (int colour = 0; colour < 8; ++colour) {
    background_parameters_[colour] = BackgroundParameters(colour, options_.depth);
  }
  for (int byte = 0; byte < 256; ++byte) {
    std::string& glyph = glyphs_[byte];
    if (options_.utf8) {
      AppendUtf8(glyph, Cp437ToUnicode(static_cast<uint8_t>(byte)));
    } else {
      glyph = std::string(1, Cp437AsciiStandIn(static_cast<uint8_t>(byte)));
    }
  }
}

void ScreenWriter::SetTerminalSize(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  Invalidate();
}

void ScreenWriter::Invalidate() {
  shown_valid_ = false;
  notice_shown_ = false;
  pen_ = -1;
  at_row_ = 0;
  cursor_visible_ = -1;
  cursor_block_ = -1;
}

void ScreenWriter::MoveTo(std::string& out, int row, int column) {
  if (row == at_row_ && column == at_column_) return;
  if (row == at_row_ && column > at_column_) {
    int gap = column - at_column_;
    out += "\x1b[";
    if (gap > 1) out += std::to_string(gap);
    out += 'C';
  } else if (row == 1 && column == 1) {
    out += "\x1b[H";
  } else {
    out += "\x1b[";
    out += std::to_string(row);
    if (column > 1) {
      out += ';';
      out += std::to_string(column);
    }
    out += 'H';
  }
  at_row_ = row;
  at_column_ = column;
}

void ScreenWriter::SetPen(std::string& out, uint8_t attribute) {
  if (pen_ == attribute) return;
  bool eight = options_.depth == ColourDepth::kAnsi8;
  auto parts = [eight](int a) {
    struct Parts {
      int foreground, background;
      bool bold, blink;
    };
    int foreground = a & 15;
    return Parts{eight ? foreground & 7 : foreground, (a >> 4) & 7, eight && foreground >= 8,
                 (a & 0x80) != 0};
  };
  auto next = parts(attribute);
  std::string parameters;
  auto add = [&parameters](const std::string& p) {
    if (!parameters.empty()) parameters += ';';
    parameters += p;
  };
  if (pen_ < 0) {
    // Nothing is known about the terminal's pen: start from a reset.
    add("0");
    if (next.bold) add("1");
    if (next.blink) add("5");
    add(foreground_parameters_[next.foreground]);
    add(background_parameters_[next.background]);
  } else {
    auto now = parts(pen_);
    if (next.bold != now.bold) add(next.bold ? "1" : "22");
    if (next.blink != now.blink) add(next.blink ? "5" : "25");
    // Some terminals make a colour bright when it is chosen under bold, so
    // a change of bold chooses the colour again.
    if (next.foreground != now.foreground || next.bold != now.bold) {
      add(foreground_parameters_[next.foreground]);
    }
    if (next.background != now.background) {
      add(background_parameters_[next.background]);
    }
  }
  pen_ = attribute;
  if (parameters.empty()) return;
  out += "\x1b[";
  out += parameters;
  out += 'm';
}

void ScreenWriter::RenderNotice(std::string& out) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  out += options_.hide_cursor;
  std::string lines[2] = {"Please enlarge the terminal to 80 x 25.",
                          "It is " + std::to_string(columns_) + " x " + std::to_string(rows_) +
                              " now."};
  int top = std::max(1, (rows_ - 2) / 2 + 1);
  for (int i = 0; i < 2; ++i) {
    std::string& text = lines[i];
    if (static_cast<int>(text.size()) > columns_) text.resize(std::max(columns_, 0));
    int column = std::max(1, (columns_ - static_cast<int>(text.size())) / 2 + 1);
    out += "\x1b[" + std::to_string(top + i) + ";" + std::to_string(column) + "H";
    out += text;
  }
  notice_shown_ = true;
}

void ScreenWriter::RenderCursor(std::string& out, const Frame& frame) {
  int visible = frame.cursor_visible && frame.cursor_start < 32 ? 1 : 0;
  if (visible != cursor_visible_) {
    out += visible ? options_.show_cursor : options_.hide_cursor;
    cursor_visible_ = visible;
    cursor_block_ = -1;  // the Linux console's cnorm resets the shape too
  }
  if (!visible) return;
  int block = IsBlockCursor(frame) ? 1 : 0;
  if (block != cursor_block_ && options_.cursor_shape != CursorShapeControl::kNone) {
    if (options_.cursor_shape == CursorShapeControl::kDecscusr) {
      out += block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as the PC's
    } else {
      out += block ? "\x1b[?6c" : "\x1b[?2c";
    }
  }
  cursor_block_ = block;
  MoveTo(out, std::clamp(frame.cursor_row, 1, kRows), std::clamp(frame.cursor_column, 1, kColumns));
}

std::string ScreenWriter::Render(const Frame& frame) {
  std::string out;
  if (rows_ < kRows || columns_ < kColumns) {
    if (!notice_shown_) RenderNotice(out);
    return out;
  }
  if (!shown_valid_) {
    // Everything outside the PC's screen is cleared once, in the default
    // colours; the cells are then all drawn.
    out += "\x1b[0m\x1b[H\x1b[2J";
    pen_ = -1;
    at_row_ = 1;
    at_column_ = 1;
    notice_shown_ = false;
  }
  for (int offset = 0; offset < kCells; ++offset) {
    uint16_t cell = frame.cells[offset];
    if (shown_valid_ && shown_[offset] == cell) continue;
    int row = offset / kColumns + 1;
    int column = offset % kColumns + 1;
    if (row == at_row_ && column > at_column_ && column - at_column_ <= kMaxRewrite &&
        pen_ == (cell >> 8)) {
      // A short gap of unchanged cells in the pen's colours is sent again:
      // cheaper than a move.
      int from = offset - (column - at_column_);
      bool same_pen = true;
      for (int i = from; i < offset; ++i) same_pen = same_pen && (shown_[i] >> 8) == pen_;
      if (same_pen) {
        for (int i = from; i < offset; ++i) out += glyphs_[shown_[i] & 0xFF];
        at_column_ = column;
      }
    }
    MoveTo(out, row, column);
    SetPen(out, static_cast<uint8_t>(cell >> 8));
    out += glyphs_[cell & 0xFF];
    shown_[offset] = cell;
    if (column == columns_) {
      at_row_ = 0;  // waiting to wrap: the next move must be absolute
    } else {
      at_column_ = column + 1;
    }
  }
  shown_valid_ = true;
  RenderCursor(out, frame);
  return out;
}

}  // namespace platform
