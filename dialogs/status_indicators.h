// The keyboard status indicators of row 25 and the key wait that keeps them
// current.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace tarvik {

void ReadShiftFlags(platform::Machine& m, int16_t& insert, int16_t& caps, int16_t& num,
                    int16_t& scroll);
void ShowStatusIndicators(platform::Machine& m, int16_t row);
// Waits for a key, the indicators kept current; Escape once the terminal's
// input has ended.
void WaitKey(platform::Machine& m, std::string& key);

}  // namespace tarvik
