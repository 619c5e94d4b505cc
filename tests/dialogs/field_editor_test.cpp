// The field editor run on the scripted PC: the value picked up from the
// screen, the editing keys, undo and restore, the field types, the row-25
// messages with their tone, and the screen given back after the edit.
#include "dialogs/field_editor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "primitives/screen.h"
#include "tests/dialogs/dialog_fixture.h"

namespace tarvik {
namespace {

namespace keys = platform::keys;

// Rows and columns count from 1, so the field starts at cell (5 - 1) * 80 + 10 - 1 = 329 of the
// screen.
constexpr int kRow = 5;
constexpr int kColumn = 10;
constexpr uint8_t kShownColour = 0x1F;  // the form's values: white on blue
constexpr uint8_t kEditColour = 0x4F;   // white on red while edited

// A test first calls Prepare to show a value and fill in the request, then queues keys and checks,
// and last calls EditField, which plays the queue. Checks inside the tests count columns from
// kColumn.
class FieldEditorTest : public DialogTest {
 protected:
  // The types have to be in place before an edit, since field_type picks one of them by number.
  FieldEditorTest() { SetupFieldTypes(dialogs); }

  // Shows the value in the field as a caller does, then sets the request.
  void Prepare(const std::string& value, int width, int16_t type, bool insert) {
    // The pattern goes down before the value, or it would overwrite it. Repainting also wipes what
    // an earlier case in the same test left behind.
    FillPattern();
    std::string shown = value;
    // Blanks fill the field to its width, so that no pattern characters behind the value are read
    // as part of it: "ABC" at width 10 is shown with seven blanks after it.
    shown.resize(width, ' ');
    PrintAt(machine, shown, kRow, kColumn, kShownColour);
    FieldRequest& r = dialogs.field_request;
    r.Row = kRow;
    r.Column = kColumn;
    r.Width = static_cast<int16_t>(width);
    r.Colour = kEditColour;
    dialogs.field_type = type;
    // The BIOS toggles insert on the Ins key, which the editor then ignores;
    // the state lasts from one edit to the next, as on the PC.
    const bool insert_on = (machine.keyboard.ShiftFlags() & 0x80) != 0;
    // Ins is a toggle, so it is pressed only when the state differs from the one wanted. It is
    // queued here, ahead of the test's own keys, and the state read above is right only if the
    // edit before has already finished.
    if (insert != insert_on) backend.Key(keys::kIns);
  }

  // The script must end with a key that leaves the field, as EditField returns only then. The
  // ScriptDone check catches the opposite fault, an edit that ends early with keys still unread.
  // An empty script plays whatever the test has queued itself.
  std::string Run(const std::vector<std::string>& script) {
    for (const std::string& k : script) backend.Key(k);
    std::string result = EditField(dialogs);
    EXPECT_TRUE(backend.ScriptDone());
    return result;
  }

  std::string Row25Message() const { return screen.Text(25, 1, 59); }

