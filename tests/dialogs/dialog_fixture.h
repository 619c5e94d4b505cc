// A PC on the scripted back end with the dialog state, and a screen full of
// varied characters and colours so that anything a dialog fails to give
// back shows up.
#pragma once

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "dialogs/dialogs.h"
#include "platform/machine.h"
#include "platform/scripted/scripted_backend.h"

namespace tarvik {

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() : machine(backend), dialogs(machine), screen(machine) {}

  // Every cell a different character and attribute, blink bit included.
  void FillPattern() {
    for (int offset = 0; offset < platform::kCells; ++offset) {
      const uint16_t character = static_cast<uint16_t>((offset * 7 + 33) % 256);
      const uint16_t attribute = static_cast<uint16_t>((offset * 13 + 5) % 256);
      machine.video.Write(offset, static_cast<uint16_t>(character | (attribute << 8)));
    }
  }

  std::array<uint16_t, platform::kCells> Cells() const { return machine.video.cells(); }

  static uint16_t CellAt(const std::array<uint16_t, platform::kCells>& cells, int row,
                         int column) {
    return cells[(row - 1) * 80 + column - 1];
  }

  // Reports the first cell that differs, with its place.
  static ::testing::AssertionResult SameCells(const std::array<uint16_t, platform::kCells>& a,
                                              const std::array<uint16_t, platform::kCells>& b) {
    for (int offset = 0; offset < platform::kCells; ++offset) {
      if (a[offset] != b[offset]) {
        return ::testing::AssertionFailure()
               << "cell at row " << offset / 80 + 1 << ", column " << offset % 80 + 1
               << " is " << std::hex << b[offset] << ", was " << a[offset];
      }
    }
    return ::testing::AssertionSuccess();
  }

  platform::ScriptedBackend backend;
  platform::Machine machine;
  Dialogs dialogs;
  platform::ScreenReader screen;
};

}  // namespace tarvik
