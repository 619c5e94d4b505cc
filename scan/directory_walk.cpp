// Placeholder until the walk lands: a scan that finds nothing.
#include "scan/directory_walk.h"

namespace tarvik {

void WalkDirectory(Context&, int16_t&, int16_t&) {}

}  // namespace tarvik
