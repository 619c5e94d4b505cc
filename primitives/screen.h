// Text-screen primitives: coloured text, boxes, fills and saved rectangles
// written straight into video memory. None of them moves the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace tarvik {

using platform::Machine;

void PrintAt(Machine& m, const std::string& text, int16_t row, int16_t column, int16_t colour);
void ReadScreenText(Machine& m, int16_t row, int16_t column, std::string& buffer);
[[nodiscard]] int16_t PackColour(int16_t foreground, int16_t background);
void SplitColour(int16_t attribute, int16_t& foreground, int16_t& background);
void DrawBox(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
             int16_t style, int16_t colour);
void ClearRect(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
               int16_t colour);
void FillRect(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
              int16_t colour, int16_t character);
void PaintRect(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
               int16_t colour);
// The cell array is sized with RectCells by the caller (SaveRect resizes it
// when it is too small).
void SaveRect(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
              std::vector<uint16_t>& cells);
void RestoreRect(Machine& m, int16_t top, int16_t left, int16_t bottom, int16_t right,
                 const std::vector<uint16_t>& cells);
[[nodiscard]] int16_t RectCells(int16_t top, int16_t left, int16_t bottom, int16_t right);

}  // namespace tarvik
