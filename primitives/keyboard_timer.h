// Keyboard, timer and sound primitives: emptying the type-ahead buffer,
// waiting for a key, waiting clock ticks, and the speaker's tone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace tarvik {

void ClearKeyBuffer(platform::Machine& m);
// When the key read last was pasted: discards the rest of that paste, the
// keys waiting and those still to come; keys typed stay.
void ClearPaste(platform::Machine& m);
// Waits for a key and takes it. On a machine without a keyboard (a batch
// run), or once the terminal's input has ended, nobody could press one: it
// returns at once.
void WaitForKey(platform::Machine& m);
// The same, giving the key taken; "" on a machine without a keyboard.
[[nodiscard]] std::string WaitForKeyText(platform::Machine& m);
void WaitTicks(platform::Machine& m, int16_t count);
void Tone(platform::Machine& m, int16_t frequency, int16_t ticks);

}  // namespace tarvik
