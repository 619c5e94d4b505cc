// The settings form's field step, run with the form's own increment, and the
// shaded backdrop.
#include "dialogs/field_step.h"

#include <gtest/gtest.h>

#include "tests/dialogs/dialog_fixture.h"

namespace tarvik {
namespace {

using FieldStepTest = DialogTest;

TEST_F(FieldStepTest, StepsForwardBackwardAndRound) {
  struct Case {
    int16_t index, exit_key, next, done;
  };
  // The keys as the editor leaves them in exit_key.
  constexpr int16_t kEnter = platform::keys::kEnterCode;
  using platform::scan::kAltF, platform::scan::kAltL, platform::scan::kAltS, platform::scan::kDown,
      platform::scan::kF10, platform::scan::kShiftTab, platform::scan::kUp;
  const Case cases[] = {
      // Enter, wrapping at the end, and the keys that go on as it does.
      {101, kEnter, 102, 0}, {105, kEnter, 106, 0}, {117, kEnter, 101, 0},
      {117, kDown, 101, 0}, {117, kAltS, 101, 0}, {117, kAltF, 101, 0}, {117, kAltL, 101, 0},
      // Shift-Tab and Up go back; from the first field to the last.
      {105, kShiftTab, 104, 0}, {102, kUp, 101, 0}, {101, kShiftTab, 117, 0},
      {101, kUp, 117, 0}, {117, kUp, 116, 0},
      // F10: done, the index kept.
      {101, kF10, 101, kF10}, {110, kF10, 110, kF10}, {117, kF10, 117, kF10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "index " << c.index << ", key " << c.exit_key);
    int16_t index = c.index;
    int16_t done = 0;
    dialogs.exit_key = c.exit_key;
    NextFieldStep(dialogs, index, 101, 117, done);
    EXPECT_EQ(done, c.done);
    if (done != 68) ++index;  // the form's own step; after F10 the form stops
    EXPECT_EQ(index, c.next);
  }
}

TEST_F(FieldStepTest, BackdropColours) {
  const std::pair<int16_t, uint8_t> cases[] = {
      {0, 0x17}, {16, 0x17}, {-4, 0x17}, {6, 0x67}, {1, 0x17}, {9, 0x17}, {15, 0x77}};
  for (const auto& [background, attribute] : cases) {
    SCOPED_TRACE(background);
    FillPattern();
    PaintBackdrop(machine, background);
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        ASSERT_EQ(screen.Char(row, col), 176) << row << "," << col;
        ASSERT_EQ(screen.Attr(row, col), attribute) << row << "," << col;
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
