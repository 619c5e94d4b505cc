// The tests of the settings: their messages, the rewritten settings, the
// probes of directories and the opening of the control file.
#include "driver/settings_validation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/text_files.h"
#include "tests/driver/driver_fixture.h"

namespace tarvik::testing {
namespace {

constexpr const char* kPress = "Press <ANY KEY> to continue.";

// Runs one test, answering its message (when one comes) with a key, and
// gives back the screen as the message showed it ("" when none came).
struct Outcome {
  // -1 for a pass and 0 for a failure. A pass may still come with a message, as with an ENDCOLUMN
  // of 35.
  int16_t ok;
  std::string message_screen;
};

// The value is passed by reference because the test under it may rewrite it, trimmed or with a
// backslash added, and callers check that as well. The queued key answers one message only, so a
// test that asks a question has to queue its own answer and call ValidateSetting directly.
Outcome Validate(DriverRig& rig, const std::string& name, std::string& value) {
  std::string seen;
  // When no message comes, the callback runs later, from the loop that empties the script. The
  // flag is off by then, so the plain screen is not taken for a message.
  bool during = true;
  rig.backend.Then([&] {
    if (during) seen = rig.Dump();
  }).Key("x");
  // Neither a pass nor a failure, so a test that never sets the result cannot be mistaken for
  // either.
  int16_t ok = 99;
  ValidateSetting(rig.context, name, value, ok);
  during = false;
  // A test without a message leaves its key unread: take it out, so the
  // next test starts on an empty keyboard.
  while (!rig.backend.ScriptDone()) rig.machine.keyboard.ReadKey();
  rig.machine.keyboard.Clear();
  return {ok, seen};
}

// ValidateAll goes on after a failure instead of stopping at the first. The six messages belong to
// TYPE, CTLFILE, STARTAREA, LEFTMARGIN, LINELENGTH and STARTCOLUMN, in that order. ENDCOLUMN gives
// none, since an end that equals the start passes.
TEST(ValidateAll, EmptySettingsGiveSixMessagesInOrder) {
  DriverRig rig;
  // The rig has a drive C, so this setting passes and the first message is the one for TYPE.
  rig.run.settings.CDROM = "C";
  rig.run.ControlFileNumber = 1;
  std::vector<std::string> screens;
  for (int i = 0; i < 6; ++i) {
    rig.backend.Then([&] { screens.push_back(rig.Dump()); }).Key("x");
  }
  EXPECT_EQ(ValidateAll(rig.context), 0);
  // Has to stop the test when the count is wrong, since the loop below reads screens by index up
  // to 5.
  ASSERT_EQ(screens.size(), 6u);
  EXPECT_TRUE(rig.backend.ScriptDone());
  // Two pieces from each message, most of them near its beginning and its end, so that a box cut
  // short is noticed.
  const char* expected[6][2] = {
      {"Please enter the TYPE of Filearea for this CD-ROM.",
       "Please edit the \"TYPE\" field on the Edit Screen."},
      {"Subdirectory or File Name appear to be invalid names.",
       "Please edit \"Location and *.CTL name desired\" on Edit Screen."},
      {"STARTING FILE AREA NUMBER must be greater than 0",
       "Please edit \"STARTING Area Number\" on Edit Screen."},
      {"The Left Margin setting has to be greater than 0 and",
       "less than 55. Please re-check the LEFT MARGIN value."},
      {"The length of the description line has to", "re-check the LINE LENGTH value."},
      {"Usually, the first twelve columns contain the",
       "the file listings for the correct column."},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(screens[i].find(expected[i][0]), std::string::npos) << screens[i];
    EXPECT_NE(screens[i].find(expected[i][1]), std::string::npos) << screens[i];
    EXPECT_NE(screens[i].find(kPress), std::string::npos);
  }
  // Empty directories become the root of the current drive, where the probe
  // succeeded and left nothing behind.
  EXPECT_EQ(rig.run.settings.STORAGE, "\\");
  EXPECT_EQ(rig.run.settings.UPLOAD, "\\");
  EXPECT_FALSE(rig.c_drive.Exists("TEST.$$$"));
  // Every box was closed again.
  EXPECT_EQ(rig.dialogs.depth, 0);
}

TEST(ValidateAll, GoodSettingsPassAndEndColumnDoesNotDrift) {
  DriverRig rig;
  rig.run.settings = GoodSettings(rig.c_drive);
  rig.run.ControlFileNumber = 1;
  EXPECT_EQ(ValidateAll(rig.context), -1);
  EXPECT_TRUE(rig.machine.files.IsOpen(1));
  // The second pass works on the values the first one stored, so a column shifted at each pass
  // would no longer be 31. It also closes and reopens the control file, and as nothing was written
  // to it, no question about an existing file comes up.
  EXPECT_EQ(ValidateAll(rig.context), -1);
  EXPECT_EQ(rig.run.settings.ENDCOLUMN, 31);
  EXPECT_EQ(rig.run.settings.STARTCOLUMN, 14);
  EXPECT_EQ(rig.run.settings.STARTAREA, 12);
  EXPECT_EQ(rig.run.settings.SINGLELINE, -1);
  EXPECT_EQ(rig.run.settings.MAKEMULTI, 0);
}

TEST(ValidateSetting, StorageWithoutBackslashKeepsAnExistingProbeFile) {
  DriverRig rig;
  // The name the directory probe uses first is already taken, so the probe has to find another
  // name and leave this file's contents alone.
  rig.c_drive.Write("MAX/FILES/TEST.$$$", "the operator's own file");
  std::string value = "  C:\\MAX\\FILES ";
  Outcome o = Validate(rig, "STORAGE", value);
  EXPECT_EQ(o.ok, -1);
  EXPECT_EQ(o.message_screen, "");
  // The blanks are trimmed and the missing backslash is added, and the caller's string is
  // rewritten with the result.
  EXPECT_EQ(value, "C:\\MAX\\FILES\\");
  EXPECT_EQ(rig.c_drive.Read("MAX/FILES/TEST.$$$"), "the operator's own file");
  // Nothing else was left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e :
       std::filesystem::directory_iterator(rig.c_drive / "MAX/FILES")) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

// Two kinds of failure are kept apart: a well-formed path whose folder is missing, and a path that
// is no valid name, with a blank inside it or a doubled backslash. The last line of the message
// names the field of the setting that was tested.
TEST(ValidateSetting, DirectoryFailures) {
  struct {
    const char* name;
    const char* value;
    const char* message;
    const char* please;
  } cases[] = {
      {"STORAGE", "C:\\NOSUCH", "Subdirectory does NOT EXIST or cannot be found.",
       "Please edit \"Location to place FILES###.BBS\" on Edit Screen."},
      {"UPLOAD", "C:\\NOSUCH\\", "Subdirectory does NOT EXIST or cannot be found.",
       "Please edit \"Default UPLOAD Subdirectory\" on Edit Screen."},
      {"UPLOAD", "C:\\MY UPLOADS", "Subdirectory or File Name appear to be invalid names.",
       "Please edit \"Default UPLOAD Subdirectory\" on Edit Screen."},
      {"STORAGE", "C:\\\\MAX", "Subdirectory or File Name appear to be invalid names.",
       "Please edit \"Location to place FILES###.BBS\" on Edit Screen."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    DriverRig rig;
    std::string value = c.value;
    Outcome o = Validate(rig, c.name, value);
    EXPECT_EQ(o.ok, 0);
    EXPECT_NE(o.message_screen.find(c.message), std::string::npos) << o.message_screen;
    EXPECT_NE(o.message_screen.find(c.please), std::string::npos);
    // The backslash is added even when the test fails: C:\NOSUCH comes back as C:\NOSUCH\.
    EXPECT_EQ(value.back(), '\\');
  }
}

// In these cases only an unknown name followed by a slash is refused. FOOBAR passes without a
// slash and /5 passes without a name, while NOR/5 shows that a shortened level name is accepted
// before the slash.
TEST(ValidateSetting, AccessLevels) {
  struct {
    const char* value;
    int16_t ok;
    const char* stored;
  } cases[] = {
      {"NORMAL", -1, "NORMAL"}, {"sysop/2", -1, "SYSOP/2"}, {"NOR", -1, "NOR"},
      {"FOOBAR", -1, "FOOBAR"}, {"NOR/5", -1, "NOR/5"},     {"/5", -1, "/5"},
      {"FOO/1", 0, "FOO/1"},    {" xyz/9 ", 0, "XYZ/9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    DriverRig rig;
    rig.run.settings.ACCESS = c.value;
    // The setting itself is handed over as the value, so the trimmed and upper-cased text lands
    // directly in the record: " xyz/9 " becomes XYZ/9 even though it is refused.
    Outcome o = Validate(rig, "ACCESS", rig.run.settings.ACCESS);
    EXPECT_EQ(o.ok, c.ok);
    EXPECT_EQ(rig.run.settings.ACCESS, c.stored);
    if (c.ok == 0) {
      EXPECT_NE(o.message_screen.find(std::string(c.stored) +
                                      " is not a legal security level for Maximus."),
                std::string::npos);
      EXPECT_NE(o.message_screen.find("Please edit \"Maximus ACCESS Level for CD\""),
                std::string::npos);
    } else {
      EXPECT_EQ(o.message_screen, "");
    }
  }
}

// The number cases sit on both sides of each limit: 54 and 55, 29 and 30, 1023 and 1024, 12 and
// 13. A refused number is stored all the same. A switch takes Y, N, TRUE or FALSE in capitals; the
// other texts tried here switch it off with a message, yet still count as a pass.
TEST(ValidateSetting, NumbersAndSwitches) {
  struct {
    const char* name;
    const char* value;
    int16_t ok;
    const char* message;  // "" for none
    // Given separately from the name because the two can differ: PROMPTDESC is kept in
    // GETDESCRIPTION.
    int16_t Settings::*field;
    int16_t stored;
  } cases[] = {
      {"STARTAREA", "0", 0, "STARTING FILE AREA NUMBER must be greater than 0",
       &Settings::STARTAREA, 0},
      {"STARTAREA", "-3", 0, "STARTING FILE AREA NUMBER must be greater than 0",
       &Settings::STARTAREA, -3},
      {"STARTAREA", " 1", -1, "", &Settings::STARTAREA, 1},
      {"STARTAREA", "99999", -1, "", &Settings::STARTAREA, 32767},
      {"LEFTMARGIN", "54", -1, "", &Settings::LEFTMARGIN, 54},
      {"LEFTMARGIN", "55", 0, "less than 55. Please re-check the LEFT MARGIN value.",
       &Settings::LEFTMARGIN, 55},
      {"LEFTMARGIN", "0", 0, "The Left Margin setting has to be greater than 0 and",
       &Settings::LEFTMARGIN, 0},
      {"LINELENGTH", "29", 0, "be at least 30 and less than 1024. Please", &Settings::LINELENGTH,
       29},
      {"LINELENGTH", "30", -1, "", &Settings::LINELENGTH, 30},
      {"LINELENGTH", "1023", -1, "", &Settings::LINELENGTH, 1023},
      {"LINELENGTH", "1024", 0, "re-check the LINE LENGTH value.", &Settings::LINELENGTH, 1024},
      {"STARTCOLUMN", "12", 0, "the name of the files.  Please re-check",
       &Settings::STARTCOLUMN, 12},
      {"STARTCOLUMN", "13", -1, "", &Settings::STARTCOLUMN, 13},
      {"ENDCOLUMN", "19", 0, "The ENDING Column is less than the STARTING", &Settings::ENDCOLUMN,
       19},
      {"ENDCOLUMN", "20", -1, "", &Settings::ENDCOLUMN, 20},
      {"ENDCOLUMN", "34", -1, "", &Settings::ENDCOLUMN, 34},
      {"ENDCOLUMN", "35", -1, "Perhaps you should exit program and re-check files.",
       &Settings::ENDCOLUMN, 35},
      {"PROMPTDESC", "Y", -1, "", &Settings::GETDESCRIPTION, -1},
      {"MAKEMULTI", "TRUE", -1, "", &Settings::MAKEMULTI, -1},
      {"SINGLELINE", "N", -1, "", &Settings::SINGLELINE, 0},
      {"REMOVEDATE", "FALSE", -1, "", &Settings::REMOVEDATE, 0},
      {"PROMPTDESC", "", -1, "Will set \"Get Description Prompt\" to FALSE",
       &Settings::GETDESCRIPTION, 0},
      {"MAKEMULTI", "y", -1, "Will set \"Make Multi-Line Description\" to FALSE",
       &Settings::MAKEMULTI, 0},
      {"SINGLELINE", "YES", -1, "Will set \"Single Line Description\" to FALSE",
       &Settings::SINGLELINE, 0},
      {"REMOVEDATE", "1", -1, "Will set \"Remove SIZE/DATE fields\" to FALSE",
       &Settings::REMOVEDATE, 0},
      {"GETDATE", "T", -1, "Will set \"Get SIZE/DATE fields\" to FALSE", &Settings::GETDATE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    DriverRig rig;
    // ENDCOLUMN is judged against this start: 19 lies before it and fails, 20 to 34 pass silently,
    // and 35 passes with a warning.
    rig.run.settings.STARTCOLUMN = 20;
    // 77 is stored by none of the cases, so the check below proves that the test wrote the field.
    // It comes after the start column so that the STARTCOLUMN cases begin with 77 too.
    rig.run.settings.*(c.field) = 77;
    std::string value = c.value;
    Outcome o = Validate(rig, c.name, value);
    EXPECT_EQ(o.ok, c.ok);
    EXPECT_EQ(rig.run.settings.*(c.field), c.stored);
    // Looks at the first character, which is the terminating zero when no message is expected.
    if (*c.message) {
      EXPECT_NE(o.message_screen.find(c.message), std::string::npos) << o.message_screen;
      EXPECT_NE(o.message_screen.find(kPress), std::string::npos);
    } else {
      EXPECT_EQ(o.message_screen, "");
    }
  }
}

TEST(ValidateSetting, CdromAndType) {
  DriverRig rig;
  std::string value = " C ";
  EXPECT_EQ(Validate(rig, "CDROM", value).ok, -1);
  EXPECT_EQ(value, "C");
  // Q is not mapped in this rig, and an empty drive is refused with the same message.
  for (const char* bad : {"Q", ""}) {
    value = bad;
    Outcome o = Validate(rig, "CDROM", value);
    EXPECT_EQ(o.ok, 0);
    EXPECT_NE(o.message_screen.find("Invalid CD-ROM Drive entered.  Can not access the drive."),
              std::string::npos);
    EXPECT_NE(o.message_screen.find("Please edit \"CD-ROM Drive to search\" on Edit Screen."),
              std::string::npos);
  }
  value = "   ";
  EXPECT_EQ(Validate(rig, "TYPE", value).ok, 0);
  value = " cd ";
  EXPECT_EQ(Validate(rig, "TYPE", value).ok, -1);
  // TYPE is trimmed but keeps its case here, unlike ACCESS, which comes back in capitals.
  EXPECT_EQ(value, "cd");
  // A name that is no setting (matching is exact: upper case) fails and
  // says so, rather than passing what nothing tested.
  for (const char* name : {"NOSUCHTEST", "cdrom", ""}) {
    value = "anything";
    Outcome o = Validate(rig, name, value);
    EXPECT_EQ(o.ok, 0) << name;
    EXPECT_NE(o.message_screen.find("There is no setting named " + std::string(name) + "."),
              std::string::npos)
        << name;
    EXPECT_EQ(value, "anything");
  }
}

// The control file: cut name, question with append and overwrite, small
// files emptied without a question.
class ControlFileTest : public ::testing::Test {
 protected:
  // The folder is there but no control file is, so each test decides what stands at MAX/AREAS.CTL.
  // The tests below reach the opened file by the same number, 1.
  ControlFileTest() {
    rig.run.ControlFileNumber = 1;
    rig.c_drive.MakeFolder("MAX");
  }
  // Writes a line through the open control file and closes it.
  void WriteThrough(const std::string& line) {
    // A failed assertion leaves only this helper, not the test that called it. Its use is to avoid
    // writing to a number that is not open.
    ASSERT_TRUE(rig.machine.files.IsOpen(1));
    EXPECT_EQ(rig.machine.files.WriteLine(1, line), 0);
    EXPECT_EQ(rig.machine.files.Close(1), 0);
  }
  DriverRig rig;
};

TEST_F(ControlFileTest, LongBaseNameIsCutAndNewFileOpened) {
  std::string value = "c:\\max\\fileareas.ctl";
  Outcome o = Validate(rig, "CTLFILE", value);
  EXPECT_EQ(o.ok, -1);
  // The nine letters of "fileareas" are cut to the eight a DOS name may have, and the extension
  // stays.
  EXPECT_EQ(value, "C:\\MAX\\FILEAREA.CTL");
  WriteThrough("FileArea 1");
  EXPECT_EQ(rig.c_drive.Read("MAX/FILEAREA.CTL"), "FileArea 1\r\n");
}

TEST_F(ControlFileTest, ExistingFileAnsweredYesIsAppended) {
  rig.c_drive.Write("MAX/AREAS.CTL", "FileArea 1\r\n");
  std::string question;
  rig.backend.Then([&] { question = rig.Dump(); }).Key("y");
  std::string value = "C:\\MAX\\AREAS.CTL";
  // Starts as a failure, so the -1 below can only come from the test.
  int16_t ok = 0;
  ValidateSetting(rig.context, "CTLFILE", value, ok);
  EXPECT_EQ(ok, -1);
  EXPECT_NE(question.find("C:\\MAX\\AREAS.CTL already exists.  Should we add"),
            std::string::npos)
      << question;
  EXPECT_NE(question.find("these areas to this file (Y or N)?"), std::string::npos);
  // The question was put together in this buffer and must not be left there to turn up in the next
  // message.
  EXPECT_TRUE(rig.run.MessageBuffer.empty());
  WriteThrough("FileArea 2");
  EXPECT_EQ(rig.c_drive.Read("MAX/AREAS.CTL"), "FileArea 1\r\nFileArea 2\r\n");
}

// Answering n only chooses replacement; the old contents go when the first line is written. Until
// then a run that is given up costs the operator nothing, and the file can be tested again as if
// untouched.
TEST_F(ControlFileTest, ExistingFileAnsweredNoIsKeptUntilTheFirstWriteAndAskedAgain) {
  rig.c_drive.Write("MAX/AREAS.CTL", "FileArea 1\r\n");
  rig.backend.Key("n");
  std::string value = "C:\\MAX\\AREAS.CTL";
  int16_t ok = 0;
  ValidateSetting(rig.context, "CTLFILE", value, ok);
  EXPECT_EQ(ok, -1);
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_TRUE(rig.machine.files.IsOpen(1));
  EXPECT_EQ(rig.c_drive.Read("MAX/AREAS.CTL"), "FileArea 1\r\n");
  // The second test (as ValidateAll makes it) finds the file as it was and
  // asks again; its answer is the one that counts.
  std::string question;
  rig.backend.Then([&] { question = rig.Dump(); }).Key("n");
  ValidateSetting(rig.context, "CTLFILE", value, ok);
  EXPECT_EQ(ok, -1);
  EXPECT_NE(question.find("already exists.  Should we add"), std::string::npos) << question;
  EXPECT_EQ(rig.c_drive.Read("MAX/AREAS.CTL"), "FileArea 1\r\n");
  WriteThrough("FileArea 7");
  // Only the new line is left. Had the file been opened for appending, FileArea 1 would still
  // stand before it.
  EXPECT_EQ(rig.c_drive.Read("MAX/AREAS.CTL"), "FileArea 7\r\n");
}

TEST_F(ControlFileTest, OneByteFileIsReplacedWithoutQuestion) {
  // A lone Ctrl-Z, the DOS end-of-file mark. No key is queued, because a file this small is to be
  // replaced without asking.
  rig.c_drive.Write("MAX/AREAS.CTL", "\x1a");
  std::string value = "C:\\MAX\\AREAS.CTL";
  int16_t ok = 0;
  ValidateSetting(rig.context, "CTLFILE", value, ok);
  EXPECT_EQ(ok, -1);
  EXPECT_TRUE(rig.backend.ScriptDone());
  // Here too the replacement waits for the first write, so the byte is still there after the test.
  EXPECT_EQ(rig.c_drive.Read("MAX/AREAS.CTL"), "\x1a");
  WriteThrough("X");
  EXPECT_EQ(rig.c_drive.Read("MAX/AREAS.CTL"), "X\r\n");
}

TEST_F(ControlFileTest, FileThatCannotBeCreated) {
  // The parent folder is missing, and the test does not create it: the setting fails and number 1
  // stays closed.
  std::string value = "C:\\NOSUCH\\AREAS.CTL";
  Outcome o = Validate(rig, "CTLFILE", value);
  EXPECT_EQ(o.ok, 0);
  EXPECT_NE(o.message_screen.find("Subdirectory or file can not be created."), std::string::npos);
  EXPECT_FALSE(rig.machine.files.IsOpen(1));
}

TEST_F(ControlFileTest, OpenedControlFileIsClosedByTheNextTest) {
  std::string value = "C:\\MAX\\AREAS.CTL";
  int16_t ok = 0;
  ValidateSetting(rig.context, "CTLFILE", value, ok);
  ASSERT_TRUE(rig.machine.files.IsOpen(1));
  value = "C:\\MAX\\OTHER.CTL";
  // Uses the same file number, so the first control file has to be closed before this one can be
  // opened.
  ValidateSetting(rig.context, "CTLFILE", value, ok);
  EXPECT_EQ(ok, -1);
  WriteThrough("B");
  EXPECT_EQ(rig.c_drive.Read("MAX/OTHER.CTL"), "B\r\n");
  // Made by the first test and given nothing: taken away again.
  EXPECT_FALSE(rig.c_drive.Exists("MAX/AREAS.CTL"));
}

// What is no file under the control file's name is told plainly and left as
// it was: not deleted, not replaced, no target made for a link to nothing.
TEST_F(ControlFileTest, WhatIsNoFileIsToldAndLeftAsItWas) {
  namespace fs = std::filesystem;
  const std::string path = rig.c_drive / "MAX/AREAS.CTL";
  struct {
    const char* name;
    std::function<void()> make;
    const char* message;
  } cases[] = {
      {"named pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
       "C:\\MAX\\AREAS.CTL is a named pipe, not a file."},
      {"link to /dev/null", [&] { fs::create_symlink("/dev/null", path); },
       "C:\\MAX\\AREAS.CTL is a link to a device, not a file."},
      {"link to /dev/full", [&] { fs::create_symlink("/dev/full", path); },
       "C:\\MAX\\AREAS.CTL is a link to a device, not a file."},
      {"dangling link", [&] { fs::create_symlink(rig.c_drive / "ELSEWHERE/AREAS.CTL", path); },
       "C:\\MAX\\AREAS.CTL is a link to a file that is not there."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    struct stat before {};
    // lstat looks at the link itself. stat would follow it and report the device, or fail where
    // the target is missing.
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    std::string value = "C:\\MAX\\AREAS.CTL";
    Outcome o = Validate(rig, "CTLFILE", value);
    EXPECT_EQ(o.ok, 0);
    EXPECT_NE(o.message_screen.find(c.message), std::string::npos) << o.message_screen;
    EXPECT_NE(o.message_screen.find("Please edit \"Location and *.CTL name desired\""),
              std::string::npos);
    EXPECT_FALSE(rig.machine.files.IsOpen(1));
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    // The same inode and mode show that the entry was not deleted and made anew under its old
    // name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_FALSE(fs::exists(rig.c_drive / "ELSEWHERE"));
    // Removes the pipe or the link but not what the link points to. The cases share one rig, so
    // the next one needs the name free.
    fs::remove(path);
  }
}

// A control file that was not there is made by its test and held; closed
// with nothing written (a later setting failed, the operator left), it is
// taken away again: no empty control file stays behind.
TEST_F(ControlFileTest, AFileMadeByTheTestIsTakenAwayWhenNothingIsWritten) {
  rig.run.settings = GoodSettings(rig.c_drive);
  // CTLFILE is tested before STARTAREA, so the control file has already been made when this value
  // fails.
  rig.run.settings.STARTAREA = 0;
  // The callback does nothing; the key is there to close the STARTAREA message.
  rig.backend.Then([] {}).Key("x");
  EXPECT_EQ(ValidateAll(rig.context), 0);
  EXPECT_TRUE(rig.c_drive.Exists("MAX/AREAS.CTL"));
  rig.machine.files.CloseAll();
  EXPECT_FALSE(rig.c_drive.Exists("MAX/AREAS.CTL"));
}

// The control file held by another run: the box says so before any
// question, and the file is not opened; a batch run's test shows no box.
TEST_F(ControlFileTest, AFileHeldByAnotherRunIsInUse) {
  rig.c_drive.Write("MAX/AREAS.CTL", "FileArea 1\r\n");
  // A second set of DOS and file objects over the same host folder plays the other run and holds
  // the file open until its CloseAll.
  platform::Dos other_dos;
  other_dos.MapDrive('C', rig.c_drive.path());
  platform::TextFiles other(other_dos);
  ASSERT_EQ(other.Open(1, "C:\\MAX\\AREAS.CTL", platform::FileMode::kAppend), platform::kOk);
  std::string value = "C:\\MAX\\AREAS.CTL";
  Outcome o = Validate(rig, "CTLFILE", value);
  EXPECT_EQ(o.ok, 0);
  EXPECT_NE(o.message_screen.find("C:\\MAX\\AREAS.CTL is in use by another TARVIK run"),
            std::string::npos)
      << o.message_screen;
  EXPECT_EQ(o.message_screen.find("already exists"), std::string::npos);
  EXPECT_TRUE(rig.run.ControlFileInUse);
  EXPECT_FALSE(rig.machine.files.IsOpen(1));
  // With the choice made beforehand the test has nothing to ask. The file is still held, so the
  // failure shows only in the result and in ControlFileInUse.
  rig.run.ExistingControlFile = ControlFileChoice::kReplace;
  o = Validate(rig, "CTLFILE", value);
  EXPECT_EQ(o.ok, 0);
  EXPECT_EQ(o.message_screen, "");
  EXPECT_TRUE(rig.run.ControlFileInUse);
  other.CloseAll();
  // The same call passes once the other side has let go, and it also clears the flag left by the
  // earlier failures.
  o = Validate(rig, "CTLFILE", value);
  EXPECT_EQ(o.ok, -1);
  EXPECT_FALSE(rig.run.ControlFileInUse);
  // The choice is still kReplace, but nothing has been written yet, so the old line is there.
  EXPECT_EQ(rig.c_drive.Read("MAX/AREAS.CTL"), "FileArea 1\r\n");
}

// The probe of STORAGE and UPLOAD never touches what it finds under
// TEST.$$$: a pipe or a link to nothing stays, no target is made, and the
// folder passes with a probe of another name, which is gone afterwards.
TEST(ValidateSetting, ProbeLeavesWhatIsUnderItsNameAlone) {
  namespace fs = std::filesystem;
  struct {
    const char* name;
    // Takes the probe's path and a target outside the folder. The pipe needs only the first, the
    // link both.
    std::function<void(const std::string&, const std::string&)> make;
  } cases[] = {
      {"named pipe", [](const std::string& p, const std::string&) {
         ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
       }},
      {"dangling link", [](const std::string& p, const std::string& target) {
         fs::create_symlink(target, p);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRig rig;
    rig.c_drive.MakeFolder("MAX/FILES");
    const std::string probe = rig.c_drive / "MAX/FILES/TEST.$$$";
    const std::string target = rig.c_drive / "OUTSIDE.TXT";
    c.make(probe, target);
    std::string value = "C:\\MAX\\FILES\\";
    Outcome o = Validate(rig, "STORAGE", value);
    EXPECT_EQ(o.ok, -1);
    EXPECT_EQ(o.message_screen, "");
    struct stat st {};
    // Asks about the entry itself, so a link whose target is missing still counts as present.
    EXPECT_EQ(lstat(probe.c_str(), &st), 0);
    EXPECT_FALSE(fs::exists(target));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(rig.c_drive / "MAX/FILES")) {
      ++entries;
    }
    // The one entry is the pipe or link put there above, which also shows that the probe made
    // under another name was removed.
    EXPECT_EQ(entries, 1);
  }
}

}  // namespace
}  // namespace tarvik::testing
