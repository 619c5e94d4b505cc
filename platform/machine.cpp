// The PC's video memory, console, keyboard, clock and speaker, and the
// Machine that ties them to a back end.
#include "platform/machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pc_keys.h"

namespace platform {

namespace {

// The interval timer runs at 1,193,182 Hz and the BIOS counts a tick every
// 65,536 of its cycles: 18.2065 ticks a second.
constexpr uint64_t kTimerHz = 1193182;
constexpr uint64_t kMicrosPerTickScaled = 65536ULL * 1000000ULL;  // micros * timer Hz per tick

// Full tick count since the back end's clock began. Split so that no product
// overflows 64 bits however long the host has been up.
uint64_t TickCount(uint64_t micros) {
  const uint64_t whole = micros / kMicrosPerTickScaled;
  const uint64_t rest = micros % kMicrosPerTickScaled;
  return whole * kTimerHz + rest * kTimerHz / kMicrosPerTickScaled;
}

// The first microsecond at which the tick count reaches tick.
uint64_t TickStartMicros(uint64_t tick) {
  const uint64_t whole = tick / kTimerHz;
  const uint64_t rest = tick % kTimerHz;
  return whole * kMicrosPerTickScaled + (rest * kMicrosPerTickScaled + kTimerHz - 1) / kTimerHz;
}

constexpr uint64_t kPresentIntervalMicros = 16000;
constexpr int kPollTimeoutMs = 55;  // one tick
// The PC's type-ahead buffer holds 15 keys, which would cut a path pasted
// into a field; ours holds a line's worth. What comes while it is full is
// lost, and a short high tone says so: one for a whole burst and not one per
// key, and only when the program reaches the place where keys are missing,
// so that a paste a full field refuses (and drops) sounds the field's own
// tone alone.
constexpr size_t kTypeAheadKeys = 255;
// More keys in one burst than a PC holds typed ahead: nobody typed them.
constexpr size_t kPcTypeAheadKeys = 15;
constexpr uint16_t kFullBufferDivisor = 1190000 / 1760;
constexpr int kFullBufferTicks = 1;

}  // namespace

// --- VideoMemory -------------------------------------------------------------

uint16_t VideoMemory::Read(int offset) const {
  if (offset < 0 || offset >= kCells) return 0;
  return cells_[offset];
}

void VideoMemory::Write(int offset, uint16_t cell) {
  if (offset < 0 || offset >= kCells) return;
  // Only a real change counts, so redrawing what is already there (the
  // status indicators while waiting for a key) lets the keyboard sleep.
  if (cells_[offset] == cell) return;
  cells_[offset] = cell;
  ++generation_;
}

void VideoMemory::MoveCells(int destination, int source, int count) {
  if (destination < 0 || source < 0 || count <= 0) return;
  count = std::min({count, kCells - destination, kCells - source});
  if (count <= 0) return;
  uint16_t* to = cells_.data() + destination;
  const uint16_t* from = cells_.data() + source;
  if (std::equal(from, from + count, to)) return;
  std::memmove(to, from, static_cast<size_t>(count) * sizeof(uint16_t));
  ++generation_;
}

void VideoMemory::FillCells(int offset, int count, uint16_t cell) {
  if (offset < 0 || count <= 0) return;
  count = std::min(count, kCells - offset);
  if (count <= 0) return;
  uint16_t* const first = cells_.data() + offset;
  // Whether any cell differs, found without a branch per cell, so that the
  // compiler can look at many cells at once (a row of blanks is the usual
  // case, and is looked at whole).
  unsigned differ = 0;
  for (int i = 0; i < count; ++i) differ |= static_cast<unsigned>(first[i] ^ cell);
  if (differ == 0) return;
  std::fill(first, first + count, cell);
  ++generation_;
}

void VideoMemory::WriteText(int offset, std::string_view bytes, uint8_t attribute) {
  if (offset < 0 || offset >= kCells) return;
  const size_t count = std::min(bytes.size(), static_cast<size_t>(kCells - offset));
  uint16_t* const cells = cells_.data() + offset;
  const unsigned high = static_cast<unsigned>(attribute) << 8;
  uint64_t changed = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t cell = static_cast<uint16_t>(high | static_cast<uint8_t>(bytes[i]));
    changed += cells[i] != cell;
    cells[i] = cell;
  }
  generation_ += changed;
}

// --- Console -----------------------------------------------------------------

