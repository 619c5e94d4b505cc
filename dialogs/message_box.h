// Message boxes and yes/no questions in centred, shadowed boxes; the stack of
// saved screen regions that gives back what they covered; the pause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dialogs/dialogs.h"

namespace tarvik {

// The colour schemes the program gives its boxes. A scheme is the box's
// background colour and picks its text and frame colours; any other number
// is taken by its low three bits.
inline constexpr int16_t kSchemeWarning = 4;  // red: warnings, errors, most questions
inline constexpr int16_t kSchemeInfo = 6;     // brown: banner, form, hints, descriptions

// The display modes of ShowMessage besides a number of seconds from 0 to 98,
// after which the box is removed again.
inline constexpr int16_t kModeKeep = 99;     // the box stays on the screen (so does any mode above)
inline constexpr int16_t kModeRemove = -27;  // removes the most recent box; text and scheme unused

// The longest line a box shows; a longer one is cut to it.
inline constexpr size_t kBoxLineLength = 72;

// A line for a box, cut with "..." where it is longer than a box shows, so
// that the operator sees the text goes on.
[[nodiscard]] std::string FitBoxLine(std::string line);

void ShowMessage(Dialogs& d, const std::string& text, int16_t scheme, int16_t mode);
// Shows a box until the next key, then takes it away. Keys typed ahead (one
// pressed to pause a scan) are dropped first, so the box is never taken
// away unread.
void ShowUntilKey(Dialogs& d, const std::string& text, int16_t scheme);
// -1 for Y, 0 for N (27 for Escape where the text allows it); Y once the
// terminal's input has ended.
[[nodiscard]] int16_t AskYesNo(Dialogs& d, const std::string& text, int16_t scheme);
void PauseSeconds(Dialogs& d, int16_t seconds);
void PushRegion(Dialogs& d, int16_t top, int16_t left, int16_t bottom, int16_t right);
void PopRegion(Dialogs& d);
void PushRows(Dialogs& d, int16_t first_row, int16_t last_row);
void PopRows(Dialogs& d);

}  // namespace tarvik
