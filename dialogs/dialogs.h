// The state of the dialog module: the saved-region stack, the field request
// with its field type and exit key, and the field-type table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace tarvik {

struct FieldRequest {
  int16_t Row = 0;
  int16_t Column = 0;
  int16_t Width = 0;
  int16_t Colour = 0;
  std::string Initial;  // 80 characters
  std::string Result;   // 80 characters: the text, then the end marker 255
};

struct FieldTypeEntry {
  int16_t Low = 0;
  int16_t High = 0;
  int16_t Upper = 0;
  std::string Extra;  // 30 characters
};

struct SavedRegion {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<uint16_t> cells;
};

inline constexpr int kRegionStackSize = 10;

struct Dialogs {
  explicit Dialogs(platform::Machine& m) : machine(m) {}
  platform::Machine& machine;
  FieldRequest field_request;
  int16_t field_type = 1;
  int16_t exit_key = 0;
  std::array<FieldTypeEntry, 6> field_types{};
  std::array<SavedRegion, kRegionStackSize> regions{};
  int16_t depth = 0;
};

}  // namespace tarvik
