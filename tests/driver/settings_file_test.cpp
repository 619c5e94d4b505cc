// The settings file: what each kind of line does to the settings, and a
// reader that survives whatever bytes the file holds.
#include "driver/settings_file.h"

#include <random>

#include "platform/dos/drive_map.h"

#include "tests/driver/driver_fixture.h"

namespace tarvik::testing {
namespace {

using namespace std::string_literals;

// A table row: its lines are written as the settings file, and expect judges the record after the
// load. Being a plain function pointer, expect takes only lambdas that capture nothing, so a row
// must carry its expected values inside its checks.
struct FileCase {
  const char* name;
  std::vector<std::string> lines;
  void (*expect)(const Settings&);
};

// Settings that differ from the empty values, so a line that changes
// nothing is seen to change nothing.
Settings Marked() {
  Settings s;
  s.CDROM = "Q";
  s.TYPE = "OLD";
  s.STARTAREA = 7;
  // Switches are 0 for off and -1 for on. GETDATE and REMOVEDATE are not both on here, because the
  // load would then switch REMOVEDATE off and the rows that expect no change would see one.
  s.GETDATE = 0;
  s.REMOVEDATE = -1;
  return s;
}

const FileCase kFileCases[] = {
    {"comments blanks and lines without equals change nothing",
     {"% a comment", "", "   ", "CDROM E", "   %CDROM=E", "%CDROM=E", "=E", "NOSUCHKEY=1"},
     [](const Settings& s) {
       // "CDROM E" has no equals sign, "=E" has no key, and a percent sign comments out a
       // well-formed pair even after leading blanks, so the Q stays.
       EXPECT_EQ(s.CDROM, "Q");
       EXPECT_EQ(s.TYPE, "OLD");
       EXPECT_EQ(s.STARTAREA, 7);
       EXPECT_EQ(s.REMOVEDATE, -1);
     }},
    {"key and value trimmed and upper-cased",
     {"cdrom = e", "  type=cd-rom files  ", "Storage=c:\\max\\files\\"},
     [](const Settings& s) {
       EXPECT_EQ(s.CDROM, "E");
       EXPECT_EQ(s.TYPE, "CD-ROM FILES");
       EXPECT_EQ(s.STORAGE, "C:\\MAX\\FILES\\");
     }},
    {"value keeps further equals signs; an empty value empties the text",
     {"TYPE=A=B", "CDROM="},
     [](const Settings& s) {
       // The first equals sign alone splits the line, so TYPE=A=B gives "A=B". "CDROM=" still
       // counts as a setting and overwrites the Q with empty text.
       EXPECT_EQ(s.TYPE, "A=B");
       EXPECT_EQ(s.CDROM, "");
     }},
    {"numbers round a half to the even neighbour; no number gives 0",
     {"STARTAREA=12.5", "LINELENGTH=13.5", "LEFTMARGIN=ABC", "STARTCOLUMN=-7.6", "ENDCOLUMN=15XYZ"},
     [](const Settings& s) {
       // 12.5 and 13.5 are both ties and go to the even 12 and 14; -7.6 is no tie and goes to -8.
       // ABC has no leading digits and gives 0, while 15XYZ keeps the 15 read before the letters.
       EXPECT_EQ(s.STARTAREA, 12);
       EXPECT_EQ(s.LINELENGTH, 14);
       EXPECT_EQ(s.LEFTMARGIN, 0);
       EXPECT_EQ(s.STARTCOLUMN, -8);
       EXPECT_EQ(s.ENDCOLUMN, 15);
     }},
    {"numbers beyond 16 bits are clamped, never wrapped",
     {"STARTAREA=40000", "LINELENGTH=-40000", "LEFTMARGIN=65537", "STARTCOLUMN=32767.5"},
     [](const Settings& s) {
       // Wrapping to 16 bits would turn 40000 into -25536 and 65537 into a believable 1. The half
       // in 32767.5 would round up to 32768, so the limit has to hold after rounding too.
       EXPECT_EQ(s.STARTAREA, 32767);
       EXPECT_EQ(s.LINELENGTH, -32768);
       EXPECT_EQ(s.LEFTMARGIN, 32767);
       EXPECT_EQ(s.STARTCOLUMN, 32767);
     }},
    {"ADDFILES, on the form or not, is a switch as the others",
     {"addfiles = true"},
     [](const Settings& s) { EXPECT_EQ(s.ADDFILES, -1); }},
    {"only TRUE switches on",
     {"GETDATE=yes", "MAKEMULTI=Y", "SINGLELINE=1", "getdescription=True", "ADDFILES=YES"},
     [](const Settings& s) {
       EXPECT_EQ(s.ADDFILES, 0);
       EXPECT_EQ(s.GETDATE, 0);
       EXPECT_EQ(s.MAKEMULTI, 0);
       EXPECT_EQ(s.SINGLELINE, 0);
       EXPECT_EQ(s.GETDESCRIPTION, -1);
     }},
    {"MAKEMULTI wins over SINGLELINE, GETDATE over REMOVEDATE",
     {"MAKEMULTI=TRUE", "SINGLELINE=TRUE", "GETDATE=TRUE", "REMOVEDATE=TRUE"},
     [](const Settings& s) {
       // In each pair the losing key stands later in the file, so a plain rule of last line wins
       // would give the opposite result.
       EXPECT_EQ(s.MAKEMULTI, -1);
       EXPECT_EQ(s.SINGLELINE, 0);
       EXPECT_EQ(s.GETDATE, -1);
       EXPECT_EQ(s.REMOVEDATE, 0);
     }},
    {"a key given twice takes its last value",
     {"STARTAREA=3", "STARTAREA=9"},
     [](const Settings& s) { EXPECT_EQ(s.STARTAREA, 9); }},
    {"DRIVE lines are the platform's and leave the settings alone",
     {"DRIVE D = /media/cdrom", "DRIVE C = ."},
     [](const Settings& s) { EXPECT_EQ(s.CDROM, "Q"); }},
};

TEST(LoadSettings, EachKindOfLine) {
  for (const FileCase& fc : kFileCases) {
    SCOPED_TRACE(fc.name);
    DriverRig rig;
    rig.c_drive.Write("TARVIK.CFG", CrLf(fc.lines));
    rig.run.settings = Marked();
    EXPECT_TRUE(LoadSettings(rig.context));
    fc.expect(rig.run.settings);
    EXPECT_FALSE(rig.machine.files.IsOpen(rig.run.ControlFileNumber + 1));
  }
}

// The file the tests write from a record reads back as that record, every
// switch both ways, so a test that writes a settings file gets what it meant.
TEST(LoadSettings, SettingsWrittenAsAFileReadBackTheSame) {
  DriverRig rig;
  Settings other = GoodSettings(rig.c_drive);
  other.STARTAREA = 3;
  other.GETDESCRIPTION = -1;
  other.MAKEMULTI = 0;
  other.SINGLELINE = -1;
  other.REMOVEDATE = 0;
  other.GETDATE = -1;
  other.MAXIMUS = "UNIX";
  for (const Settings& written : {GoodSettings(rig.c_drive), other}) {
    rig.c_drive.Write("TARVIK.CFG", CrLf(SettingsFileLines(written)));
    rig.run.settings = Marked();
    EXPECT_TRUE(LoadSettings(rig.context));
    EXPECT_EQ(SettingsFileLines(rig.run.settings), SettingsFileLines(written));
  }
}

// MAXIMUS names the Maximus that reads the output: UNIX gives every file
// written LF line ends, any other value the DOS line end; a cycle that finds
// no settings file keeps what the last one read.
TEST(LoadSettings, MaximusKeyGivesTheFilesTheirLineEnd) {
  struct Case {
    std::vector<std::string> lines;
    const char* maximus;
    const char* line_end;
  };
  for (const Case& c : {Case{{"CDROM=D"}, "", "\r\n"}, Case{{"maximus = unix"}, "UNIX", "\n"},
                        Case{{"MAXIMUS=DOS"}, "DOS", "\r\n"},
                        Case{{"MAXIMUS=UNIX", "MAXIMUS=LINUX"}, "LINUX", "\r\n"},
                        Case{{"MAXIMUS=UNIX2"}, "UNIX2", "\r\n"}}) {
    DriverRig rig;
    rig.c_drive.Write("TARVIK.CFG", CrLf(c.lines));
    EXPECT_TRUE(LoadSettings(rig.context));
    EXPECT_EQ(rig.run.settings.MAXIMUS, c.maximus) << c.lines.back();
    EXPECT_EQ(rig.machine.files.LineEnd(), c.line_end) << c.lines.back();
    std::filesystem::remove(rig.c_drive / "TARVIK.CFG");
    EXPECT_TRUE(LoadSettings(rig.context));
    EXPECT_EQ(rig.machine.files.LineEnd(), c.line_end) << c.lines.back();
  }
}

TEST(LoadSettings, MissingFileKeepsValuesButAppliesSwitchRules) {
  DriverRig rig;
  rig.run.settings = Marked();
  rig.run.settings.GETDATE = -1;
  EXPECT_TRUE(LoadSettings(rig.context));
  EXPECT_EQ(rig.run.settings.CDROM, "Q");
  EXPECT_EQ(rig.run.settings.REMOVEDATE, 0);
}

TEST(LoadSettings, LastLineWithoutLineEndAndLoneLineFeeds) {
  DriverRig rig;
  rig.c_drive.Write("TARVIK.CFG", "CDROM=E\nTYPE=X\rSTARTAREA=5");
  EXPECT_TRUE(LoadSettings(rig.context));
  EXPECT_EQ(rig.run.settings.CDROM, "E");
  EXPECT_EQ(rig.run.settings.TYPE, "X");
  EXPECT_EQ(rig.run.settings.STARTAREA, 5);
}

TEST(LoadSettings, SurvivesRandomBytesNulsAndHugeLines) {
  DriverRig rig;
  std::mt19937 random(1994);
  std::string garbage;
  for (int i = 0; i < 100000; ++i) {
    char ch = static_cast<char>(random() & 0xff);
    if (ch == 0x1a) ch = 0;  // Ctrl-Z would end the file before the last line
    garbage += ch;
  }
  // The whole file within the most a settings file may hold.
  std::string huge_line = "TYPE=" + std::string(800 * 1024, 'W');
  std::string digits = "LEFTMARGIN=" + std::string(100000, '9');
  rig.c_drive.Write("TARVIK.CFG", garbage + "\r\n" + huge_line + "\r\n" + digits +
                                      "\r\n\0\0CDROM=E\0\0\r\n"s + "ACCESS=NORMAL\r\n");
  EXPECT_TRUE(LoadSettings(rig.context));
  EXPECT_EQ(rig.run.settings.TYPE.size(), 800u * 1024);
  EXPECT_EQ(rig.run.settings.LEFTMARGIN, 32767);
  EXPECT_EQ(rig.run.settings.CDROM, "E");
  EXPECT_EQ(rig.run.settings.ACCESS, "NORMAL");
}

// A settings file of up to 1 MiB is read whole and a longer one refused
// whole, by both of its readers: the platform's, which maps the drives of its
// DRIVE lines, and LoadSettings. A file refused by one reader only gives its
// settings with the host's root as C:, where the control file is then made.
TEST(LoadSettings, ReadWholeOrRefusedWholeByBothReaders) {
  constexpr size_t kMost = platform::kMostSettingsBytes;
  struct Case {
    const char* name;
    size_t size;      // of the whole file
    bool drive_last;  // the DRIVE line after the padding, not before it
    bool read;
  };
  const Case cases[] = {
      {"just under the bound", kMost - 1, false, true},
      {"exactly the bound, the DRIVE line last", kMost, true, true},
      {"one byte over", kMost + 1, false, false},
      {"DRIVE line past the bound", kMost + 65536, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRig rig;
    rig.c_drive.MakeFolder("BBS");
    const std::string drive = "DRIVE K = BBS\r\n";
    const std::string head = "CDROM=E\r\n" + (c.drive_last ? "" : drive);
    const std::string tail = c.drive_last ? drive : "";
    const std::string padding =
        "%" + std::string(c.size - head.size() - tail.size() - 3, 'x') + "\r\n";
    const std::string file = head + padding + tail;
    ASSERT_EQ(file.size(), c.size);
    rig.c_drive.Write("TARVIK.CFG", file);
    rig.machine.dos.ConfigureFromHost(rig.c_drive / "TARVIK.EXE", rig.c_drive.path(),
                                      rig.c_drive / "TARVIK.CFG");
    EXPECT_EQ(rig.machine.dos.DriveFolder('K'), c.read ? rig.c_drive / "BBS" : "");
    rig.run.settings = Marked();
    EXPECT_EQ(LoadSettings(rig.context, rig.machine.dos.SettingsPath()), c.read);
    EXPECT_EQ(rig.run.settings.CDROM, c.read ? "E" : "Q");
    EXPECT_FALSE(rig.machine.files.IsOpen(rig.run.ControlFileNumber + 1));
  }
}

TEST(ReadSettingNumber, PlainDecimalNumbers) {
  // Reading stops at the first character that cannot continue a plain decimal: 1E3 gives 1, since
  // exponents are not read, and 0x10 gives 0. Ties go to the even neighbour, so 1.5 and 2.5 both
  // give 2, while 2.51 gives 3. A lone sign or point gives 0.
  struct {
    const char* text;
    int16_t number;
  } cases[] = {
      {"12", 12},      {"  12", 12},   {"+4", 4},      {"-4", -4},     {"0.5", 0},
      {"1.5", 2},      {"2.5", 2},     {"2.51", 3},    {"2.49", 2},    {"-2.5", -2},
      {".7", 1},       {"-.7", -1},    {"", 0},        {"-", 0},       {".", 0},
      {"1E3", 1},      {"1 2", 1},     {"0x10", 0},    {"32767", 32767}, {"32768", 32767},
      {"-32768", -32768}, {"-32769", -32768}, {"99999999999999999999", 32767},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadSettingNumber(c.text), c.number) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace tarvik::testing
