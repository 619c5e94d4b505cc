// The seam between our PC and the world it is shown in: a real terminal
// (platform/terminal) or a script for tests (platform/scripted). The PC
// never talks to Linux except through this interface and the DOS kernel.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kCells = kRows * kColumns;

// What the monitor shows: the cells of video memory and the cursor.
struct Frame {
  std::array<uint16_t, kCells> cells{};  // character low byte, attribute high
  int cursor_row = 1;                    // 1-25
  int cursor_column = 1;                 // 1-80
  bool cursor_visible = true;
  int cursor_start = 6;                  // scan lines of the cursor shape
  int cursor_stop = 7;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows the frame. The back end sends only what changed since the last one.
  virtual void Present(const Frame& frame) = 0;

  // Appends the key texts that have arrived (one character, or NUL + PC scan
  // code), the keys of a paste between keys::kPasteStart and kPasteEnd.
  // Waits up to timeout_ms for the first one; 0 never waits.
  virtual void ReadKeys(std::vector<std::string>& keys, int timeout_ms) = 0;

  // Drops whatever input has arrived and not yet been turned into keys, and
  // the rest of a paste being sent.
  virtual void DropInput() = 0;

  // Drops the rest of a paste being sent (its keys are refused); what is
  // typed after it still comes.
  virtual void DropPaste() {}

  // Caps, Num and Scroll Lock as the BIOS flag byte has them (40h, 20h, 10h).
  [[nodiscard]] virtual uint8_t LockFlags() = 0;

  // A monotonic clock in microseconds, and a sleep on it.
  [[nodiscard]] virtual uint64_t NowMicros() = 0;
  virtual void SleepMicros(uint64_t micros) = 0;

  // Starts a tone of hz for about ms milliseconds; does not wait.
  virtual void Tone(int hz, int ms) = 0;

  // A back end that shows no screen (the batch run) hears of the console's
  // teletype output and of every box's text here, and shows them as plain
  // text; one that shows the screen has them in the frames already.
  virtual void TeletypeText(std::string_view /*text*/) {}
  virtual void TeletypeLineEnd() {}
  virtual void BoxText(const std::vector<std::string>& /*lines*/) {}
  // False for a back end without a keyboard: nobody can answer a wait for
  // a key, so such a wait ends at once.
  [[nodiscard]] virtual bool HasKeyboard() const { return true; }
  // True once the keyboard's input has ended for good (the terminal hung
  // up): no key will come again, so the program must not wait for one.
  [[nodiscard]] virtual bool InputEnded() { return false; }
  // The errno of the first teletype text that did not reach its reader (a
  // batch run's standard output closed or full), 0 while all of it did.
  // With flush, what the back end still holds back is sent first.
  [[nodiscard]] virtual int OutputError(bool /*flush*/) { return 0; }
};

}  // namespace platform
