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
  const Case cases[] = {
      {101, 13, 102, 0},  {105, 13, 106, 0},  {117, 13, 101, 0},  // Enter, wrapping at the end
      {117, 80, 101, 0},  {117, 31, 101, 0},  {117, 33, 101, 0},  {117, 38, 101, 0},
      {105, 15, 104, 0},  {102, 72, 101, 0},  {101, 15, 117, 0},  // Shift-Tab wraps to the last
      {101, 72, 117, 0},  {117, 72, 116, 0},
      {101, 68, 101, 68}, {110, 68, 110, 68}, {117, 68, 117, 68},  // F10: done, index kept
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
