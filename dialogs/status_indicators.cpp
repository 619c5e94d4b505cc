// The keyboard status indicators at the right end of a row (row 25 in this
// program) and the key wait that keeps them and the cursor shape current.
#include "dialogs/status_indicators.h"

#include "platform/pc_keys.h"
#include "primitives/screen.h"

namespace tarvik {

namespace {
constexpr uint8_t kInsertBit = 0x80;
constexpr uint8_t kCapsBit = 0x40;
constexpr uint8_t kNumBit = 0x20;
constexpr uint8_t kScrollBit = 0x10;
constexpr int16_t kStatusRow = 25;
}  // namespace

void ReadShiftFlags(platform::Machine& m, int16_t& insert, int16_t& caps, int16_t& num,
                    int16_t& scroll) {
  // One read of the flag byte, so one drawing shows one consistent state.
  const uint8_t flags = m.keyboard.ShiftFlags();
  insert = flags & kInsertBit;
  caps = flags & kCapsBit;
  num = flags & kNumBit;
  scroll = flags & kScrollBit;
}

void ShowStatusIndicators(platform::Machine& m, int16_t row) {
  int16_t insert = 0, caps = 0, num = 0, scroll = 0;
  ReadShiftFlags(m, insert, caps, num, scroll);
  const int16_t colour = PackColour(14, 4);
  const std::string blanks = "     ";
  PrintAt(m, std::string(1, static_cast<char>(179)) + (insert ? " INS " : blanks), row, 60,
          colour);
  // A tall cursor while typing inserts, the usual underline while it
  // overwrites.
  if (insert) {
    m.console.SetCursorShape(1, 14);
  } else {
    m.console.SetCursorShape(6, 7);
  }
  PrintAt(m, caps ? "CAPS " : blanks, row, 66, colour);
  PrintAt(m, num ? "NMLK " : blanks, row, 71, colour);
  PrintAt(m, scroll ? "SCRL " : blanks, row, 76, colour);
}

void WaitKey(platform::Machine& m, std::string& key) {
  // Redrawing unchanged indicators changes no cell, so after the first
  // empty turn the keyboard lets this loop sleep a tick at a time instead of
  // spinning, while a lock key still shows within a tick.
  do {
    key = m.keyboard.ReadKey();
    ShowStatusIndicators(m, kStatusRow);
    // A terminal that hung up: the field is left as with Escape, whose
    // question then ends the program.
    if (key.empty() && m.keyboard.InputEnded()) key = platform::keys::kEsc;
  } while (key.empty());
}

}  // namespace tarvik
