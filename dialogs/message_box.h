// Message boxes and yes/no questions in centred, shadowed boxes; the stack of
// saved screen regions that gives back what they covered; the pause.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/dialogs.h"

namespace tarvik {

void ShowMessage(Dialogs& d, const std::string& text, int16_t scheme, int16_t mode);
int16_t AskYesNo(Dialogs& d, const std::string& text, int16_t scheme);
void PauseSeconds(Dialogs& d, int16_t seconds);
void PushRegion(Dialogs& d, int16_t top, int16_t left, int16_t bottom, int16_t right);
void PopRegion(Dialogs& d);
void PushRows(Dialogs& d, int16_t first_row, int16_t last_row);
void PopRows(Dialogs& d);

}  // namespace tarvik
