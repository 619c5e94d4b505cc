// Message boxes and yes/no questions: centred, double-framed, shadowed boxes
// that save what they cover on the shared region stack and give it back
// when they are removed; the pause counted in clock ticks.
#include "dialogs/message_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "primitives/keyboard_timer.h"
#include "primitives/screen.h"
#include "primitives/strings.h"

namespace tarvik {
namespace {

constexpr char kSeparator = '\x0c';
constexpr int16_t kShadowColour = 8;
// The longest line a frame can hold with its shadow still on the screen is
// kBoxLineLength; the most text rows that fit above row 25 with and without
// a button:
constexpr int kMaxLinesWithButton = 19;
constexpr int kMaxLinesWithoutButton = 20;

int FloorDiv(int a, int b) {
  int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct Geometry {
  int top = 0, left = 0, bottom = 0, right = 0;
};

void SchemeColours(int16_t scheme, int16_t& text_colour, int16_t& frame_colour) {
  int16_t text_fg = 14;
  int16_t frame_fg = 15;
  switch (scheme) {
    case 3: frame_fg = 11; break;
    case 5: text_fg = 15; frame_fg = 4; break;
    case 6: text_fg = 15; frame_fg = 14; break;
    case 7: text_fg = 0; frame_fg = 8; break;
    default: break;
  }
  const int16_t background = static_cast<int16_t>(scheme & 7);
  text_colour = PackColour(text_fg, background);
  frame_colour = PackColour(frame_fg, background);
}

std::vector<std::string> SplitLines(const std::string& text, int count) {
  std::vector<std::string> lines;
  if (count == 1) {
    lines.push_back(text);
    return lines;
  }
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kSeparator) {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

Geometry BoxGeometry(const std::vector<std::string>& lines, int count, int button_width) {
  int max_len = 0;
  for (const std::string& line : lines) max_len = std::max<int>(max_len, line.size());
  if (button_width > max_len) max_len = button_width + 3;
  const int inner_width = max_len + 4;
  Geometry g;
  g.left = FloorDiv(80 - inner_width - 2, 2);  // floor((80 - w) / 2 - 1)
  g.right = g.left + inner_width + 1;
  g.top = std::max(1, FloorDiv(21 - count, 2));
  g.bottom = g.top + count + 4;
  if (g.bottom >= 25) g.bottom = 24;
  return g;
}

// Draws a box of `count` lines (at least 1), or with a count of 0 removes
// the most recent one. Text that does not fit is cut to what the frame can
// hold, so no cell is ever written off the screen.
void TextBox(Dialogs& d, const std::string& text, int count, int16_t text_colour,
             int16_t frame_colour, int button_width) {
  if (count == 0) {
    PopRegion(d);
    return;
  }
  platform::Machine& m = d.machine;
  std::vector<std::string> lines = SplitLines(text, count);
  // A back end that shows no screen takes the text whole.
  m.backend().BoxText(lines);
  const int limit = button_width > 0 ? kMaxLinesWithButton : kMaxLinesWithoutButton;
  if (static_cast<int>(lines.size()) > limit) lines.resize(limit);
  for (std::string& line : lines) {
    if (line.size() > kBoxLineLength) line.resize(kBoxLineLength);
  }
  const int n = static_cast<int>(lines.size());
  Geometry g = BoxGeometry(lines, n, button_width);
  m.console.ShowCursor(false);
  if (button_width == 0) --g.bottom;
  const int shadow_bottom = g.bottom + 1;
  const int shadow_right = g.right + 2;

  PushRegion(d, g.top, g.left, shadow_bottom, shadow_right);
  ClearRect(m, g.top, g.left, g.bottom, g.right, frame_colour);
  DrawBox(m, g.top, g.left, g.bottom, g.right, 2, frame_colour);
  PaintRect(m, g.top + 1, g.right + 1, shadow_bottom, shadow_right, kShadowColour);
  PaintRect(m, shadow_bottom, g.left + 2, shadow_bottom, shadow_right, kShadowColour);
  for (int i = 1; i <= n; ++i) {
    const std::string& line = lines[i - 1];
    if (line.empty()) continue;
    PrintAt(m, line, g.top + 1 + i, FloorDiv(80 - static_cast<int>(line.size()), 2),
            text_colour);
  }
  if (button_width > 0) {
    const int row = g.top + n + 3;
    const int column = FloorDiv(80 - (button_width + 2) - 2, 2);
    PrintAt(m, "[" + std::string(button_width, ' ') + "]", row, column, text_colour);
    m.console.Locate(row, column + 1);
    m.console.ShowCursor(true);
  }
}

int LineCount(const std::string& text) {
  return CountOccurrences(text, std::string(1, kSeparator)) + 1;
}

struct CursorState {
  int row = 1, column = 1;
  uint8_t colour = 0x07;
};

CursorState RememberCursor(platform::Machine& m) {
  CursorState s;
  s.row = m.console.CursorRow();
  s.column = m.console.CursorColumn();
  s.colour = m.console.ScreenColour(s.row, s.column);
  return s;
}

// Ordinary printing goes on in the colour of the cell the cursor was on, so
// text printed after a box matches what was there before it.
void RestoreCursor(platform::Machine& m, const CursorState& s) {
  int16_t foreground = 0, background = 0;
  SplitColour(s.colour, foreground, background);
  m.console.SetColour(foreground, background);
  m.console.Locate(s.row, s.column);
  m.console.ShowCursor(true);
}

}  // namespace

std::string FitBoxLine(std::string line) {
  if (line.size() > kBoxLineLength) line = line.substr(0, kBoxLineLength - 3) + "...";
  return line;
}

void ShowMessage(Dialogs& d, const std::string& text, int16_t scheme, int16_t mode) {
  platform::Machine& m = d.machine;
  const CursorState saved = RememberCursor(m);
  if (mode == kModeRemove) {
    TextBox(d, text, 0, 0, 0, 0);
  } else {
    int16_t text_colour = 0, frame_colour = 0;
    SchemeColours(scheme, text_colour, frame_colour);
    TextBox(d, text, LineCount(text), text_colour, frame_colour, 0);
    if (mode < kModeKeep) {
      PauseSeconds(d, mode);
      TextBox(d, text, 0, 0, 0, 0);
    }
  }
  RestoreCursor(m, saved);
}

void ShowUntilKey(Dialogs& d, const std::string& text, int16_t scheme) {
  ShowMessage(d, text, scheme, kModeKeep);
  d.machine.keyboard.Clear();
  WaitForKey(d.machine);
  ShowMessage(d, text, scheme, kModeRemove);
}

int16_t AskYesNo(Dialogs& d, const std::string& text, int16_t scheme) {
  platform::Machine& m = d.machine;
  const CursorState saved = RememberCursor(m);
  std::string question = text;
  bool esc_allowed = false;
  if (!question.empty() && question.back() == '\x1b') {
    question.pop_back();
    esc_allowed = true;
  }
  int16_t text_colour = 0, frame_colour = 0;
  SchemeColours(scheme, text_colour, frame_colour);
  TextBox(d, question, LineCount(question), text_colour, frame_colour, 1);

  int16_t answer = 0;
  for (;;) {
    std::string key = m.keyboard.ReadKey();
    // Nobody can answer on a terminal that hung up: Y, which takes the
    // questions that follow an Escape to the end of the program.
    if (key.empty() && m.keyboard.InputEnded()) key = "Y";
    if (key.size() != 1) continue;  // nothing waiting, or an extended key
    MakeUpper(key);
    if (key == "Y") { answer = -1; break; }
    if (key == "N") { answer = 0; break; }
    if (esc_allowed && key == "\x1b") { answer = 27; break; }
  }
  m.console.ShowCursor(false);
  TextBox(d, question, 0, 0, 0, 0);
  RestoreCursor(m, saved);
  return answer;
}

void PauseSeconds(Dialogs& d, int16_t seconds) {
  // seconds x 18.2 rounded to the nearest tick; a whole number of seconds
  // never lands on a half.
  int ticks = (static_cast<int>(seconds) * 182 + 5) / 10;
  while (ticks > 0) {
    const int chunk = std::min(ticks, 32767);
    WaitTicks(d.machine, static_cast<int16_t>(chunk));
    ticks -= chunk;
  }
}

void PushRegion(Dialogs& d, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  // A push beyond the ten entries is refused but still counted, so that its
  // matching pop restores nothing and every earlier entry stays paired.
  if (d.depth < 32767) ++d.depth;
  if (d.depth < 1 || d.depth > kRegionStackSize) return;
  SavedRegion& region = d.regions[d.depth - 1];
  region.top = top;
  region.left = left;
  region.bottom = bottom;
  region.right = right;
  region.cells.assign(RectCells(top, left, bottom, right), 0);
  SaveRect(d.machine, top, left, bottom, right, region.cells);
}

void PopRegion(Dialogs& d) {
  if (d.depth < 1) return;
  if (d.depth <= kRegionStackSize) {
    SavedRegion& region = d.regions[d.depth - 1];
    RestoreRect(d.machine, region.top, region.left, region.bottom, region.right, region.cells);
    region.cells = std::vector<uint16_t>();
  }
  --d.depth;
}

void PushRows(Dialogs& d, int16_t first_row, int16_t last_row) {
  PushRegion(d, first_row, 1, last_row, 80);
}

void PopRows(Dialogs& d) { PopRegion(d); }

}  // namespace tarvik
