// The keyboard status indicators on row 25 and the key wait that keeps them
// current, on the scripted PC.
#include "dialogs/status_indicators.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/scripted/scripted_backend.h"

namespace tarvik {
namespace {

using platform::keys::kIns;

class StatusIndicatorsTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared: the machine needs the backend and the screen
  // reader needs the machine, so that order must be kept.
  StatusIndicatorsTest() : machine(backend), screen(machine) {}
  std::string Indicators() const { return screen.Text(25, 60, 21); }

  platform::ScriptedBackend backend;
  platform::Machine machine;
  platform::ScreenReader screen;
};

TEST_F(StatusIndicatorsTest, AllOffShowsTheBarAndBlanksInYellowOnRed) {
  // Offsets count from 0, so 24 * 80 + 58 is row 25, column 59, just left of the indicators. The
  // 'A' in 0x17 must survive the drawing.
  machine.video.Write(24 * 80 + 58, 0x1741);  // column 59 is the editor's
  machine.console.Locate(3, 7);
  machine.console.ShowCursor(false);
  ShowStatusIndicators(machine, 25);
  EXPECT_EQ(Indicators(), "\xB3" + std::string(20, ' '));
  for (int column = 60; column <= 80; ++column) EXPECT_EQ(screen.Attr(25, column), 0x4E);
  EXPECT_EQ(machine.video.Read(24 * 80 + 58), 0x1741);
  EXPECT_EQ(machine.console.CursorStart(), 6);
  EXPECT_EQ(machine.console.CursorStop(), 7);
  // Position and visibility are the editor's business.
  EXPECT_EQ(machine.console.CursorRow(), 3);
  EXPECT_EQ(machine.console.CursorColumn(), 7);
  EXPECT_FALSE(machine.console.CursorVisible());
}

TEST_F(StatusIndicatorsTest, EachLockStateHasItsPlace) {
  struct Case { uint8_t flags; std::string shown; };
  // The bar is in column 60, CAPS in 66-69, NMLK in 71-74 and SCRL in 76-79. Each word keeps its
  // place whether or not the others show.
  for (const Case& c : {Case{0x40, "\xB3     CAPS           "}, Case{0x20, "\xB3          NMLK      "},
                        Case{0x10, "\xB3               SCRL "}, Case{0x70, "\xB3     CAPS NMLK SCRL "}}) {
    backend.SetLockFlags(c.flags);
    ShowStatusIndicators(machine, 25);
    // The braces turn the byte into a number; streamed as uint8_t it would print as a character.
    EXPECT_EQ(Indicators(), c.shown) << int{c.flags};
    int16_t insert, caps, num, scroll;
    ReadShiftFlags(machine, insert, caps, num, scroll);
    EXPECT_EQ(insert, 0);
    // Each value comes back as its own bit rather than as 1, so together they give the flags that
    // were set.
    EXPECT_EQ(caps | num | scroll, c.flags);
  }
}

TEST_F(StatusIndicatorsTest, InsertIsReadAsAKeyAndShowsInsAndTheTallCursor) {
  // Insert toggles: the first kIns turns it on and the second turns it off, with a plain key after
  // each.
  backend.Key(kIns).Key("a").Key(kIns).Key("b");
  std::string key;
  WaitKey(machine, key);
  EXPECT_EQ(key, kIns);
  // The indicators are already redrawn when WaitKey hands back the key, with no further call
  // needed.
  EXPECT_EQ(Indicators(), "\xB3 INS " + std::string(15, ' '));
  EXPECT_EQ(machine.console.CursorStart(), 1);
  EXPECT_EQ(machine.console.CursorStop(), 14);
  int16_t insert, caps, num, scroll;
  ReadShiftFlags(machine, insert, caps, num, scroll);
  EXPECT_EQ(insert, 128);

  WaitKey(machine, key);
  EXPECT_EQ(key, "a");
  WaitKey(machine, key);
  EXPECT_EQ(key, kIns);
  EXPECT_EQ(Indicators(), "\xB3" + std::string(20, ' '));
  EXPECT_EQ(machine.console.CursorStart(), 6);
  EXPECT_EQ(machine.console.CursorStop(), 7);
}

TEST_F(StatusIndicatorsTest, CapsLockWhileWaitingShowsAtOnceWithoutEndingTheWait) {
  std::string seen_while_waiting;
  // The lock changes 5 ticks into the wait and the row is read 2 ticks later, before any key
  // arrives, so only the waiting loop itself can have redrawn it.
  backend.After(5)
      .Then([&] { backend.SetLockFlags(0x40); })
      .After(2)
      .Then([&] { seen_while_waiting = Indicators(); })
      .Key("x");
  std::string key;
  WaitKey(machine, key);
  EXPECT_EQ(key, "x");
  EXPECT_EQ(seen_while_waiting, "\xB3     CAPS           ");
}

TEST_F(StatusIndicatorsTest, WaitingSleepsInsteadOfSpinning) {
  // Redrawing unchanged indicators changes nothing on the screen, which is
  // what lets the keyboard sleep between checks.
  ShowStatusIndicators(machine, 25);
  const uint64_t generation = machine.ScreenGeneration();
  ShowStatusIndicators(machine, 25);
  EXPECT_EQ(machine.ScreenGeneration(), generation);

  backend.After(18).Key("k");
  std::string key;
  WaitKey(machine, key);
  EXPECT_EQ(key, "k");
  // A tick lasts about 54925 microseconds, so the key cannot come before 988650.
  EXPECT_GE(backend.VirtualMicros(), 18u * 54925u);
  // About one frame per tick slept, not one per turn of a busy loop.
  EXPECT_LE(backend.Presents(), 25);
}

}  // namespace
}  // namespace tarvik
