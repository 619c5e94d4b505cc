// Keyboard, timer and sound primitives on the PC's BIOS keyboard, tick
// clock and speaker.
#include "primitives/keyboard_timer.h"

namespace tarvik {

void ClearKeyBuffer(platform::Machine& m) {
  // The keys typed ahead are discarded, not read; what the terminal has sent
  // and not yet turned into keys goes with them.
  m.keyboard.Clear();
}

void ClearPaste(platform::Machine& m) { m.keyboard.ClearPaste(); }

void WaitForKey(platform::Machine& m) { static_cast<void>(WaitForKeyText(m)); }

std::string WaitForKeyText(platform::Machine& m) {
  std::string key;
  if (!m.backend().HasKeyboard()) return key;
  // An empty read after an empty read sleeps for a tick: no busy loop.
  while ((key = m.keyboard.ReadKey()).empty()) {
    // A terminal that hung up sends no key: nobody is there to wait for.
    if (m.keyboard.InputEnded()) return key;
  }
  return key;
}

void WaitTicks(platform::Machine& m, int16_t count) {
  // Each round ends when the counter's low byte moves on, so the first round
  // is a part of a tick and the whole wait lasts count - 1 to count ticks.
  for (int16_t round = 0; round < count; ++round) {
    const uint8_t seen = static_cast<uint8_t>(m.clock.Ticks() & 0xFF);
    while (static_cast<uint8_t>(m.clock.Ticks() & 0xFF) == seen) m.clock.WaitNextTick();
  }
}

void Tone(platform::Machine& m, int16_t frequency, int16_t ticks) {
  const auto hz = static_cast<uint16_t>(frequency);
  // Below 37 Hz the divisor would not fit in 16 bits: no sound, no wait.
  if (hz < 37) return;
  const auto divisor = static_cast<uint16_t>(1190000 / hz);
  m.speaker.Sound(divisor, ticks);
  WaitTicks(m, ticks);
}

}  // namespace tarvik