void Console::Locate(int row, int column) {
  row = std::clamp(row, 1, kRows);
  column = std::clamp(column, 1, kColumns);
  wrapped_ = false;
  row_full_ = false;
  if (row == row_ && column == column_) return;
  row_ = row;
  column_ = column;
  ++machine_.cursor_generation_;
}

void Console::ShowCursor(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  ++machine_.cursor_generation_;
}

void Console::SetCursorShape(int start, int stop) {
  if (start == start_ && stop == stop_) return;
  start_ = start;
  stop_ = stop;
  ++machine_.cursor_generation_;
}

void Console::SetColour(int foreground, int background) {
  attribute_ = static_cast<uint8_t>((foreground & 15) | ((foreground & 16) * 8) |
                                    ((background & 7) * 16));
}

void Console::ClearScreen() {
  const uint16_t blank = static_cast<uint16_t>(attribute_ << 8 | ' ');
  for (int offset = 0; offset < kCells; ++offset) machine_.video.Write(offset, blank);
  Locate(1, 1);
}

void Console::Scroll() {
  // Rows 1-24 move up; row 25 holds the program's bottom line and stays.
  // One block move, not a write per cell: a scan scrolls its log thousands
  // of times.
  machine_.video.MoveCells(0, kColumns, (kRows - 2) * kColumns);
  const uint16_t blank = static_cast<uint16_t>(attribute_ << 8 | ' ');
  machine_.video.FillCells((kRows - 2) * kColumns, kColumns, blank);
}

void Console::Print(std::string_view text) {
  machine_.backend_.TeletypeText(text);
  const int old_row = row_, old_column = column_;
  // A row's worth at a time: the bytes up to column 80 go in one write,
  // then the cursor moves as it would byte by byte.
  while (!text.empty() && !row_full_) {
    const size_t room = static_cast<size_t>(kColumns - column_ + 1);
    const size_t count = std::min(room, text.size());
    machine_.video.WriteText((row_ - 1) * kColumns + column_ - 1, text.substr(0, count),
                             attribute_);
    text.remove_prefix(count);
    wrapped_ = false;
    if (count < room) {
      column_ += static_cast<int>(count);
    } else if (row_ == kRows) {
      column_ = kColumns;
      row_full_ = true;  // the cursor stays at column 80; the rest is not shown
    } else {
      // Past column 80: column 1 of the next row.
      column_ = 1;
      if (row_ == kRows - 1) {
        Scroll();
      } else {
        ++row_;
      }
      wrapped_ = true;
    }
  }
  if (row_ != old_row || column_ != old_column) ++machine_.cursor_generation_;
  machine_.PresentSometimes();
}

void Console::NewLine() {
  machine_.backend_.TeletypeLineEnd();
  // A line that filled its 80 columns has already moved on to the next row;
  // ending it must not add an empty line.
  if (wrapped_) {
    wrapped_ = false;
    return;
  }
  const int old_row = row_, old_column = column_;
  row_full_ = false;
  column_ = 1;
  if (row_ == kRows - 1) {
    Scroll();
  } else if (row_ < kRows - 1) {
    ++row_;
  }
  if (row_ != old_row || column_ != old_column) ++machine_.cursor_generation_;
}

uint8_t Console::ScreenCharacter(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return 0;
  return static_cast<uint8_t>(machine_.video.Read((row - 1) * kColumns + column - 1) & 0xFF);
}

uint8_t Console::ScreenColour(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return 0;
  return static_cast<uint8_t>(machine_.video.Read((row - 1) * kColumns + column - 1) >> 8);
}

int Console::OutputError(bool flush) { return machine_.backend_.OutputError(flush); }

// --- Keyboard ----------------------------------------------------------------

void Keyboard::Fetch(int timeout_ms) {
  std::vector<std::string> keys;
  machine_.backend().ReadKeys(keys, timeout_ms);
  const size_t first = buffer_.size();
  size_t unmarked = 0;  // keys of this burst outside any paste marks
  bool lost = false;
  for (auto& key : keys) {
    if (key == keys::kPasteStart) {
      paste_sent_ = ++pastes_;
      continue;
    }
    if (key == keys::kPasteEnd) {
      paste_sent_ = 0;
      continue;
    }
    // The BIOS toggles the insert state when the key is pressed, not when
    // the program reads it, and whether or not the key finds room.
    if (key == keys::kIns) insert_ = !insert_;
    if (paste_sent_ == 0) ++unmarked;
    if (buffer_.size() < kTypeAheadKeys) {
      buffer_.push_back(Waiting{std::move(key), paste_sent_});
    } else {
      lost = true;
    }
  }
  if (unmarked > kPcTypeAheadKeys) {
    // A paste from a terminal that does not mark one.
    const uint32_t paste = ++pastes_;
    for (size_t i = first; i < buffer_.size(); ++i) {
      if (buffer_[i].paste == 0) buffer_[i].paste = paste;
    }
  }
  // Keys are lost only to a full buffer: there is a last key before them.
  if (lost) buffer_.back().lost_after = true;
}

