// The ANSI writer: keeps a shadow copy of what the terminal shows and turns
// each frame into the fewest bytes that bring the terminal up to date: only
// changed cells, cursor moves only where output is not contiguous, only the
// SGR parameters that change. It renders into a string, so it needs no tty.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/terminal/colour_map.h"

namespace platform {

enum class CursorShapeControl {
  kNone,         // the terminal cannot change the cursor's shape
  kDecscusr,     // CSI n SP q (xterm, VTE, tmux, rxvt, ...)
  kLinuxConsole  // CSI ? n c
};

struct WriterOptions {
  ColourDepth depth = ColourDepth::k256;
  bool utf8 = true;
  CursorShapeControl cursor_shape = CursorShapeControl::kDecscusr;
  std::string hide_cursor = "\x1b[?25l";  // civis
  std::string show_cursor = "\x1b[?25h";  // cnorm
};

class ScreenWriter {
 public:
  explicit ScreenWriter(const WriterOptions& options);

  // The terminal's size; a terminal smaller than the PC's screen gets a
  // notice to enlarge it instead of the frame.
  void SetTerminalSize(int rows, int columns);
  // Forgets what the terminal shows: the next frame is drawn in full.
  void Invalidate();

  // The bytes that make the terminal show the frame (empty when it already
  // does).
  [[nodiscard]] std::string Render(const Frame& frame);

  // The bytes of one cell's character, as the terminal is sent them.
  [[nodiscard]] const std::string& Glyph(uint8_t byte) const { return glyphs_[byte]; }

 private:
  void MoveTo(std::string& out, int row, int column);
  void SetPen(std::string& out, uint8_t attribute);
  void RenderNotice(std::string& out);
  void RenderCursor(std::string& out, const Frame& frame);

  WriterOptions options_;
  std::array<std::string, 256> glyphs_;
  std::array<std::string, 16> foreground_parameters_;
  std::array<std::string, 8> background_parameters_;
  std::array<uint16_t, kCells> shown_{};
  bool shown_valid_ = false;
  int rows_ = kRows, columns_ = kColumns;
  bool notice_shown_ = false;
  int pen_ = -1;  // the attribute the terminal draws in; -1: not known
  // Where the terminal's cursor is; row 0 when not known (after the last
  // column the cursor waits to wrap, and terminals differ there).
  int at_row_ = 0, at_column_ = 0;
  int cursor_visible_ = -1;  // -1: not known
  int cursor_block_ = -1;
};

}  // namespace platform
