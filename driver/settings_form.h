// The settings form: the seventeen settings on one page inside a brown box,
// edited field by field with the field editor, each field applied and tested
// as the cursor leaves it.
#pragma once

#include "scan/run_state.h"

namespace tarvik {

// Opens the form's background box (left open) and writes labels and values.
void DrawSettingsForm(Context& c);

// Edits the form from its first field until F10 on a field that passed
// (AbortFlag unchanged) or a confirmed exit question (AbortFlag -1).
void EditSettings(Context& c);

// Removes the form's background box, giving back what it covered.
void CloseSettingsForm(Context& c);

}  // namespace tarvik
