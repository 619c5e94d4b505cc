// Keyboard, timer and sound primitives: emptying the type-ahead buffer,
// waiting clock ticks, and the speaker's tone.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace tarvik {

void ClearKeyBuffer(platform::Machine& m);
void WaitTicks(platform::Machine& m, int16_t count);
void Tone(platform::Machine& m, int16_t frequency, int16_t ticks);

}  // namespace tarvik
