// Emptying the type-ahead buffer, waiting ticks and the speaker's tone on
// the scripted PC's virtual clock.
#include "primitives/keyboard_timer.h"

#include <gtest/gtest.h>

#include "platform/scripted/scripted_backend.h"

namespace tarvik {
namespace {

constexpr uint64_t kTickMicros = 54925;  // 65536 / 1193182 s, rounded down

class KeyboardTimerTest : public ::testing::Test {
 protected:
  KeyboardTimerTest() : machine(backend) {}
  platform::ScriptedBackend backend;
  platform::Machine machine;
};

TEST_F(KeyboardTimerTest, ClearKeyBufferDiscardsTypedAheadKeys) {
  backend.TypeAhead({"a", "b", platform::keys::kF10});
  ASSERT_TRUE(machine.keyboard.KeyWaiting());
  ClearKeyBuffer(machine);
  EXPECT_FALSE(machine.keyboard.KeyWaiting());
  EXPECT_EQ(machine.keyboard.ReadKey(), "");
  EXPECT_EQ(backend.DropInputCalls(), 1);
}

TEST_F(KeyboardTimerTest, WaitTicksLastsBetweenCountMinusOneAndCountTicks) {
  struct Case { int16_t count; uint64_t start_micros; };
  for (const Case c : {Case{1, 0}, Case{18, 0}, Case{18, 30000}, Case{3, 54000}}) {
    backend.SleepMicros(c.start_micros);
    const uint64_t start = backend.VirtualMicros();
    const uint32_t ticks = machine.clock.Ticks();
    WaitTicks(machine, c.count);
    const uint64_t waited = backend.VirtualMicros() - start;
    EXPECT_EQ(machine.clock.Ticks(), ticks + static_cast<uint32_t>(c.count)) << c.count;
    EXPECT_GT(waited, (c.count - 1) * kTickMicros);
    EXPECT_LE(waited, c.count * (kTickMicros + 1));
  }
}

TEST_F(KeyboardTimerTest, WaitTicksOfZeroOrLessReturnsAtOnce) {
  for (int16_t count : {int16_t{0}, int16_t{-5}, int16_t{-32768}}) {
    WaitTicks(machine, count);
    EXPECT_EQ(backend.VirtualMicros(), 0u) << count;
  }
}

TEST_F(KeyboardTimerTest, ToneDivisorsAndSilence) {
  // What the speaker plays is 1,190,000 / divisor: the divisor 1,190,000 /
  // hz cut to a whole number (3000 Hz: 396, played as 3005 Hz; rounded it
  // would be 397 and 2997 Hz), and -1 taken as 65,535 Hz (divisor 18).
  struct Case { int16_t hz; int played; };
  size_t sounded = 0;
  for (const Case c : {Case{250, 250}, Case{37, 37}, Case{1000, 1000}, Case{3000, 3005},
                       Case{-1, 66111}}) {
    ++sounded;
    Tone(machine, c.hz, 1);
    ASSERT_EQ(backend.Tones().size(), sounded) << c.hz;
    EXPECT_EQ(backend.Tones().back(), std::make_pair(c.played, 55)) << c.hz;
  }
  const uint64_t before = backend.VirtualMicros();
  const size_t tones = backend.Tones().size();
  for (int16_t silent : {int16_t{36}, int16_t{0}, int16_t{1}}) Tone(machine, silent, 18);
  EXPECT_EQ(backend.Tones().size(), tones);
  EXPECT_EQ(backend.VirtualMicros(), before);  // no wait either
}

TEST_F(KeyboardTimerTest, TheWarningToneLastsAtMostOneTick) {
  Tone(machine, 250, 1);
  ASSERT_EQ(backend.Tones().size(), 1u);
  EXPECT_EQ(backend.Tones()[0].first, 250);
  EXPECT_LE(backend.Tones()[0].second, 55);
  EXPECT_LE(backend.VirtualMicros(), kTickMicros + 1);
  EXPECT_GT(backend.VirtualMicros(), 0u);
}

}  // namespace
}  // namespace tarvik
