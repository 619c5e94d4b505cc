// The settings form: its layout, the order of its fields, the fields passed
// over, the hints, the forced N, the exit question and F10.
#include "driver/settings_form.h"

#include "dialogs/field_editor.h"
#include "tests/driver/driver_fixture.h"

namespace tarvik::testing {
namespace {

// Row and column of fields 1 to 17.
constexpr int kPlace[18][2] = {{0, 0},   {3, 38},  {3, 51},  {5, 38},  {7, 38},  {9, 38},
                               {11, 38}, {11, 70}, {13, 38}, {15, 38}, {15, 70}, {17, 38},
                               {17, 51}, {17, 70}, {19, 38}, {19, 70}, {21, 38}, {21, 70}};

// The field the editor is working on now.
int FieldAt(const DriverRig& r) {
  // Entry 0 of the table is a filler, so an index is a field's number. The field is known only by
  // the place in the editor's current request: row 11, column 70 gives 7.
  for (int no = 1; no <= 17; ++no) {
    if (r.dialogs.field_request.Row == kPlace[no][0] &&
        r.dialogs.field_request.Column == kPlace[no][1]) {
      return no;
    }
  }
  // A place that belongs to no field gives 0, a number no expected list holds, so the comparison
  // in the calling test fails.
  return 0;
}

// A test first queues its keys with Visit or on the backend and then calls Run, which uses them
// up. The settings start out good because a field that fails its test stays current, and the later
// keys would then land on the wrong field.
class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    rig.run.settings = GoodSettings(rig.c_drive);
    rig.run.ControlFileNumber = 1;
    SetupFieldTypes(rig.dialogs);
  }

  int CurrentField() const { return FieldAt(rig); }

  // Notes the current field, then hands over the key.
  void Visit(const std::string& key) {
    // The callback runs when the script reaches this key, not when Visit is called, so it notes
    // the field on which the key is about to act.
    rig.backend.Then([this] { visited.push_back(CurrentField()); }).Key(key);
  }

  // The queued keys have to end with something that leaves the form: F10 on a field that passes,
  // or Esc answered with y. The form itself stays open afterwards, at depth 1.
  void Run() {
    DrawSettingsForm(rig.context);
    EditSettings(rig.context);
  }

  DriverRig rig;
  std::vector<int> visited;
};

TEST_F(FormTest, AddFilesIsShownOnTheBottomEdgeOnlyWhenOn) {
  DrawSettingsForm(rig.context);
  const std::string bottom_off = rig.Text(22, 1, 80);
  // The first form is closed so that the second is drawn alone and not as another box on top of
  // it.
  CloseSettingsForm(rig.context);
  rig.run.settings.ADDFILES = -1;
  DrawSettingsForm(rig.context);
  // The 44 characters fill columns 19 to 62, which leaves 18 columns free on either side of the
  // 80-column row.
  EXPECT_EQ(rig.Text(22, 19, 44), " ADDFILES: files no listing names are added ");
  EXPECT_EQ(rig.Attr(22, 20), 0x6E);
  EXPECT_NE(rig.Text(22, 1, 80), bottom_off);
}

TEST_F(FormTest, LayoutLabelsValuesAndColours) {
  Settings& s = rig.run.settings;
  // Single digits make the padding visible: the area number is filled with blanks to three places,
  // "  7", and the margin with a zero to two, "05".
  s.STARTAREA = 7;
  s.LEFTMARGIN = 5;
  DrawSettingsForm(rig.context);
  EXPECT_EQ(rig.dialogs.depth, 1);
  EXPECT_EQ(rig.Text(2, 4, 14), "<ESC> to abort");
  EXPECT_EQ(rig.Attr(2, 4), 0x6E);
  EXPECT_EQ(rig.Text(2, 52, 24), "<F10> to accept settings");
  // The leading blanks are part of the label. They make it end in column 35, where the longer
  // "Location and *.CTL name desired:" ends too.
  EXPECT_EQ(rig.Text(3, 5, 31), "        CD-ROM Drive to search:");
  EXPECT_EQ(rig.Attr(3, 20), 0x6F);
  EXPECT_EQ(rig.Text(3, 44, 5), "Type:");
  EXPECT_EQ(rig.Text(14, 53, 16), "Make Multi-Lined");
  EXPECT_EQ(rig.Text(15, 55, 13), "Descriptions:");
  EXPECT_EQ(rig.Text(17, 42, 7), "Length:");
  EXPECT_EQ(rig.Text(21, 47, 21), "ENDING Column Number:");
  EXPECT_EQ(rig.Text(7, 4, 32), "Location and *.CTL name desired:");
  // Values, in white on blue.
  EXPECT_EQ(rig.Text(3, 38, 1), "C");
  EXPECT_EQ(rig.Attr(3, 38), 0x1F);
  EXPECT_EQ(rig.Text(3, 51, 23), "CD                     ");
  // Column 73 is the last of the 23 cells that start at column 51, so the colour is seen to cover
  // the blanks after the text as well.
  EXPECT_EQ(rig.Attr(3, 73), 0x1F);
  EXPECT_EQ(rig.Text(5, 38, 35), std::string("C:\\MAX\\FILES\\") + std::string(22, ' '));
  EXPECT_EQ(rig.Text(11, 38, 3), "  7");
  EXPECT_EQ(rig.Text(11, 70, 1), "N");
  EXPECT_EQ(rig.Text(17, 38, 1), "Y");
  EXPECT_EQ(rig.Text(17, 51, 4), "  70");
  EXPECT_EQ(rig.Text(17, 70, 2), "05");
  EXPECT_EQ(rig.Text(19, 38, 1), "Y");
  EXPECT_EQ(rig.Text(19, 70, 1), "N");
  EXPECT_EQ(rig.Text(21, 38, 2), "14");
  EXPECT_EQ(rig.Text(21, 70, 2), "31");
}