  // Counts from the start of the test, since each test gets a back end of its own. Each comparison
  // adds 0 or 1.
  int Tones250() const {
    int n = 0;
    for (const auto& [hz, ms] : backend.Tones()) n += (hz == 250 && ms == 55);  // one tick
    return n;
  }
};

struct EditCase {
  const char* name;
  std::string initial;
  int width;
  int16_t type;
  bool insert;
  std::vector<std::string> keys;
  std::string result;
  int16_t exit_key;
};

// The first typed key replaces the whole value only while the cursor is where the edit began. Left
// then Right comes back there, so X still replaces "ABC"; after Left alone it lands on the C and
// gives "ABX".
TEST_F(FieldEditorTest, EditingKeys) {
  using namespace keys;
  namespace scan = platform::scan;
  constexpr int16_t kCr = kEnterCode;  // Enter and Tab leave with it
  // Two cases traced: in "ABCD" two Lefts put the cursor on C, and Backspace takes the B, closing
  // the gap in insert mode ("ACD") but leaving a blank in overwrite mode ("A CD"). In "HELLO
  // WORLD" Home and Ctrl-Right reach the W, Ctrl-End cuts from there, and X then makes "HELLO X".
  const std::vector<EditCase> cases = {
      {"first key replaces the value", "ABC", 10, 1, false, {"X", kEnter}, "X", kCr},
      {"first key replaces in insert mode", "ABC", 10, 1, true, {"X", kEnter}, "X", kCr},
      {"Left then Right still replaces", "ABC", 10, 1, false, {kLeft, kRight, "X", kEnter}, "X",
       kCr},
      {"after a move typing overwrites", "ABC", 10, 1, false, {kLeft, "X", kEnter}, "ABX", kCr},
      {"after a move typing inserts", "ABC", 10, 1, true, {kLeft, "X", kEnter}, "ABXC", kCr},
      {"letters upper-cased", "ABC", 10, 1, false, {kHome, "x", kEnter}, "XBC", kCr},
      {"description keeps lower case", "Abc", 10, 6, false, {kHome, "x", kEnter}, "xbc", kCr},
      {"refused first key clears", "ABC", 10, 1, false, {"?", kEnter}, "", kCr},
      {"Alt-U after a refused first key", "ABC", 10, 1, false, {"?", kAltU, kEnter}, "ABC", kCr},
      {"blank refused in a number field", "12", 5, 2, false, {kHome, " ", kEnter}, "12", kCr},
      {"letters refused in a number field", "12", 5, 2, true, {kLeft, "a", "7", kEnter}, "172",
       kCr},
      {"drive letter field takes [ not Z+1", "C", 1, 3, false, {"[", kEnter}, "[", kCr},
      {"lower-case y stored as Y", "N", 1, 4, false, {"y", kEnter}, "Y", kCr},
      {"Y/N field refuses other letters", "N", 1, 4, false, {"x", "n", kEnter}, "N", kCr},
      {"access level takes slashes", "X", 10, 5, false, {"a", "/", "1", "\\", kEnter}, "A/1\\",
       kCr},
      {"Esc returns the text", "ABC", 10, 1, false, {"X", "Y", kEsc}, "XY", kEscCode},
      {"Tab leaves like Enter", "ABC", 10, 1, false, {"Q", kTab}, "Q", kCr},
      {"Shift-Tab", "ABC", 10, 1, false, {kShiftTab}, "ABC", scan::kShiftTab},
      {"F10", "ABC", 10, 1, false, {kF10}, "ABC", scan::kF10},
      {"Up", "ABC", 10, 1, false, {kUp}, "ABC", scan::kUp},
      {"Down", "ABC", 10, 1, false, {kDown}, "ABC", scan::kDown},
      {"Alt-S", "ABC", 10, 1, false, {kAltS}, "ABC", scan::kAltS},
      {"Alt-F", "ABC", 10, 1, false, {kAltF}, "ABC", scan::kAltF},
      {"Alt-L", "ABC", 10, 1, false, {kAltL}, "ABC", scan::kAltL},
      {"other extended keys ignored", "ABC", 10, 1, false,
       {kPgUp, kPgDn, Extended(scan::kF1), kEnter}, "ABC", kCr},
      {"Ctrl-End cuts at the cursor", "HELLO WORLD", 20, 1, false,
       {kHome, kCtrlRight, kCtrlEnd, "X", kEnter}, "HELLO X", kCr},
      {"Ctrl-Right twice", "AB CD EF", 20, 1, true, {kHome, kCtrlRight, kCtrlRight, "X", kEnter},
       "AB CD XEF", kCr},
      {"Ctrl-Right on the last word does nothing", "AB CD EF", 20, 1, true,
       {kCtrlLeft, kCtrlRight, "X", kEnter}, "AB CD XEF", kCr},
      {"Ctrl-Left once", "AB CD EF", 20, 1, true, {kCtrlLeft, "X", kEnter}, "AB CD XEF", kCr},
      {"Ctrl-Left twice", "AB CD EF", 20, 1, true, {kCtrlLeft, kCtrlLeft, "X", kEnter},
       "AB XCD EF", kCr},
      {"Ctrl-Left to the start", "AB CD EF", 20, 1, true,
       {kCtrlLeft, kCtrlLeft, kCtrlLeft, kCtrlLeft, "X", kEnter}, "XAB CD EF", kCr},
      {"Ctrl-Left over two blanks", "AB  CD", 20, 1, true, {kCtrlLeft, kCtrlLeft, "X", kEnter},
       "XAB  CD", kCr},
      {"Alt-R restores the value", "ABC", 10, 1, false, {"X", "Y", kAltR, kEnter}, "ABC", kCr},
      {"Alt-C clears", "ABC", 10, 1, false, {kHome, kAltC, kEnter}, "", kCr},
      {"Alt-U undoes Alt-C", "ABC", 10, 1, false, {kAltC, kAltU, kEnter}, "ABC", kCr},
      {"second Alt-U redoes", "ABC", 10, 1, false, {kLeft, "X", kAltU, kAltU, kEnter}, "ABX", kCr},
      {"Backspace in insert mode", "ABCD", 10, 1, true, {kLeft, kLeft, kBackspace, kEnter},
       "ACD", kCr},
      {"Backspace in overwrite mode", "ABCD", 10, 1, false, {kLeft, kLeft, kBackspace, kEnter},
       "A CD", kCr},
      {"Backspace at the start", "ABCD", 10, 1, true, {kHome, kBackspace, kEnter}, "ABCD", kCr},
      {"Del", "ABCD", 10, 1, false, {kHome, kDel, kEnter}, "BCD", kCr},
      {"full field with a trailing blank takes one more", "AB", 3, 1, true, {kLeft, "X", kEnter},
       "AXB", kCr},
      {"full field in overwrite mode replaces the last", "ABC", 3, 1, false,
       {kRight, "X", "Y", "Z", kEnter}, "AXZ", kCr},
      {"Right past the text", "ABC", 10, 1, false, {kRight, "X", kRight, kRight, "Y", kEnter},
       "X Y", kCr},
      {"End after a change", "AB", 10, 1, false, {kHome, "Q", kEnd, "X", kEnter}, "QBX", kCr},
      {"value read trimmed from the screen", "  AB", 10, 1, false, {kEnter}, "AB", kCr},
      {"a character 255 in the value is kept", "A\xff" "B", 10, 1, false, {kEnter}, "A\xff" "B",
       kCr},
  };
  // The cases share one fixture, so the insert state carries over from one to the next and Prepare
  // has to set it each time.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.initial, c.width, c.type, c.insert);
    EXPECT_EQ(Run(c.keys), c.result);
    EXPECT_EQ(dialogs.exit_key, c.exit_key);
    // The same text comes back in two forms: trimmed as the return value, and filled with blanks
    // to 80 characters in Result. "X" is thus followed by 79 blanks there.
    std::string padded = c.result;
    padded.resize(80, ' ');
    EXPECT_EQ(dialogs.field_request.Result, padded);
    // Holds whichever key ended the edit, Esc included.
    EXPECT_EQ(dialogs.depth, 0);
  }
}

// Text pasted into a field is typed into it, key by key: the field takes
// what fits, as it does typing. What it refuses ends the paste: one message
// and one tone however long it was, and the key pressed after it is read
// next.
TEST_F(FieldEditorTest, PastedTextIsTypedAndARefusedPasteGoesWhole) {
  struct PasteCase {
    const char* name;
    int width;
    int16_t type;
    bool insert;
    std::string paste;
    std::string result;
    int tones;
  };
  // 22 characters, so it fits a field of 40 with room to spare.
  const std::string path = "C:\\BBS\\FILES\\CDROM\\NEW";
  std::string long_path;
  while (long_path.size() < 2000) long_path += "C:\\BBS\\FILES\\";
  // The 13-character piece goes in 154 times, which makes 2002 characters, cut here to 2000.
  long_path.resize(2000);
  std::string line;  // 255 characters, the last one Z
  while (line.size() < 254) line += "ABCDEFGH";
  // 32 groups of eight make 256 characters, cut to 254 so that the Z added next is the 255th.
  line.resize(254);
  line += "Z";
  // In overwrite mode a full field refuses nothing: in the 70-cell case the first 69 characters
  // stay and each later one replaces the last cell, so Z ends there with no tone. In insert mode
  // the 41st character of the long path is refused and the rest is dropped. From "12x34" the field
  // keeps 12; the x ends the paste, so 34 never arrives.
  const std::vector<PasteCase> cases = {
      {"a path reaches the field whole", 40, 1, false, path, path, 0},
      {"a line fills the field, the last key in the last cell", 70, 1, false, line,
       line.substr(0, 69) + "Z", 0},
      {"a long path into a full field", 40, 1, true, long_path, long_path.substr(0, 40), 1},
      {"letters into a number field", 5, 2, true, std::string(2000, 'x'), "", 1},
      {"a number field takes digits up to the first letter", 5, 2, true, "12x34", "12", 1},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The back end keeps the tones of earlier cases, so only the difference belongs to this one.
    const size_t tones_before = backend.Tones().size();
    Prepare("OLD", c.width, c.type, c.insert);
    // Esc is queued behind the paste and must survive the dropping of the rest; if it were lost,
    // the edit would have no key to end it.
    backend.Paste(c.paste).Key(keys::kEsc);
    EXPECT_EQ(Run({}), c.result);
    EXPECT_EQ(dialogs.exit_key, keys::kEscCode);
    EXPECT_EQ(backend.Tones().size() - tones_before, static_cast<size_t>(c.tones));
  }
}

TEST_F(FieldEditorTest, StartShowsTheFieldAndFirstKeyReplacesOnScreen) {
  Prepare("ABC", 10, 1, false);
  // The queued checks run inside EditField, between the keys, so this one sees the field before X
  // is read. The cursor is then just behind the three letters, in column 13.
  backend.Then([&] {
    EXPECT_EQ(screen.Text(kRow, kColumn, 10), "ABC       ");
    for (int col = kColumn; col < kColumn + 10; ++col)
      EXPECT_EQ(screen.Attr(kRow, col), kEditColour);
    EXPECT_EQ(machine.console.CursorRow(), kRow);
    EXPECT_EQ(machine.console.CursorColumn(), kColumn + 3);
    EXPECT_TRUE(machine.console.CursorVisible());
    EXPECT_EQ(Row25Message(), std::string(59, ' '));
    EXPECT_EQ(screen.Attr(25, 1), 0x4E);
  });
  backend.Key("X");
  backend.Then([&] {
    EXPECT_EQ(screen.Text(kRow, kColumn, 10), "X         ");
    EXPECT_EQ(machine.console.CursorColumn(), kColumn + 1);
  });
  backend.Key(keys::kEnter);
  EXPECT_EQ(EditField(dialogs), "X");
}

// The keys touch all that has to be given back: Home moves off the start position, so the refused
// "?" brings up the row-25 message without clearing the value. End and Backspace then take off the
// last E, and "ES" makes "OLD VALUES", which fits in the 12 cells.
TEST_F(FieldEditorTest, ScreenGivenBackAfterTheEdit) {
  Prepare("OLD VALUE", 12, 1, true);
  // Cells returns a copy, taken after the value is shown and before the edit, so the later screen
  // can be compared with it.
  const auto before = Cells();
  backend.Key(keys::kHome)
      .Key("?")
      .Key(keys::kEnd)
      .Key(keys::kBackspace)
      .Type("ES")
      .Key(keys::kEsc);
  EXPECT_EQ(EditField(dialogs), "OLD VALUES");
  EXPECT_EQ(dialogs.exit_key, keys::kEscCode);
  const auto after = Cells();
  // The field keeps its final text in the colour its first cell had; every
  // other cell, row 25 included, is exactly as before.
  EXPECT_EQ(screen.Text(kRow, kColumn, 12), "OLD VALUES  ");
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // The field covers columns 10 to 21. Only its colour is compared here, as its text has
      // changed.
      if (row == kRow && col >= kColumn && col < kColumn + 12) {
        ASSERT_EQ(screen.Attr(row, col), kShownColour) << col;
      } else {
        ASSERT_EQ(CellAt(after, row, col), CellAt(before, row, col)) << row << "," << col;
      }
    }
  }
  EXPECT_FALSE(machine.console.CursorVisible());
}

