// The directory walk: depth first over the scanned drive, one area for every
// accepted listing, progress lines, pause and Escape.
#pragma once

#include <cstdint>

#include "scan/run_state.h"

namespace tarvik {

// Walks the current directory of the current drive and everything below it.
void WalkDirectory(Context& c, int16_t& depth, int16_t& abort_flag);

}  // namespace tarvik
