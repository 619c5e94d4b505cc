// The area numbers already in use, so that a scan that adds to a control
// file never gives a number twice: the FileArea blocks of that file, and the
// output listings in the storage folder that no block of it accounts for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "scan/run_state.h"

namespace tarvik {

// The numbers of the FileArea blocks of the control file `name`, sorted,
// each once; none when it cannot be read.
[[nodiscard]] std::vector<int16_t> ReadAreaNumbers(platform::Machine& m, const std::string& name);

// Called by the control-file test once it has chosen: what the scan adds
// to (adding) is read for its numbers, a file started anew has none.
void NoteControlFileAreas(Context& c, const std::string& name, bool adding);

// Whether the scan about to start would take a number in use: STARTAREA not
// above the highest area of the control file added to, or a FILES<n>.BBS in
// STORAGE from STARTAREA on that the file has no area for.
struct AreaCollision {
  bool collides = false;
  int16_t next = 0;                // when they collide: the first number above all in use
  std::vector<std::string> lines;  // what is in the way, names as messages show them
};
[[nodiscard]] AreaCollision FindAreaCollision(Context& c);

// The screen's question, asked once when the numbers collide: Y starts the
// CD at the first free number, N answers false (back to the form).
[[nodiscard]] bool AskForFreeNumbers(Context& c);

// STARTAREA becomes one above the highest area of the control file, when it
// is there and has any (`--start-area next`).
void StartAfterLastArea(Context& c);

}  // namespace tarvik