// The refused key still counts as the first one, so it clears the field and puts the cursor back
// in its first cell. Alt-U then brings back both the value and the cursor behind it.
TEST_F(FieldEditorTest, RefusedFirstKeyClearsAndShowsTheMessage) {
  Prepare("ABC", 10, 1, false);
  backend.Key("?");
  backend.Then([&] {
    EXPECT_EQ(screen.Text(kRow, kColumn, 10), std::string(10, ' '));
    EXPECT_EQ(screen.Text(25, 14, 29), "Improper input for this field");
    EXPECT_EQ(screen.Text(25, 1, 13), std::string(13, ' '));
    EXPECT_EQ(screen.Attr(25, 14), 0x4F);
    EXPECT_EQ(screen.Attr(25, 1), 0x4E);
    EXPECT_EQ(Tones250(), 1);
    EXPECT_EQ(machine.console.CursorColumn(), kColumn);
  });
  backend.Key(keys::kAltU);
  backend.Then([&] {
    EXPECT_EQ(Row25Message(), std::string(59, ' '));  // cleared by the next key
    EXPECT_EQ(screen.Text(kRow, kColumn, 10), "ABC       ");
    EXPECT_EQ(machine.console.CursorColumn(), kColumn + 3);
  });
  backend.Key(keys::kEnter);
  EXPECT_EQ(EditField(dialogs), "ABC");
}

