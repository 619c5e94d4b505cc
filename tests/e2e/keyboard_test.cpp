// The keyboard as an operator uses it, in a real terminal: Escape pressed
// several times while the program is not reading (a hint on the screen), a
// path pasted into a field, and a long paste into a field that refuses it.
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/scratch.h"
#include "tests/e2e/vterm_session.h"

namespace {

using e2e::RowOf;
using e2e::Scratch;

constexpr char kEnter[] = "\r";
constexpr char kExitQuestion[] = "Are you sure you wish to exit program (Y or N)?";

void StartAtForm(e2e::VtermSession& s, const Scratch& scratch) {
  std::string error;
  ASSERT_TRUE(s.Start(scratch.Options(), error)) << error;
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("SLOW STAGED NONEW", 2000)) << s.ScreenText();
}

// The upload hint stays five seconds and reads no key meanwhile: the three
// Escapes reach the program together when the field is edited again.
TEST(Keyboard, EscapePressedThreeTimesDuringTheUploadHintAsksToExit) {
  Scratch scratch;
  scratch.AddSettings("UPLOAD=\r\n");
  e2e::VtermSession s;
  ASSERT_NO_FATAL_FAILURE(StartAtForm(s, scratch));
  for (int field = 1; field <= 5; ++field) s.SendKeys(kEnter);
  ASSERT_TRUE(s.WaitForText("uploaded by the user will be placed when the user is", 3000))
      << s.ScreenText();
  for (int press = 0; press < 3; ++press) {
    s.SendKeys("\x1b");
    s.Pump(100);
  }
  ASSERT_GT(RowOf(s, "uploaded by the user"), 0) << "the hint went early";
  ASSERT_TRUE(s.WaitForText(kExitQuestion, 8000)) << s.ScreenText();
  // The answer comes as fast as a person gives it: a letter right behind
  // the last Escape would make Alt and the letter.
  s.Pump(300);
  s.SendKeys("y");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s)) << s.ScreenText();
  EXPECT_FALSE(s.AltScreen());
}

// A path longer than the PC's 15 keys of type-ahead, pasted into the
// storage field, reaches it whole (the terminal sends it one character at a
// time between its paste marks), and the scan writes its listings there.
TEST(Keyboard, APathPastedIntoAFieldReachesItWhole) {
  Scratch scratch;
  scratch.Write("BBS/FILES/CDROM/NEWAREAS/KEEP", "");
  e2e::VtermSession s;
  ASSERT_NO_FATAL_FAILURE(StartAtForm(s, scratch));
  const int row = RowOf(s, "Location to place FILES###.BBS:");
  ASSERT_GT(row, 0) << s.ScreenText();
  for (int field = 1; field <= 2; ++field) s.SendKeys(kEnter);
  ASSERT_TRUE(s.WaitUntil([&] { return s.CursorRow() == row; })) << s.ScreenText();
  const int bells = s.Bells();
  const std::string path = "C:\\BBS\\FILES\\CDROM\\NEWAREAS\\";
  s.Paste(path);
  ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(row).find(path) != std::string::npos; }))
      << s.RowText(row);
  EXPECT_EQ(s.Bells(), bells);
  s.SendKeys(kEnter);
  s.SendKeys(e2e::kF10);
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you", 15000)) << s.ScreenText();
  s.SendKeys("n");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  EXPECT_FALSE(scratch.Read("BBS/FILES/CDROM/NEWAREAS/FILES1.BBS").empty());
  EXPECT_NE(scratch.Read("BBS/AREAS.CTL").find("C:\\BBS\\FILES\\CDROM\\NEWAREAS\\FILES1.BBS"),
            std::string::npos);
}

// Two thousand characters pasted into the area number, which takes digits
// only, with the terminal's paste marks and from one without them: the
// first refusal ends the paste, with one tone, so the Escape pressed a
// second later is read at once, not after a refusal's tone for every
// character.
TEST(Keyboard, AnEscapeAfterALongRefusedPasteIsHonouredSoon) {
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "marked" : "unmarked");
    Scratch scratch;
    e2e::VtermSession s;
    ASSERT_NO_FATAL_FAILURE(StartAtForm(s, scratch));
    for (int field = 1; field <= 6; ++field) s.SendKeys(kEnter);
    // The area number field is being edited: the cursor sits in it.
    ASSERT_TRUE(
        s.WaitUntil([&] { return s.CursorRow() == RowOf(s, "Enter STARTING Area Number"); }))
        << s.ScreenText();
    const int bells = s.Bells();
    if (marked) {
      s.Paste(std::string(2000, 'x'));
    } else {
      s.SendKeys(std::string(2000, 'x'));
    }
    ASSERT_TRUE(s.WaitForText("Improper input for this field", 3000)) << s.ScreenText();
    s.Pump(1000);
    EXPECT_EQ(s.Bells(), bells + 1);
    s.SendKeys("\x1b");
    ASSERT_TRUE(s.WaitForText(kExitQuestion, 3000)) << s.ScreenText();
    s.SendKeys("y");
    ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(s));
  }
}

}  // namespace