// Which fields are passed over depends on the switches. Descriptions on a single line skip 13 and
// multi-line ones skip 12; REMOVEDATE on skips 15, GETDATE on skips 14, and 16 and 17 are visited
// only with REMOVEDATE on. Every case runs once round the form and back to field 1.
TEST(SettingsForm, FieldOrderAndPassOverInBothDirections) {
  struct {
    const char* name;
    int16_t singleline, removedate, getdate;
    std::string key;
    // Holds one entry more than the number of movement keys: the first case has 16 entries, so 15
    // Enter keys and then F10 on the last visit.
    std::vector<int> order;
  } cases[] = {
      {"single line, sizes removed, forward", -1, -1, 0, keys::kEnter,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 17, 1}},
      {"single line, sizes removed, backward", -1, -1, 0, keys::kUp,
       {1, 17, 16, 14, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"multi-line, sizes kept, forward", 0, 0, 0, keys::kTab,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 1}},
      {"multi-line, sizes kept, backward", 0, 0, 0, keys::kShiftTab,
       {1, 15, 14, 13, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"true sizes added, forward", -1, 0, -1, keys::kDown,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRig r;
    r.run.settings = GoodSettings(r.c_drive);
    r.run.settings.SINGLELINE = c.singleline;
    r.run.settings.REMOVEDATE = c.removedate;
    r.run.settings.GETDATE = c.getdate;
    r.run.ControlFileNumber = 1;
    SetupFieldTypes(r.dialogs);
    std::vector<int> visited;
    auto note = [&] { visited.push_back(FieldAt(r)); };
    // Written as i + 1 < size() because size() - 1 is unsigned and would wrap to a huge number for
    // an empty list.
    for (size_t i = 0; i + 1 < c.order.size(); ++i) r.backend.Then(note).Key(c.key);
    r.backend.Then(note).Key(keys::kF10);
    DrawSettingsForm(r.context);
    EditSettings(r.context);
    EXPECT_EQ(visited, c.order);
    EXPECT_EQ(r.run.AbortFlag, 0);
    // Keys left over would mean that the form was left before the round was complete.
    EXPECT_TRUE(r.backend.ScriptDone());
  }
}

TEST_F(FormTest, F10OnTheFirstFieldTestsThatFieldAlone) {
  Settings empty;
  // Only CDROM is filled in. Had F10 gone on to test the rest, the empty TYPE alone would have
  // brought up a message box.
  empty.CDROM = "C";
  rig.run.settings = empty;
  Visit(keys::kF10);
  Run();
  EXPECT_EQ(visited, std::vector<int>{1});
  EXPECT_EQ(rig.run.AbortFlag, 0);
  EXPECT_FALSE(rig.backend.Showed("Press <ANY KEY> to continue."));
}

TEST_F(FormTest, FailedFieldStaysCurrentUntilItPasses) {
  for (int i = 0; i < 5; ++i) Visit(keys::kEnter);
  rig.backend.Then([this] { visited.push_back(CurrentField()); }).Type("0").Key(keys::kF10);
  // The message, then its key.
  rig.backend.Then([this] {
    // This has to be checked inside the callback, while the box is still on the screen, since the
    // key that follows closes it.
    EXPECT_TRUE(rig.ScreenHas("STARTING FILE AREA NUMBER must be greater than 0"));
  }).Key("x");
  rig.backend.Then([this] { visited.push_back(CurrentField()); }).Type("5").Key(keys::kF10);
  Run();
  // The first five entries come from the Enter keys. Field 6 is there twice: once with 0, which is
  // refused, and once with 5, which passes.
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5, 6, 6}));
  EXPECT_EQ(rig.run.settings.STARTAREA, 5);
  EXPECT_EQ(rig.run.AbortFlag, 0);
}

