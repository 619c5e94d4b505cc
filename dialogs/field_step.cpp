// The settings form's step from one field to the next by the key that ended
// the edit, and the light-grey shaded backdrop between dialogs.
#include "dialogs/field_step.h"

#include "platform/pc_keys.h"
#include "primitives/screen.h"

namespace tarvik {

// The form adds one to the index after this step, so going back is two
// steps down, and the wrap at either end lands one short of its target.
void NextFieldStep(Dialogs& d, int16_t& index, int16_t first, int16_t last, int16_t& done) {
  if (d.exit_key == platform::scan::kShiftTab || d.exit_key == platform::scan::kUp) {
    index = static_cast<int16_t>(index - 2);
  } else if (d.exit_key == platform::scan::kF10) {
    done = platform::scan::kF10;
    return;
  }
  if (index == last) {
    index = static_cast<int16_t>(first - 1);
  } else if (index == first - 2) {
    index = static_cast<int16_t>(last - 1);
  }
}

void PaintBackdrop(platform::Machine& m, int16_t background) {
  if (background < 1 || background > 15) background = 1;
  FillRect(m, 1, 1, 25, 80, PackColour(7, background), 176);
}

}  // namespace tarvik
