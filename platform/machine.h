// The PC itself: video memory, the console at the cursor, the BIOS keyboard
// with its flag byte, the tick clock and the speaker, plus the DOS kernel and
// the numbered text files. One Machine holds every piece of PC state.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/dos/dos.h"
#include "platform/text_files.h"

namespace platform {

class Machine;

// 25 x 80 cells of 16 bits: character in the low byte, attribute in the high.
// Cells are addressed by offset 0-1999 ((row - 1) * 80 + column - 1); writes
// outside the screen are dropped and reads there give 0.
class VideoMemory {
 public:
  [[nodiscard]] uint16_t Read(int offset) const;
  void Write(int offset, uint16_t cell);
  // Block moves for the console's scroll: count cells from source to
  // destination (overlap allowed), and count cells set to one value. Both
  // clip to the screen and count as one write when any cell changes.
  void MoveCells(int destination, int source, int count);
  void FillCells(int offset, int count, uint16_t cell);
  // The bytes as cells of one attribute from offset on, as a Write of each
  // would make them (clipped to the screen, one write per changed cell).
  void WriteText(int offset, std::string_view bytes, uint8_t attribute);
  [[nodiscard]] const std::array<uint16_t, kCells>& cells() const { return cells_; }
  // Goes up with every write that changes a cell.
  [[nodiscard]] uint64_t generation() const { return generation_; }

 private:
  std::array<uint16_t, kCells> cells_{};
  uint64_t generation_ = 0;
};

// Ordinary printing at the cursor, as the BASIC-style console does it.
class Console {
 public:
  explicit Console(Machine& machine) : machine_(machine) {}

  void Locate(int row, int column);  // clamped to the screen
  [[nodiscard]] int CursorRow() const { return row_; }
  [[nodiscard]] int CursorColumn() const { return column_; }
  void ShowCursor(bool visible);
  [[nodiscard]] bool CursorVisible() const { return visible_; }
  void SetCursorShape(int start, int stop);  // scan lines, as the BIOS takes
  [[nodiscard]] int CursorStart() const { return start_; }
  [[nodiscard]] int CursorStop() const { return stop_; }

  // COLOR foreground, background: foreground 0-31 (16 and up blink),
  // background 0-7.
  void SetColour(int foreground, int background);
  [[nodiscard]] uint8_t PrintAttribute() const { return attribute_; }

  // Clears the whole screen in the print colour; the cursor goes to 1, 1.
  void ClearScreen();

  // Teletype output in the print colour. Every byte is shown as its glyph;
  // past column 80 printing goes on in column 1 of the next row; leaving
  // row 24 scrolls rows 1-24 up. Row 25 never scrolls (printing there stops
  // at column 80).
  void Print(std::string_view text);
  // Ends the line: column 1 of the next row, scrolling as above.
  void NewLine();
  void PrintLine(std::string_view text) { Print(text); NewLine(); }

  [[nodiscard]] uint8_t ScreenCharacter(int row, int column) const;
  [[nodiscard]] uint8_t ScreenColour(int row, int column) const;

  // The errno of the first printed text that did not reach its reader (a
  // batch run's standard output closed or full), 0 while all of it did;
  // with flush, what the back end holds back is sent first.
  [[nodiscard]] int OutputError(bool flush = false);

 private:
  void Scroll();
  Machine& machine_;
  int row_ = 1, column_ = 1;
  bool visible_ = true;
  int start_ = 6, stop_ = 7;
  uint8_t attribute_ = 0x07;
  // Print just moved past column 80 to a new row: the NewLine that ends
  // such a full line adds no empty one.
  bool wrapped_ = false;
  // Row 25 is printed up to column 80: further bytes are not shown.
  bool row_full_ = false;
};

// The BIOS keyboard: a type-ahead buffer of key texts and the flag byte.
// It holds 255 keys, so that a line pasted into a field reaches it whole;
// keys that arrive while it is full are lost, and one short tone says so
// when the program reads the last key before them. The keys of one paste
// are known as such, so that a paste the program refuses goes whole.
class Keyboard {
 public:
  explicit Keyboard(Machine& machine) : machine_(machine) {}

  // INKEY$: the next key text, or "" when none waits. Never blocks for long:
  // an empty read that follows an empty read with nothing changed on the
  // screen in between waits for input for up to one tick, so a polling loop
  // sleeps while one check in the middle of work costs nothing.
  std::string ReadKey();
  [[nodiscard]] bool KeyWaiting();
  // Empties the buffer and drops what the terminal has sent.
  void Clear();
  // When the key read last came in a paste: drops the keys of that paste
  // still waiting and still to come (keys typed after it stay). A paste is
  // what the back end marks as one, or, from a terminal that marks none,
  // more keys at once than a PC holds typed ahead.
  void ClearPaste();
  // The BIOS flag byte at 0040:0017: Insert (80h) is toggled by the Insert
  // key, off at start; Caps, Num and Scroll Lock come from the back end.
  [[nodiscard]] uint8_t ShiftFlags();
  // No key waits and none will come again: the terminal's input has ended
  // (it hung up). Asked after a read that found nothing.
  [[nodiscard]] bool InputEnded();

 private:
  void Fetch(int timeout_ms);
  struct Waiting {
    std::string key;
    uint32_t paste = 0;       // the paste it came in; 0 when typed
    bool lost_after = false;  // keys after it were lost to a full buffer
  };
  Machine& machine_;
  std::deque<Waiting> buffer_;
  uint32_t pastes_ = 0;        // pastes numbered so far
  uint32_t paste_sent_ = 0;    // the paste whose keys the back end is sending
  uint32_t paste_read_ = 0;    // the paste of the key read last
  bool insert_ = false;
  bool last_read_empty_ = false;
  uint64_t screen_seen_ = ~0ULL;
};

// The tick counter: 1193182 / 65536 ticks a second from a monotonic clock.
class Clock {
 public:
  explicit Clock(Machine& machine) : machine_(machine) {}
  [[nodiscard]] uint32_t Ticks();
  // Shows the screen, then sleeps until the tick counter changes.
  void WaitNextTick();

 private:
  Machine& machine_;
};

// Channel 2 of the interval timer and the speaker gate.
class Speaker {
 public:
  explicit Speaker(Machine& machine) : machine_(machine) {}
  // Starts the tone of this divisor (of 1,190,000) for the given ticks.
  void Sound(uint16_t divisor, int ticks);

 private:
  Machine& machine_;
};

class Machine {
 public:
  explicit Machine(Backend& backend);
  // The same PC with its DOS over the given host (a test's, which fails on
  // cue); the host must outlive the machine.
  Machine(Backend& backend, Host& host);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  [[nodiscard]] Backend& backend() { return backend_; }

  // Sends a frame now (waits do this before they sleep).
  void Present();
  // Sends a frame when the last one is at least 16 ms old (during work).
  void PresentSometimes();
  // Goes up whenever video memory or the cursor changes.
  [[nodiscard]] uint64_t ScreenGeneration() const;

  VideoMemory video;
  Console console;
  Keyboard keyboard;
  Clock clock;
  Speaker speaker;
  Dos dos;
  TextFiles files;
  // The primitives' LastError: the one code of the file, directory and drive
  // library, kept here with the rest of the PC's state.
  int16_t last_error = 0;
  // The DOS result behind it (platform/dos/dos_errors.h), for messages;
  // kOk when the call failed before asking DOS.
  int last_dos_result = 0;

 private:
  friend class Console;
  Backend& backend_;
  uint64_t cursor_generation_ = 0;
  uint64_t last_present_micros_ = 0;
};

}  // namespace platform