bool Keyboard::KeyWaiting() {
  if (buffer_.empty()) Fetch(0);
  if (buffer_.empty() && last_read_empty_ && screen_seen_ == machine_.ScreenGeneration()) {
    // Polled again with nothing new to show: the program is only waiting,
    // so show the screen and sleep until a key comes or a tick passes.
    machine_.Present();
    Fetch(kPollTimeoutMs);
  } else {
    machine_.PresentSometimes();
  }
  if (buffer_.empty()) {
    last_read_empty_ = true;
    screen_seen_ = machine_.ScreenGeneration();
    return false;
  }
  last_read_empty_ = false;
  return true;
}

std::string Keyboard::ReadKey() {
  if (!KeyWaiting()) return "";
  Waiting waiting = std::move(buffer_.front());
  buffer_.pop_front();
  paste_read_ = waiting.paste;
  if (waiting.lost_after) machine_.speaker.Sound(kFullBufferDivisor, kFullBufferTicks);
  return std::move(waiting.key);
}

bool Keyboard::InputEnded() { return buffer_.empty() && machine_.backend().InputEnded(); }

void Keyboard::Clear() {
  buffer_.clear();
  // No key of a paste being sent comes after this: the back end drops it.
  paste_sent_ = 0;
  machine_.backend().DropInput();
}

void Keyboard::ClearPaste() {
  if (paste_read_ == 0) return;
  const uint32_t paste = paste_read_;
  std::erase_if(buffer_, [paste](const Waiting& waiting) { return waiting.paste == paste; });
  if (paste_sent_ == paste) {
    paste_sent_ = 0;
    machine_.backend().DropPaste();
  }
}

uint8_t Keyboard::ShiftFlags() {
  return static_cast<uint8_t>((insert_ ? 0x80 : 0) | (machine_.backend().LockFlags() & 0x70));
}

// --- Clock -------------------------------------------------------------------

uint32_t Clock::Ticks() {
  return static_cast<uint32_t>(TickCount(machine_.backend().NowMicros()));
}

void Clock::WaitNextTick() {
  machine_.Present();
  Backend& backend = machine_.backend();
  const uint64_t start = TickCount(backend.NowMicros());
  for (;;) {
    const uint64_t now = backend.NowMicros();
    if (TickCount(now) != start) return;
    const uint64_t due = TickStartMicros(start + 1);
    backend.SleepMicros(due > now ? due - now : 1);
  }
}

// --- Speaker -----------------------------------------------------------------

void Speaker::Sound(uint16_t divisor, int ticks) {
  // The timer takes a divisor of 0 as 65,536.
  const int effective = divisor == 0 ? 65536 : divisor;
  const int hz = 1190000 / effective;
  const int ms = ticks > 0 ? static_cast<int>(std::lround(ticks * 1000.0 / 18.2065)) : 0;
  machine_.backend().Tone(hz, ms);
}

// --- Machine -----------------------------------------------------------------

Machine::Machine(Backend& backend) : Machine(backend, Host::Real()) {}

Machine::Machine(Backend& backend, Host& host)
    : console(*this),
      keyboard(*this),
      clock(*this),
      speaker(*this),
      dos(host),
      files(dos),
      backend_(backend) {}

void Machine::Present() {
  Frame frame;
  frame.cells = video.cells();
  frame.cursor_row = console.CursorRow();
  frame.cursor_column = console.CursorColumn();
  frame.cursor_visible = console.CursorVisible();
  frame.cursor_start = console.CursorStart();
  frame.cursor_stop = console.CursorStop();
  backend_.Present(frame);
  last_present_micros_ = backend_.NowMicros();
}

void Machine::PresentSometimes() {
  const uint64_t now = backend_.NowMicros();
  if (now - last_present_micros_ >= kPresentIntervalMicros) Present();
}

uint64_t Machine::ScreenGeneration() const {
  return video.generation() + cursor_generation_;
}

}  // namespace platform
