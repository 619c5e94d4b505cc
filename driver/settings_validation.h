// The tests of the settings: one setting by its name as the form leaves a
// field, all seventeen in their fixed order before a scan, the messages they
// show, and the opening of the control file for the scan.
#pragma once

#include <cstdint>
#include <string>

#include "scan/run_state.h"

namespace tarvik {

// Runs the test of that name on value (a field of Settings for the text
// settings, else the field's text), shows its message, and sets ok to -1 when
// the setting passed, 0 when it failed. An unknown name passes.
void ValidateSetting(Context& c, const std::string& name, std::string& value, int16_t& ok);

// All seventeen tests in their fixed order; -1 when every one passed.
int16_t ValidateAll(Context& c);

// Waits for a key and removes the message box of MessageBuffer.
void AwaitKeyAndClose(Context& c);

// The access levels that the ACCESS test searches.
inline constexpr const char* kAccessLevels =
    "SYSOP*ASSTSYSOP*CLERK*EXTRA*FAVORED*PRIVIL*WORTHY*NORMAL*LIMITED*DEMOTED*TRANSIENT";

// The name of the file with which a directory is shown to take new files.
inline constexpr const char* kProbeFileName = "TEST.$$$";

}  // namespace tarvik