// Right moves the cursor off its start position; without it X would replace the value as a first
// key instead of meeting a full field.
TEST_F(FieldEditorTest, FullFieldInInsertModeWarnsAndDropsTypeAhead) {
  Prepare("ABC", 3, 1, true);
  backend.Key(keys::kRight);
  // X is refused, and the Y and Z waiting behind it are thrown away, so they give no messages or
  // tones of their own. Enter comes later and is still read.
  backend.TypeAhead({"X", "Y", "Z"});
  backend.Then([&] {
    EXPECT_EQ(screen.Text(25, 20, 19), "Input Field Is Full");
    EXPECT_EQ(screen.Attr(25, 20), 0x4F);
    EXPECT_EQ(Tones250(), 1);
  });
  backend.Key(keys::kEnter);
  EXPECT_EQ(EditField(dialogs), "ABC");
  EXPECT_EQ(Tones250(), 1);  // Y and Z never reached the field
  EXPECT_GT(backend.DropInputCalls(), 0);
}

// B replaces A as the first key, C is refused because the cell is full, and D, typed after that
// refusal, replaces B.
TEST_F(FieldEditorTest, OneCellFieldInInsertMode) {
  Prepare("A", 1, 1, true);
  backend.Key("B");
  backend.Then([&] { EXPECT_EQ(screen.Char(kRow, kColumn), 'B'); });
  backend.Key("C");
  backend.Then([&] {
    EXPECT_EQ(screen.Char(kRow, kColumn), 'B');
    EXPECT_EQ(screen.Text(25, 20, 19), "Input Field Is Full");
  });
  backend.Key("D");
  backend.Then([&] { EXPECT_EQ(screen.Char(kRow, kColumn), 'D'); });
  backend.Key(keys::kEnter);
  EXPECT_EQ(EditField(dialogs), "D");
}

