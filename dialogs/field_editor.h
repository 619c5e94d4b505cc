// The field input editor: one field edited in place, with the field types,
// the editing keys, undo and restore, and the messages of row 25.
#pragma once

#include <string>

#include "dialogs/dialogs.h"

namespace tarvik {

[[nodiscard]] std::string EditField(Dialogs& d);
void SetupFieldTypes(Dialogs& d);

}  // namespace tarvik
