// Notices about the areas of one scan: a progress line when the area is made,
// and one box that lists them all when the CD-ROM is done.
#pragma once

#include <cstdint>
#include <string>

#include "scan/run_state.h"

namespace tarvik {

// Says on the scan screen what is wrong with area `area` and keeps the
// notice for the end of the CD-ROM. Never waits for a key.
void NoteArea(Context& c, int16_t area, const std::string& reason);
// The same for a listing that got no area at all: the line reads "Area
// skipped: " and the reason, which names the folder.
void NoteSkippedArea(Context& c, int16_t area, const std::string& reason);

// The same for what was added to an area (ADDFILES): no fault, but the
// operator is told of it with the rest.
void NoteAddedArea(Context& c, int16_t area, const std::string& reason);

// When the scan noted any area: one box listing every noted area with its
// number and reason, dismissed by a key. Clears the notices.
void ShowAreaNotices(Context& c);

}  // namespace tarvik
