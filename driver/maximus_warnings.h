// The warnings given when the settings are accepted: values that Maximus
// will cut or misread in the control file, told with the reason and what
// Maximus does with them. They never stop the scan.
#pragma once

#include <string>
#include <vector>

#include "scan/run_state.h"

namespace tarvik {

// The warnings' lines, each at most as wide as a message box holds; none
// when Maximus reads the settings as meant.
[[nodiscard]] std::vector<std::string> MaximusWarnings(const Settings& s);

// When there are any: one box listing them all, dismissed by a key. False
// when that key was Escape: the operator goes back to the settings instead
// of starting the scan.
[[nodiscard]] bool ShowMaximusWarnings(Context& c);

}  // namespace tarvik
