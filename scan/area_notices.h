// Notices about the areas of one scan: a progress line when the area is made,
// and one box that lists them all when the CD-ROM is done; the same for the
// folders that gave no area.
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

// Keeps a folder that gave no area for the end of the CD-ROM; the walk has
// said so in its progress lines.
void NoteSkippedFolder(Context& c, const std::string& folder, const std::string& reason);

// When the scan skipped any folder: one box listing them, dismissed by a
// key. The list stays, for the caller's summary.
void ShowSkippedFolders(Context& c);

}  // namespace tarvik