TEST_F(FormTest, EscThenNoGoesOnAtTheSameFieldAndEscThenYesLeaves) {
  Visit(keys::kEnter);
  // The typed text is still in the editor when Esc comes. Answering n leads back to field 2, which
  // is why it is noted a second time.
  rig.backend.Then([this] { visited.push_back(CurrentField()); }).Type("XYZ").Key(keys::kEsc);
  rig.backend.Then([this] {
    EXPECT_TRUE(rig.ScreenHas("Are you sure you wish to exit program (Y or N)?"));
  }).Key("n");
  Visit(keys::kEsc);
  rig.backend.Key("y");
  Run();
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(rig.run.AbortFlag, -1);
  // The text of a field left through the exit question is not taken.
  EXPECT_EQ(rig.run.settings.TYPE, "CD");
}

TEST_F(FormTest, EmptyFieldsShowTheirHints) {
  struct {
    int field;
    // A pointer to the member lets the same loop empty the setting before the run and read back
    // the typed value after it.
    std::string Settings::*setting;
    const char* hint_first;
    const char* hint_last;
    const char* value;
  } cases[] = {
      {3, &Settings::STORAGE, "Enter the subdirectory location where the FILES.BBS or",
       "Maximus's Area Number.", "C:\\MAX\\FILES\\"},
      {5, &Settings::UPLOAD, "Enter the subdirectory location where files that are",
       "in one of the CD-ROM areas.", "C:\\MAX\\UPLOAD\\"},
      {8, &Settings::FILESBBS, "Enter the file name used on this CD-ROM that holds",
       "Common file names include:  FILES.BBS, DIR.TXT, etc.", "DIR.TXT"},
      {9, &Settings::ACCESS, "Enter the ACCESS LEVEL needed for this CD-ROM.",
       "this program will not check for validity.", "NORMAL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    DriverRig r;
    r.run.settings = GoodSettings(r.c_drive);
    r.run.settings.*(c.setting) = "";
    r.run.ControlFileNumber = 1;
    SetupFieldTypes(r.dialogs);
    std::vector<int> seen;
    auto note = [&] { seen.push_back(FieldAt(r)); };
    for (int i = 1; i < c.field; ++i) r.backend.Key(keys::kEnter);
    // Enter on the empty field does not move on: the next visit notes the same field again, and
    // only the typed value with F10 gets past it.
    r.backend.Then(note).Key(keys::kEnter);
    r.backend.Then(note).Type(c.value).Key(keys::kF10);
    DrawSettingsForm(r.context);
    EditSettings(r.context);
    EXPECT_EQ(seen, (std::vector<int>{c.field, c.field}));
    EXPECT_TRUE(r.backend.Showed(c.hint_first));
    EXPECT_TRUE(r.backend.Showed(c.hint_last));
    EXPECT_EQ(r.run.settings.*(c.setting), c.value);
    EXPECT_EQ(r.dialogs.depth, 1);  // the hint closed again; the form stays
  }
}

TEST(SettingsForm, YesInAForcingFieldWritesNIntoTheOther) {
  struct {
    int field;
    // REMOVEDATE starts off because field 15 is passed over while it is on, and the last case
    // could not reach that field.
    int16_t singleline, removedate;  // before; GETDATE and MAKEMULTI start off
    // With a single line and the sizes kept, Up goes 1, 15, 14, 12, 11, 10, which makes five keys
    // to field 10, two to 14 and one to 15.
    int ups;                         // Up keys from field 1 to the field
    int16_t Settings::*forced;
    int row, column;
    // The Y takes effect on the order at once: multi-line passes over 11 and 12, REMOVEDATE passes
    // over 15, and GETDATE leaves out 16 and 17 and so wraps to 1.
    int next;  // the field that follows
  } cases[] = {
      {10, -1, 0, 5, &Settings::SINGLELINE, 17, 38, 13},
      {14, -1, 0, 2, &Settings::GETDATE, 19, 70, 16},
      {15, -1, 0, 1, &Settings::REMOVEDATE, 19, 38, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    DriverRig r;
    r.run.settings = GoodSettings(r.c_drive);
    r.run.ControlFileNumber = 1;
    r.run.settings.SINGLELINE = c.singleline;
    r.run.settings.REMOVEDATE = c.removedate;
    r.run.settings.GETDATE = 0;
    r.run.settings.MAKEMULTI = 0;
    SetupFieldTypes(r.dialogs);
    int at = 0, next = 0;
    for (int i = 0; i < c.ups; ++i) r.backend.Key(keys::kUp);
    r.backend.Then([&] { at = FieldAt(r); }).Type("Y").Key(keys::kEnter);
    r.backend.Then([&] { next = FieldAt(r); }).Key(keys::kF10);
    DrawSettingsForm(r.context);
    EditSettings(r.context);
    EXPECT_EQ(at, c.field);
    EXPECT_EQ(r.run.settings.*(c.forced), 0);
    EXPECT_EQ(r.Text(c.row, c.column, 1), "N");
    EXPECT_EQ(r.Attr(c.row, c.column), 0x1F);
    EXPECT_EQ(next, c.next);
  }
}

TEST_F(FormTest, LongValuesFromTheFileAreKeptUnlessEdited) {
  Settings& s = rig.run.settings;
  // The folder has to exist, or field 3 would fail its directory test and the keys would get no
  // further.
  rig.c_drive.MakeFolder("MAX/FILES/AAAAAAAA/BBBBBBBB/CCCCCCCC");
  s.STORAGE = "C:\\MAX\\FILES\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\";  // 40 characters
  s.TYPE = "CD-ROM AREA OF THE MONTH, JUNE";                    // 30 characters
  s.STARTAREA = 1234;
  for (int i = 0; i < 5; ++i) Visit(keys::kEnter);
  rig.backend.Then([this] {
    // Texts are cut at the right, here to 35 of 40 characters, while the number below loses its
    // first digit and shows 234 for 1234.
    EXPECT_EQ(rig.Text(5, 38, 35), "C:\\MAX\\FILES\\AAAAAAAA\\BBBBBBBB\\CCCC");
    EXPECT_EQ(rig.Text(3, 51, 23), "CD-ROM AREA OF THE MONT");
    EXPECT_EQ(rig.Text(11, 38, 3), "234");
  }).Key(keys::kEnter);
  Visit(keys::kF10);
  Run();
  EXPECT_EQ(s.STORAGE, "C:\\MAX\\FILES\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\");
  EXPECT_EQ(s.TYPE, "CD-ROM AREA OF THE MONTH, JUNE");
  EXPECT_EQ(s.STARTAREA, 1234);
}

// A host path from the settings file keeps its case when the field is
// passed through: upper-cased, it would name another folder of the host.
TEST_F(FormTest, HostPathPassedThroughKeepsItsCase) {
  Settings& s = rig.run.settings;
  rig.c_drive.MakeFolder("MAX/Cdlist");
  s.STORAGE = rig.c_drive.path() + "/MAX/Cdlist/";
  for (int i = 0; i < 3; ++i) Visit(keys::kEnter);
  Visit(keys::kF10);
  Run();
  EXPECT_FALSE(rig.backend.Showed("is on no drive"));
  // The setting comes back as the DOS path of the same folder, since the host folder behind the
  // rig is its drive C.
  EXPECT_EQ(s.STORAGE, "C:\\MAX\\CDLIST\\");
}

TEST_F(FormTest, EditedLongValueTakesWhatTheFieldShows) {
  Settings& s = rig.run.settings;
  // The field shows only 234. If the hidden 1 were kept, the result would be 177 instead of 77.
  s.STARTAREA = 1234;
  for (int i = 0; i < 5; ++i) rig.backend.Key(keys::kEnter);
  // Typing replaces what the field shows; the hidden digit goes with it.
  rig.backend.Type("77").Key(keys::kF10);
  Run();
  EXPECT_EQ(s.STARTAREA, 77);
}

TEST_F(FormTest, CloseGivesBackWhatTheFormCovered) {
  // In a text cell the low byte is the character and the high byte the colour, so this puts a
  // yellow A on blue as a mark in the otherwise unwritten screen.
  rig.machine.video.Write(0, 0x1E41);
  std::vector<uint16_t> before(rig.machine.video.cells().begin(),
                               rig.machine.video.cells().end());
  DrawSettingsForm(rig.context);
  CloseSettingsForm(rig.context);
  std::vector<uint16_t> after(rig.machine.video.cells().begin(),
                              rig.machine.video.cells().end());
  EXPECT_EQ(before, after);
  EXPECT_EQ(rig.dialogs.depth, 0);
}

}  // namespace
}  // namespace tarvik::testing
