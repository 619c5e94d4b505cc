// The warnings given when the settings are accepted: each kind of value with
// and without a fault Maximus would cut or misread, and the one box in the
// run of the program, after which the scan goes on as before.
#include "driver/maximus_warnings.h"

#include <string>
#include <vector>

#include "driver/settings_validation.h"
#include "driver/tarvik.h"
#include "tests/driver/driver_fixture.h"

namespace tarvik::testing {
namespace {

const char* const kNoFlags = "It gives the area no flags at all (CD is Slow, Staged and NoNew).";
const char* const kClosed = "It closes the area to everybody but the sysop.";
const char* const kBadKeys = "Maximus does not read the keys as meant.";

TEST(MaximusWarnings, EachKindOfValueWithAndWithoutAFault) {
  struct Case {
    const char* key;
    std::string value;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"TYPE", "CD", {}},
      {"TYPE", "SLOW STAGED NONEW", {}},
      {"TYPE", "HIDDEN\tDATEAUTO DATEMANUAL DATELIST FREETIME FREESIZE FREEBYTES FREE NOINDEX", {}},
      {"TYPE", "CD-ROM", {"TYPE: Maximus knows no type CD-ROM;", kNoFlags}},
      {"TYPE", "CDROM  HIDDEN X", {"TYPE: Maximus knows no type CDROM X;", kNoFlags}},
      // What follows a % or ; is no word of the Type: a comment.
      {"TYPE", "CD;CDROM", {"TYPE: Maximus ends a line at ';' and reads only \"CD\""}},
      {"TYPE", "CD %", {"TYPE: Maximus ends a line at '%' and reads only \"CD \""}},
      {"ACCESS", "NORMAL", {}},
      {"ACCESS", "HIDDEN/1", {}},
      {"ACCESS", "30/1", {}},
      {"ACCESS", "SYSOP/18AX", {}},
      {"ACCESS", "ASSTSYSOP", {}},
      {"ACCESS", "FOOBAR", {"ACCESS: Maximus knows no class FOOBAR;", kClosed}},
      {"ACCESS", "NOR", {"ACCESS: Maximus knows no class NOR;", kClosed}},
      {"ACCESS", "", {"ACCESS names no class;", kClosed}},
      {"ACCESS", "/1", {"ACCESS names no class;", kClosed}},
      {"ACCESS", "NORMAL/1Z", {"ACCESS: Z is no key (keys are 1-8 and A-X);", kBadKeys}},
      {"ACCESS", "NORMAL/09YZ9", {"ACCESS: 09YZ are no keys (keys are 1-8 and A-X);", kBadKeys}},
      {"ACCESS",
       "FOO/Z",
       {"ACCESS: Maximus knows no class FOO;", kClosed,
        "ACCESS: Z is no key (keys are 1-8 and A-X);", kBadKeys}},
      {"ACCESS", "NORMAL;X", {"ACCESS: Maximus ends a line at ';' and reads only \"NORMAL\""}},
      {"STORAGE", "C:\\MAX\\FILES\\", {}},
      {"STORAGE",
       "C:\\MAX\\FI%ES\\",
       {"STORAGE: Maximus ends a line at '%' and reads only \"C:\\MAX\\FI\""}},
      {"UPLOAD", "C:\\BBS\\UPLOAD\\", {}},
      {"UPLOAD",
       "C:\\BBS\\UP%LOAD\\",
       {"UPLOAD: Maximus ends a line at '%' and reads only \"C:\\BBS\\UP\""}},
      {"CTLFILE", "C:\\MAX\\AREAS.CTL", {}},
      {"CTLFILE", "C:\\MAX\\A;REAS.CTL",
       {"CTLFILE: Maximus ends a line at ';' and reads only \"C:\\MAX\\A\""}},
      // A long value is cut to what a box holds, the cut marked.
      {"UPLOAD",
       "C:\\" + std::string(60, 'U') + "%\\",
       {"UPLOAD: Maximus ends a line at '%' and reads only \"C:\\" + std::string(15, 'U') +
        "..."}},
  };
  for (const Case& c : cases) {
    Settings s = ValidSettings();
    const std::string key = c.key;
    std::string& field = key == "TYPE"      ? s.TYPE
                         : key == "ACCESS"  ? s.ACCESS
                         : key == "STORAGE" ? s.STORAGE
                         : key == "UPLOAD"  ? s.UPLOAD
                                            : s.CTLFILE;
    field = c.value;
    const std::vector<std::string> lines = MaximusWarnings(s);
    EXPECT_EQ(lines, c.lines) << c.key << "=" << c.value;
    for (const std::string& line : lines) EXPECT_LE(line.size(), 72u) << line;
  }
}

TEST(MaximusWarnings, TrueSizesAndDatesWithATypeThatShowsTheDisksOwn) {
  const std::vector<std::string> twice = {"GETDATE: Maximus shows the size and date twice;",
                                          "TYPE=CD DateList shows the listing's"};
  struct Case {
    std::string type;
    int16_t get_date;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CD", 0, {}},
      {"CD", -1, twice},
      {"SLOW STAGED", -1, twice},
      {"CD DATELIST", -1, {}},
      {"DATEMANUAL CD", -1, {}},
      // A DateList after a comment is no word of the Type.
      {"CD %DATELIST",
       -1,
       {twice[0], twice[1], "TYPE: Maximus ends a line at '%' and reads only \"CD \""}},
  };
  for (const Case& c : cases) {
    Settings s = ValidSettings();
    s.TYPE = c.type;
    s.GETDATE = c.get_date;
    s.REMOVEDATE = c.get_date != 0 ? 0 : -1;
    EXPECT_EQ(MaximusWarnings(s), c.lines) << c.type << " GETDATE " << c.get_date;
  }
}

TEST(MaximusWarnings, AllInOneBox) {
  Settings s;
  s.GETDATE = -1;
  s.TYPE = "CD-ROM;";
  s.ACCESS = "NOR/Z;";
  s.STORAGE = "C:\\%\\";
  s.UPLOAD = "C:\\;\\";
  s.CTLFILE = "C:\\%.CTL";
  // The most a settings record can draw, with the heading, its empty line,
  // the empty line and the request for a key: no more than a box holds.
  EXPECT_LE(MaximusWarnings(s).size() + 4, 19u);
  EXPECT_EQ(MaximusWarnings(s).size(), 13u);
}

// A rig whose C: holds the program, its settings and the BBS folders, and
// whose D: is a CD with one listing.
struct WarningRig : DriverRig {
  WarningRig() {
    c_drive.MakeFolder("MAX/FILES");
    c_drive.MakeFolder("MAX/UPLOAD");
    cd.Write("FILES.BBS", "A.ZIP  a file\r\n");
    cd.Write("A.ZIP", "");
    machine.dos.MapDrive('D', cd.path());
  }
  void Settings(const std::string& type, const std::string& access) {
    c_drive.Write("TARVIK.CFG",
                  CrLf({"CDROM=D", "TYPE=" + type, "STORAGE=C:\\MAX\\FILES\\",
                        "UPLOAD=C:\\MAX\\UPLOAD\\", "ACCESS=" + access, "FILESBBS=FILES.BBS",
                        "CTLFILE=C:\\MAX\\AREAS.CTL", "STARTAREA=12", "MAKEMULTI=TRUE",
                        "LEFTMARGIN=31", "LINELENGTH=70", "REMOVEDATE=TRUE", "STARTCOLUMN=14",
                        "ENDCOLUMN=31"}));
  }
  TempFolder cd;
};

TEST(MaximusWarnings, BoxBeforeTheScanThenTheScanAsAlways) {
  WarningRig rig;
  rig.Settings("CD-ROM", "FOOBAR");
  std::string box;
  bool scanned_before_key = false;
  rig.backend.Key(keys::kF10);
  rig.backend.Then([&] {
    box = rig.Dump();
    scanned_before_key = rig.c_drive.Exists("MAX/FILES/FILES12.BBS");
  }).Key("x");
  rig.backend.After(20).Key("n");
  EXPECT_EQ(RunProgram(rig.context), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  for (const char* line : {"Maximus will not read these settings as meant:",
                           "TYPE: Maximus knows no type CD-ROM;", kNoFlags,
                           "ACCESS: Maximus knows no class FOOBAR;", kClosed,
                           "Press <ESC> to edit the settings, <ANY KEY> to scan."}) {
    EXPECT_NE(box.find(line), std::string::npos) << line << "\n" << box;
  }
  EXPECT_FALSE(scanned_before_key);
  // The values as they were given, written as always.
  const std::string ctl = rig.c_drive.Read("MAX/AREAS.CTL");
  EXPECT_NE(ctl.find("    Type            CD-ROM\r\n"), std::string::npos) << ctl;
  EXPECT_NE(ctl.find("    ACS             FOOBAR\r\n"), std::string::npos) << ctl;
  EXPECT_TRUE(rig.c_drive.Exists("MAX/FILES/FILES12.BBS"));
}

// Escape on the box goes back to the form, which is still there, with
// nothing written; the TYPE mended there, the scan writes it.
TEST(MaximusWarnings, EscapeGoesBackToTheForm) {
  WarningRig rig;
  rig.Settings("CD-ROM", "NORMAL");
  std::string form;
  bool written_before = true;
  rig.backend.Key(keys::kF10);
  rig.backend.Key("\x1b");
  rig.backend.Then([&] {
    form = rig.Dump();
    written_before = rig.c_drive.Exists("MAX/FILES/FILES12.BBS");
  });
  // The first field, then TYPE, typed anew.
  rig.backend.Key("\t").Type("CD").Key(keys::kF10);
  rig.backend.After(20).Key("n");
  EXPECT_EQ(RunProgram(rig.context), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_FALSE(written_before);
  EXPECT_NE(form.find("<F10> to accept settings"), std::string::npos) << form;
  EXPECT_EQ(form.find("Maximus will not read these settings as meant:"), std::string::npos)
      << form;
  const std::string ctl = rig.c_drive.Read("MAX/AREAS.CTL");
  EXPECT_NE(ctl.find("    Type            CD\r\n"), std::string::npos) << ctl;
  EXPECT_EQ(ctl.find("FileArea 13"), std::string::npos) << ctl;
}

TEST(MaximusWarnings, NoBoxForSettingsMaximusReadsAsMeant) {
  WarningRig rig;
  rig.Settings("CD", "NORMAL/1");
  std::string question;
  rig.backend.Key(keys::kF10);
  // The next key is the answer to the another-CD question.
  rig.backend.After(20).Then([&] { question = rig.Dump(); }).Key("n");
  EXPECT_EQ(RunProgram(rig.context), 0);
  EXPECT_FALSE(rig.backend.Showed("Maximus will not read these settings as meant:"));
  EXPECT_NE(question.find("This CD-ROM has been processed."), std::string::npos) << question;
}

}  // namespace
}  // namespace tarvik::testing
