// A demonstration of the PC on the real terminal: boxes, the backdrop shade,
// all sixteen colours and every glyph of code page 437, then the PC code of
// each key pressed (b also sounds a tone), until q.
#include <string>

#include "platform/machine.h"
#include "platform/terminal/terminal_session.h"
#include "primitives/keyboard_timer.h"
#include "primitives/screen.h"

namespace {

using tarvik::PackColour;

constexpr int kKeyRow = 23;

const char kHexDigits[] = "0123456789ABCDEF";

void DrawDemo(platform::Machine& m) {
  tarvik::ClearRect(m, 1, 1, 25, 80, PackColour(7, 0));
  // The double box on blue, with the backdrop's shade on brown inside it.
  tarvik::ClearRect(m, 1, 1, 12, 80, PackColour(15, 1));
  tarvik::DrawBox(m, 1, 1, 12, 80, 2, PackColour(15, 1));
  tarvik::PrintAt(m, " TARVIK terminal demonstration ", 1, 25, PackColour(14, 1));
  tarvik::FillRect(m, 3, 4, 10, 40, PackColour(7, 6), 176);
  tarvik::DrawBox(m, 3, 44, 10, 77, 1, PackColour(11, 1));
  tarvik::PrintAt(m, "Single box, light shade on brown", 5, 45, PackColour(15, 1));
  tarvik::PrintAt(m, "on the left; below: the sixteen", 6, 45, PackColour(15, 1));
  tarvik::PrintAt(m, "foregrounds on black, blue, red", 7, 45, PackColour(15, 1));
  tarvik::PrintAt(m, "and light grey; then every glyph.", 8, 45, PackColour(15, 1));
  // Rows 13-16: foreground f at columns 5f+1..5f+5, on four backgrounds.
  const int backgrounds[] = {0, 1, 4, 7};
  for (int i = 0; i < 4; ++i) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      std::string text = " F";
      text += kHexDigits[foreground];
      text += "  ";
      tarvik::PrintAt(m, text, static_cast<int16_t>(13 + i),
                      static_cast<int16_t>(1 + 5 * foreground),
                      PackColour(static_cast<int16_t>(foreground),
                                 static_cast<int16_t>(backgrounds[i])));
    }
  }
  // Rows 18-20: bytes 00h-1Fh and 7Fh, then 80h-CFh, then D0h-FFh.
  std::string low;
  for (int byte = 0; byte < 0x20; ++byte) low += static_cast<char>(byte);
  low += '\x7f';
  tarvik::PrintAt(m, low, 18, 1, PackColour(15, 0));
  std::string high;
  for (int byte = 0x80; byte < 0xD0; ++byte) high += static_cast<char>(byte);
  tarvik::PrintAt(m, high, 19, 1, PackColour(15, 0));
  high.clear();
  for (int byte = 0xD0; byte < 0x100; ++byte) high += static_cast<char>(byte);
  tarvik::PrintAt(m, high, 20, 1, PackColour(15, 0));
  tarvik::PrintAt(m, "Blinking", 21, 1, PackColour(28, 0));
  tarvik::PrintAt(m, "Press keys to see their PC codes; b sounds a tone; q ends.", 24, 1,
                  PackColour(7, 0));
}

std::string KeyText(const std::string& key) {
  std::string text = "KEY";
  for (unsigned char c : key) text += " " + std::to_string(c);
  return text;
}

}  // namespace

int main() {
  return platform::RunOnTerminal("termdemo", [](platform::Machine& m) {
    DrawDemo(m);
    m.console.Locate(kKeyRow, 1);
    for (;;) {
      std::string key = m.keyboard.ReadKey();
      if (key.empty()) continue;  // an empty read after an empty read sleeps
      if (key == "q") break;
      if (key == "b") tarvik::Tone(m, 880, 2);  // the speaker: a tone or the bell
      std::string text = KeyText(key);
      tarvik::ClearRect(m, kKeyRow, 1, kKeyRow, 80, PackColour(14, 0));
      tarvik::PrintAt(m, text, kKeyRow, 1, PackColour(14, 0));
      bool insert = (m.keyboard.ShiftFlags() & 0x80) != 0;
      m.console.SetCursorShape(insert ? 1 : 6, insert ? 14 : 7);
      m.console.Locate(kKeyRow, static_cast<int>(text.size()) + 1);
    }
    return 0;
  });
}