// The cursor stays in column 13, just behind the C, because Right does not go on into the blanks
// after the value.
TEST_F(FieldEditorTest, RightPastTheTextWarns) {
  Prepare("ABC", 10, 1, false);
  backend.Key(keys::kRight);
  backend.Then([&] {
    EXPECT_EQ(screen.Text(25, 8, 41), "To move past your input use the SPACE BAR");
    EXPECT_EQ(machine.console.CursorColumn(), kColumn + 3);
  });
  backend.Key(keys::kEnter);
  EXPECT_EQ(EditField(dialogs), "ABC");
}

// Ctrl-Right puts the cursor on the W, six cells in, and Ctrl-End leaves it there. The blanked
// cells keep the edit colour to the end of the field, while the value returned is trimmed to
// "HELLO".
TEST_F(FieldEditorTest, CtrlEndBlanksToTheFieldEnd) {
  Prepare("HELLO WORLD", 20, 1, false);
  backend.Key(keys::kHome).Key(keys::kCtrlRight).Key(keys::kCtrlEnd);
  backend.Then([&] {
    EXPECT_EQ(machine.console.CursorColumn(), kColumn + 6);
    EXPECT_EQ(screen.Text(kRow, kColumn, 20), "HELLO" + std::string(15, ' '));
    for (int col = kColumn; col < kColumn + 20; ++col)
      EXPECT_EQ(screen.Attr(kRow, col), kEditColour);
  });
  backend.Key(keys::kEnter);
  EXPECT_EQ(EditField(dialogs), "HELLO");
}

TEST_F(FieldEditorTest, WidthOverSeventyNineIsTakenAsSeventyNine) {
  // Prepare is not used, as it always starts the field in column 10 and this one needs the whole
  // row.
  FillPattern();
  PrintAt(machine, std::string(80, 'A'), kRow, 1, kShownColour);
  // The cell right behind column 80 in screen memory, at offset 400; an edit that ran past the end
  // of its row would change it.
  const uint16_t next_row = CellAt(Cells(), kRow + 1, 1);
  FieldRequest& r = dialogs.field_request;
  r.Row = kRow;
  r.Column = 1;
  r.Width = 80;
  r.Colour = kEditColour;
  dialogs.field_type = 1;
  backend.Key(keys::kEnter);
  // All 80 cells show an A, so the 79 returned prove that the last one was not taken into the
  // field.
  EXPECT_EQ(EditField(dialogs), std::string(79, 'A'));
  EXPECT_EQ(CellAt(Cells(), kRow + 1, 1), next_row);
}

}  // namespace
}  // namespace tarvik
