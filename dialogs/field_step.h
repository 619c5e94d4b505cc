// The settings form's field step and the shaded backdrop.
#pragma once

#include <cstdint>

#include "dialogs/dialogs.h"

namespace tarvik {

void NextFieldStep(Dialogs& d, int16_t& index, int16_t first, int16_t last, int16_t& done);
void PaintBackdrop(platform::Machine& m, int16_t background);

}  // namespace tarvik
