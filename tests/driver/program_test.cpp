// The program as a whole on the scripted PC: start-up, the cycle of CD-ROMs,
// the scan screen and the exit screen.
#include "driver/tarvik.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>

#include "primitives/dos_files.h"
#include "primitives/strings.h"
#include "tests/driver/driver_fixture.h"
#include "tests/support/fault_host.h"

namespace tarvik::testing {
namespace {

// Keys meant for the question after a scan are held back this long, so that
// the scan (which takes a key as a pause) does not see them; the pause
// before the question is 36 ticks.
constexpr int kScanTicks = 20;

std::string SettingsFile(const std::string& cdrom, const std::string& extra = "") {
  Settings s = ValidSettings();
  s.CDROM = cdrom;
  return "% settings for the test\r\n" + CrLf(SettingsFileLines(s)) + CrLf({extra});
}

std::string ListingLine(const std::string& name, const std::string& text) {
  std::string line = name;
  line.resize(12, ' ');
  return line + "    1234  01-02-95  " + text;
}

// A CD of two areas, its root and GAMES, with the files their listings name.
void WriteTwoAreaCd(const TempFolder& cd) {
  cd.Write("FILES.BBS", CrLf({ListingLine("README.TXT", "About this disc")}));
  cd.Write("README.TXT", "x");
  cd.Write("GAMES/FILES.BBS", CrLf({ListingLine("PACMAN.ZIP", "The maze game")}));
  cd.Write("GAMES/PACMAN.ZIP", "x");
}

// A rig whose C: holds the program, its settings and the BBS folders, and
// whose D: is a CD.
struct ProgramRig : DriverRig {
  ProgramRig() : ProgramRig(platform::Host::Real()) {}
  explicit ProgramRig(platform::Host& host) : DriverRig(host) {
    c_drive.MakeFolder("MAX/FILES");
    c_drive.MakeFolder("MAX/UPLOAD");
    machine.dos.MapDrive('D', cd.path());
  }
  int Run() { return RunProgram(context); }
  TempFolder cd;
};

TEST(Program, BannerFormAndExitWithStartDriveDirectoryAndColours) {
  DriverRig rig;
  TempFolder d_drive;
  rig.c_drive.MakeFolder("WORK");
  d_drive.Write("PROG/TARVIK.CFG", CrLf({"TYPE=FROM THE PROGRAM FOLDER"}));
  rig.machine.dos.MapDrive('D', d_drive.path());
  rig.machine.dos.SetStart(d_drive / "PROG/TARVIK.EXE", rig.c_drive / "WORK");
  // The screen as the shell left it: yellow on blue.
  for (int i = 0; i < platform::kCells; ++i) rig.machine.video.Write(i, 0x1E2E);
  std::string type_shown;
  int drive_at_form = 0;
  rig.backend.Then([&] {
    type_shown = rig.Text(3, 51, 23);
    drive_at_form = CurrentDrive(rig.machine);
  }).Key(keys::kEsc);
  rig.backend.Key("y");
  EXPECT_EQ(RunProgram(rig.context), 0);
  EXPECT_TRUE(rig.run.ProgramEnded);
  EXPECT_TRUE(rig.backend.Showed("VORLANDIS - TARVIK"));
  EXPECT_TRUE(rig.backend.Showed("A Maximus CD Utility - Version 1.4"));
  EXPECT_TRUE(rig.backend.Showed("Thank you for using ...."));
  // The settings file beside the program was read, on the program's drive.
  EXPECT_EQ(type_shown, "FROM THE PROGRAM FOLDER");
  EXPECT_EQ(drive_at_form, 'D');
  // Start drive and directory given back; the program drive keeps the
  // program's directory.
  EXPECT_EQ(CurrentDrive(rig.machine), 'C');
  EXPECT_EQ(CurrentDir(rig.machine, "C"), "\\WORK");
  EXPECT_EQ(CurrentDir(rig.machine, "D"), "\\PROG");
  // The screen cleared in the start colours.
  for (int i = 0; i < platform::kCells; ++i) {
    ASSERT_EQ(rig.machine.video.Read(i), 0x1E20) << i;
  }
  EXPECT_EQ(rig.machine.console.PrintAttribute(), 0x1E);
}

TEST(Program, ProgramInARootDirectoryReadsTheSettingsBesideIt) {
  DriverRig rig;
  TempFolder d_drive;
  d_drive.MakeFolder("OTHER");
  d_drive.Write("TARVIK.CFG", CrLf({"TYPE=ROOT"}));
  d_drive.Write("OTHER/TARVIK.CFG", CrLf({"TYPE=OTHER"}));
  rig.machine.dos.MapDrive('D', d_drive.path());
  rig.machine.dos.SetStart(d_drive / "TARVIK.EXE", d_drive / "OTHER");
  std::string type_shown;
  rig.backend.Then([&] { type_shown = rig.Text(3, 51, 4); }).Key(keys::kEsc);
  rig.backend.Key("y");
  EXPECT_EQ(RunProgram(rig.context), 0);
  EXPECT_EQ(type_shown, "ROOT");
  EXPECT_EQ(CurrentDir(rig.machine, "D"), "\\OTHER");
}

TEST(Program, FailedSettingReturnsToTheFormAndScanShowsFilesFound) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D", "STARTCOLUMN=5"));
  std::string message, scan_screen;
  // F10 on the first field; the whole form fails on STARTCOLUMN.
  rig.backend.Key(keys::kF10);
  rig.backend.Then([&] { message = rig.Dump(); }).Key("x");
  // Back on the form at the first field: fix STARTCOLUMN (Up, Up from field 1
  // reaches field 16 with sizes removed).
  rig.backend.Key(keys::kUp).Key(keys::kUp).Type("14").Key(keys::kF10);
  // The CD-ROM has no listing: a box says so before the question.
  rig.backend.After(kScanTicks).Key("x");
  rig.backend.Then([&] { scan_screen = rig.Dump(); }).Key("n");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_NE(message.find("Usually, the first twelve columns contain the"), std::string::npos);
  EXPECT_NE(scan_screen.find("This CD-ROM has been processed.  Do you"), std::string::npos);
  EXPECT_NE(scan_screen.find("wish to process another (Y or N)?"), std::string::npos);
  EXPECT_NE(scan_screen.find(" 0 File(s) Found"), std::string::npos) << scan_screen;
  EXPECT_NE(scan_screen.find("Press any key to pause, or Escape to exit"), std::string::npos);
  EXPECT_EQ(rig.run.settings.STARTCOLUMN, 14);
}

TEST(Program, TenCdromsDoNotFillTheStackOfSavedRegions) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
  std::vector<int> depth_at_form, depth_at_question;
  for (int cycle = 0; cycle < 12; ++cycle) {
    rig.backend.Then([&] { depth_at_form.push_back(rig.dialogs.depth); }).Key(keys::kF10);
    // The key for the box that says the CD-ROM has no listing.
    rig.backend.After(kScanTicks).Key("x");
    rig.backend.Then([&] { depth_at_question.push_back(rig.dialogs.depth); })
        .Key(cycle < 11 ? "y" : "n");
  }
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  // The form's box, and the field editor's row 25 above it; then the
  // question's box alone.
  EXPECT_EQ(depth_at_form, std::vector<int>(12, 2));
  EXPECT_EQ(depth_at_question, std::vector<int>(12, 1));
}

TEST(Program, ControlFileThatCannotBeOpenedKeepsTheScanFromStarting) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
  rig.c_drive.Write("MAX/AREAS.CTL", "");
  // Write-protect the existing control file: immutable even for root, or
  // read-only where the file system has no such flag.
  std::string ctl = rig.c_drive / "MAX/AREAS.CTL";
  int fd = open(ctl.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  bool immutable = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  close(fd);
  if (!immutable) chmod(ctl.c_str(), 0444);
  std::string message;
  bool scanned = false;
  rig.backend.Key(keys::kF10);
  rig.backend.Then([&] { message = rig.Dump(); }).Key("x");
  rig.backend.Then([&] { scanned = rig.ScreenHas("File(s) Found"); }).Key(keys::kEsc);
  rig.backend.Key("y");
  rig.Run();
  if (immutable) {
    fd = open(ctl.c_str(), O_RDONLY);
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);
  }
  EXPECT_NE(message.find("The control file can not be opened for writing"), std::string::npos)
      << message;
  EXPECT_NE(message.find("Please edit \"Location and *.CTL name desired\" on Edit Screen."),
            std::string::npos);
  EXPECT_FALSE(scanned);
}

TEST(Program, DriveThatCannotBeReadIsReportedInsteadOfScanned) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
  std::string message;
  rig.backend.Then([&] {
    // The disc is taken out while the form is up.
    std::filesystem::remove_all(rig.cd.path());
  }).Key(keys::kF10);
  rig.backend.Then([&] { message = rig.Dump(); }).Key("x");
  rig.backend.Key("n");
  rig.Run();
  std::filesystem::create_directories(rig.cd.path());
  EXPECT_NE(message.find("Drive D: can not be read.  Is a CD-ROM in the drive?"),
            std::string::npos)
      << message;
  EXPECT_FALSE(rig.backend.Showed("File(s) Found"));
}

// A CD-ROM that gives no area says so before the another-CD question: no
// listing at all (and the control file to be started anew is left as it
// was), or folders skipped, each named.
TEST(Program, NothingIsSkippedInSilence) {
  const std::string old_ctl = "FileArea 1\r\nEnd FileArea\r\n\r\n";
  struct Case {
    const char* name;
    std::function<void(TempFolder&)> make_cd;
    std::vector<std::string> box;
  };
  const std::vector<Case> cases = {
      {"NoListing",
       [](TempFolder& cd) { cd.Write("GAMES/README.TXT", "x"); },
       {"No listing (FILES.BBS) was found on D:\\, so no area was made.",
        "C:\\MAX\\AREAS.CTL is left as it was."}},
      {"TooDeep",
       [](TempFolder& cd) { cd.Write("A/B/C/D/E/F/G/H/I/FILES.BBS", ""); },
       {"No area was made of these folders of the CD-ROM:",
        "D:\\A\\B\\C\\D\\E\\F\\G\\H\\I: more than 8 levels below the root"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
    rig.c_drive.Write("MAX/AREAS.CTL", old_ctl);
    c.make_cd(rig.cd);
    std::string box, question;
    rig.backend.Key(keys::kF10).Key("n");  // start the control file anew
    rig.backend.After(kScanTicks).Then([&] { box = rig.Dump(); }).Key("x");
    rig.backend.Then([&] { question = rig.Dump(); }).Key("n");
    EXPECT_EQ(rig.Run(), 0);
    EXPECT_TRUE(rig.backend.ScriptDone());
    for (const std::string& line : c.box) EXPECT_NE(box.find(line), std::string::npos) << box;
    EXPECT_EQ(box.find("wish to process another"), std::string::npos) << box;
    EXPECT_NE(question.find("wish to process another (Y or N)?"), std::string::npos) << question;
    EXPECT_EQ(rig.c_drive.Read("MAX/AREAS.CTL"), old_ctl);
  }
}

// Adding to a control file whose numbers the scan would take again: one
// question; N goes back to the form with nothing written, Y starts the CD
// at the first free number. A listing in the storage folder that no area
// of the file accounts for counts as a number in use.
TEST(Program, CollidingAreaNumbersAreAskedAboutOnce) {
  struct Case {
    const char* name;
    std::string old_ctl;
    const char* orphan;  // an output listing already in the storage folder
    std::vector<std::string> question;
    const char* first_new_area;
  };
  const std::vector<Case> cases = {
      {"ControlFileHasTheNumbers",
       "FileArea 12\r\nEnd FileArea\r\n\r\n  fileAREA\t118 % the last\r\nEnd FileArea\r\n",
       nullptr,
       {"C:\\MAX\\AREAS.CTL already has areas up to 118.",
        "Start this CD at 119 (Y), or edit the settings (N)?"},
       "FileArea 119\r\n"},
      {"OrphanedListing",
       "FileArea 5\r\nEnd FileArea\r\n\r\nFileArea GAMES\r\nEnd FileArea\r\n",
       "MAX/FILES/FILES20.BBS",
       {"C:\\MAX\\FILES\\FILES20.BBS belongs to no area of C:\\MAX\\AREAS.CTL.",
        "Start this CD at 21 (Y), or edit the settings (N)?"},
       "FileArea 21\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
    rig.c_drive.Write("MAX/AREAS.CTL", c.old_ctl);
    if (c.orphan != nullptr) rig.c_drive.Write(c.orphan, "another CD's listing\r\n");
    rig.cd.Write("FILES.BBS", CrLf({ListingLine("README.TXT", "About this disc")}));
    rig.cd.Write("README.TXT", "x");
    std::string question, form;
    bool written_at_form = true;
    // F10, Y to add; N to the collision question: back to the form.
    rig.backend.Key(keys::kF10).Key("y");
    rig.backend.Then([&] { question = rig.Dump(); }).Key("n");
    rig.backend.Then([&] {
      form = rig.Dump();
      written_at_form = rig.c_drive.Read("MAX/AREAS.CTL") != c.old_ctl ||
                        rig.c_drive.Exists("MAX/FILES/FILES12.BBS");
    });
    // Again, and Y this time.
    rig.backend.Key(keys::kF10).Key("y").Key("y");
    rig.backend.After(kScanTicks).Key("n");
    EXPECT_EQ(rig.Run(), 0);
    EXPECT_TRUE(rig.backend.ScriptDone());
    for (const std::string& line : c.question) {
      EXPECT_NE(question.find(line), std::string::npos) << line << "\n" << question;
    }
    EXPECT_NE(form.find("<F10> to accept settings"), std::string::npos) << form;
    EXPECT_FALSE(written_at_form);
    const std::string now = rig.c_drive.Read("MAX/AREAS.CTL");
    EXPECT_EQ(now.substr(0, c.old_ctl.size()), c.old_ctl);
    EXPECT_EQ(now.find("FileArea 12\r\n", c.old_ctl.size()), std::string::npos) << now;
    EXPECT_NE(now.find(c.first_new_area, c.old_ctl.size()), std::string::npos) << now;
    if (c.orphan != nullptr) {
      EXPECT_EQ(rig.c_drive.Read(c.orphan), "another CD's listing\r\n");
    }
  }
}

// --start-area fills the first form's STARTAREA: a number as given, next
// one above the highest area of the control file (STARTAREA when it has
// none).
TEST(Program, StartAreaOptionFillsTheFirstForm) {
  struct Case {
    const char* name;
    StartAreaOption option;
    const char* ctl;  // nullptr: no control file
    const char* shown;
  };
  using Kind = StartAreaOption::Kind;
  const std::vector<Case> cases = {
      {"None", {}, "FileArea 118\r\n", "12"},
      {"Number", {Kind::kNumber, 500}, "FileArea 118\r\n", "500"},
      {"Next", {Kind::kNext, 0}, "FileArea 7\r\nFileArea 118\r\nFileArea 30\r\n", "119"},
      {"NextWithoutAreas", {Kind::kNext, 0}, "% no areas yet\r\n", "12"},
      {"NextWithoutAFile", {Kind::kNext, 0}, nullptr, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
    if (c.ctl != nullptr) rig.c_drive.Write("MAX/AREAS.CTL", c.ctl);
    std::string shown;
    rig.backend.Then([&] { shown = Trim(rig.Text(11, 36, 6)); }).Key(keys::kEsc).Key("y");
    EXPECT_EQ(RunProgram(rig.context, "", c.option), 0);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(Program, TwoCdromsInOneRunGoOnWithTheAreaNumbers) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
  WriteTwoAreaCd(rig.cd);
  TempFolder second_cd;
  second_cd.Write("UTILS/FILES.BBS", CrLf({ListingLine("PKZIP.EXE", "The archiver")}));
  second_cd.Write("UTILS/PKZIP.EXE", "");
  std::string first_scan, second_form, second_scan;
  rig.backend.Key(keys::kF10);
  rig.backend.After(kScanTicks).Then([&] {
    first_scan = rig.Dump();
    rig.machine.dos.MapDrive('D', second_cd.path());  // the next disc
  }).Key("y");
  rig.backend.Then([&] { second_form = rig.Text(11, 38, 3); }).Key(keys::kF10);
  // The control file holds the first disc's areas: add to it.
  rig.backend.Then([&] {
    EXPECT_TRUE(rig.ScreenHas("C:\\MAX\\AREAS.CTL already exists.  Should we add"));
  }).Key("y");
  rig.backend.After(kScanTicks).Then([&] { second_scan = rig.Dump(); }).Key("n");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_NE(first_scan.find(" 2 File(s) Found"), std::string::npos) << first_scan;
  EXPECT_EQ(second_form, " 14");
  EXPECT_NE(second_scan.find(" 1 File(s) Found"), std::string::npos) << second_scan;
  EXPECT_EQ(rig.run.settings.STARTAREA, 15);
  std::string ctl = rig.c_drive.Read("MAX/AREAS.CTL");
  EXPECT_NE(ctl.find("FileArea 12\r\n"), std::string::npos);
  EXPECT_NE(ctl.find("FileArea 13\r\n"), std::string::npos);
  EXPECT_NE(ctl.find("FileArea 14\r\n"), std::string::npos);
  EXPECT_TRUE(rig.c_drive.Exists("MAX/FILES/FILES14.BBS"));
}

// The same CD-ROM again after a setting changed: one question once the
// settings pass; Y makes its areas again under their numbers, each block
// where it stood, and a folder new on the disc gets the number after the
// highest; nothing else of the file changes.
TEST(Program, SameCdromAgainIsUpdatedWhenTheOperatorSaysSo) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
  WriteTwoAreaCd(rig.cd);
  std::string first_ctl, old_type, question;
  bool another_cd_asked = false;
  rig.backend.Key(keys::kF10);
  rig.backend.After(kScanTicks).Then([&] {
    first_ctl = "% kept by hand\r\n" + rig.c_drive.Read("MAX/AREAS.CTL") + "% the end\r\n";
    rig.c_drive.Write("MAX/AREAS.CTL", first_ctl);
    rig.cd.Write("NEW/FILES.BBS", CrLf({ListingLine("NEW.ZIP", "A new file")}));
    rig.cd.Write("NEW/NEW.ZIP", "x");
    old_type = rig.run.settings.TYPE;
    rig.run.settings.TYPE = "CD FREE";
  }).Key("y");
  rig.backend.Key(keys::kF10);
  rig.backend.Then([&] {
    EXPECT_TRUE(rig.ScreenHas("C:\\MAX\\AREAS.CTL already exists.  Should we add"));
  }).Key("y");
  rig.backend.Then([&] { question = rig.Dump(); }).Key("y");
  rig.backend.After(kScanTicks).Then([&] {
    another_cd_asked = rig.ScreenHas("wish to process another");
  }).Key("n");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_TRUE(another_cd_asked);
  EXPECT_NE(question.find("2 folders of this CD are areas 12-13 already."), std::string::npos)
      << question;
  EXPECT_NE(question.find("Update them (Y) or add new areas (N)?"), std::string::npos)
      << question;
  std::string expected = first_ctl;
  const std::string type_line = "    Type            " + old_type + "\r\n";
  for (size_t at = 0; (at = expected.find(type_line, at)) != std::string::npos;) {
    expected.replace(at, type_line.size(), "    Type            CD FREE\r\n");
  }
  const std::string new_block =
      "FileArea 14\r\n    Type            CD FREE\r\n    ACS             " +
      rig.run.settings.ACCESS +
      "\r\n    Desc            D:\\NEW\r\n    Download        D:\\NEW\r\n" +
      "    Upload          " + rig.run.settings.UPLOAD + "\r\n    FileList        " +
      rig.run.settings.STORAGE + "FILES14.BBS\r\nEnd FileArea\r\n\r\n";
  EXPECT_EQ(rig.c_drive.Read("MAX/AREAS.CTL"), expected + new_block);
  EXPECT_EQ(rig.run.settings.STARTAREA, 15);
  EXPECT_TRUE(rig.c_drive.Exists("MAX/FILES/FILES14.BBS"));
}

// A settings file on the CD-ROM, in the last folder the scan walked (the
// current folder when the next cycle begins), is never read.
TEST(Program, SettingsFileOnTheScannedCdromDoesNotSteerTheNextCycle) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
  rig.cd.Write("FILES.BBS", CrLf({ListingLine("README.TXT", "About this disc"),
                                  ListingLine("TARVIK.CFG", "Settings of another program")}));
  rig.cd.Write("README.TXT", "");
  rig.cd.Write("ZLAST/FILES.BBS", CrLf({ListingLine("PACMAN.ZIP", "The maze game"),
                                        ListingLine("TARVIK.CFG", "Settings again")}));
  rig.cd.Write("ZLAST/PACMAN.ZIP", "");
  const std::string cd_settings =
      CrLf({"STARTAREA=500", "CTLFILE=C:\\MAX\\TAKEN.CTL", "TYPE=FROM THE CD"});
  rig.cd.Write("ZLAST/TARVIK.CFG", cd_settings);
  rig.cd.Write("TARVIK.CFG", cd_settings);
  int drive_after_scan = 0;
  std::string second_form;
  rig.backend.Key(keys::kF10);
  rig.backend.After(kScanTicks)
      .Then([&] { drive_after_scan = CurrentDrive(rig.machine); })
      .Key("y");
  // The same disc again: its areas are added anew, not updated.
  rig.backend.Then([&] { second_form = rig.Dump(); }).Key(keys::kF10).Key("y");
  rig.backend.Then([&] {
    EXPECT_TRUE(rig.ScreenHas("2 folders of this CD are areas 12-13 already."));
  }).Key("n");
  rig.backend.After(kScanTicks).Key("n");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_EQ(drive_after_scan, 'D');  // where a settings file would be looked for
  EXPECT_EQ(rig.run.settings.STARTAREA, 16);
  EXPECT_EQ(rig.run.settings.CTLFILE, "C:\\MAX\\AREAS.CTL");
  EXPECT_EQ(rig.run.settings.TYPE, "CD");
  EXPECT_NE(second_form.find(" 14 "), std::string::npos) << second_form;
  EXPECT_EQ(second_form.find("FROM THE CD"), std::string::npos) << second_form;
  EXPECT_FALSE(rig.c_drive.Exists("MAX/TAKEN.CTL"));
  const std::string ctl = rig.c_drive.Read("MAX/AREAS.CTL");
  for (const char* area : {"FileArea 12\r\n", "FileArea 13\r\n", "FileArea 14\r\n",
                           "FileArea 15\r\n"}) {
    EXPECT_NE(ctl.find(area), std::string::npos) << area;
  }
  EXPECT_EQ(ctl.find("FileArea 500"), std::string::npos);
}

TEST(Program, EscapeDuringTheScanEndsTheProgramThroughTheExitScreen) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
  rig.cd.Write("FILES.BBS", CrLf({ListingLine("README.TXT", "About this disc")}));
  rig.cd.Write("README.TXT", "");
  rig.cd.Write("GAMES/FILES.BBS", CrLf({ListingLine("PACMAN.ZIP", "The maze game")}));
  rig.cd.Write("GAMES/PACMAN.ZIP", "");
  std::string scanning, question;
  rig.backend.Key(keys::kF10);
  rig.backend.Then([&] { scanning = rig.Dump(); }).Key(keys::kEsc);
  rig.backend.Then([&] { question = rig.Dump(); }).Key("y");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_NE(scanning.find("D:\\"), std::string::npos) << scanning;
  EXPECT_NE(question.find("Are you sure you wish to exit program (Y or N)?"), std::string::npos)
      << question;
  EXPECT_TRUE(rig.run.ProgramEnded);
  EXPECT_TRUE(rig.backend.Showed("Thank you for using ...."));
  EXPECT_FALSE(rig.backend.Showed("This CD-ROM has been processed.  Do you"));
  EXPECT_FALSE(rig.backend.Showed("File(s) Found"));
  EXPECT_TRUE(rig.backend.ScriptDone());
  // What was written before the end is kept, the control file closed.
  EXPECT_FALSE(rig.machine.files.IsOpen(rig.run.ControlFileNumber));
  EXPECT_NE(rig.c_drive.Read("MAX/AREAS.CTL").find("FileArea 12\r\n"), std::string::npos);
}

// An update left by the scan's exit question: the blocks made so far
// replace theirs, the rest of the file stays, and the whole is in place when
// the program has ended.
TEST(Program, UpdateEndedByEscapeKeepsTheBlocksMadeSoFar) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D", "TYPE=CD FREE"));
  WriteTwoAreaCd(rig.cd);
  const std::string old_ctl =
      CrLf({"FileArea 12", "    Type            OLD", "    Download        D:\\", "End FileArea",
            "", "FileArea 13", "    Type            OLD", "    Download        D:\\GAMES",
            "End FileArea", ""});
  rig.c_drive.Write("MAX/AREAS.CTL", old_ctl);
  rig.backend.Key(keys::kF10).Key("y").Key("y").Key(keys::kEsc).Key("y");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_TRUE(rig.run.ProgramEnded);
  const std::string ctl = rig.c_drive.Read("MAX/AREAS.CTL");
  const std::string rest = old_ctl.substr(old_ctl.find("FileArea 13"));
  ASSERT_GT(ctl.size(), rest.size());
  EXPECT_EQ(ctl.substr(ctl.size() - rest.size()), rest);
  EXPECT_EQ(ctl.rfind("FileArea 12\r\n    Type            CD FREE\r\n", 0), 0u) << ctl;
  EXPECT_FALSE(rig.c_drive.Exists("MAX/.AREAS.CTL.tarvik-new"));
}

// The same, when the updated file can not be written or can not take the
// old one's name: the red box says so before the exit screen, and the old
// file stays as it was.
TEST(Program, UpdateEndedByEscapeTellsAFailedWriteBeforeTheExitScreen) {
  using Call = FaultHost::Call;
  struct Case {
    const char* what;
    Call call;
    const char* path_end;
    int error;
    const char* reason;
  };
  const Case cases[] = {
      {"the write fails", Call::kWrite, ".AREAS.CTL.tarvik-new", ENOSPC, "(disk full)"},
      {"the rename fails", Call::kRename, "AREAS.CTL", EIO, "(write fault)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultHost host;
    ProgramRig rig(host);
    rig.c_drive.Write("TARVIK.CFG", SettingsFile("D", "TYPE=CD FREE"));
    WriteTwoAreaCd(rig.cd);
    const std::string old_ctl =
        CrLf({"FileArea 12", "    Type            OLD", "    Download        D:\\",
              "End FileArea", "", "FileArea 13", "    Type            OLD",
              "    Download        D:\\GAMES", "End FileArea", ""});
    rig.c_drive.Write("MAX/AREAS.CTL", old_ctl);
    host.Fail(c.call, c.path_end, c.error);
    std::string box;
    bool exit_screen_first = false;
    rig.backend.Key(keys::kF10).Key("y").Key("y").Key(keys::kEsc).Key("y");
    rig.backend.Then([&] {
      box = rig.Dump();
      exit_screen_first = rig.backend.Showed("Thank you for using ....");
    });
    rig.backend.Key(keys::kEnter);
    EXPECT_EQ(rig.Run(), 0);
    EXPECT_TRUE(rig.backend.ScriptDone());
    EXPECT_NE(box.find("The control file can not be written:"), std::string::npos) << box;
    EXPECT_NE(box.find("C:\\MAX\\AREAS.CTL"), std::string::npos) << box;
    EXPECT_NE(box.find(c.reason), std::string::npos) << box;
    EXPECT_FALSE(exit_screen_first);
    EXPECT_TRUE(rig.backend.Showed("Thank you for using ...."));
    EXPECT_TRUE(rig.run.ProgramEnded);
    host.Clear();
    EXPECT_EQ(rig.c_drive.Read("MAX/AREAS.CTL"), old_ctl);
    EXPECT_FALSE(rig.c_drive.Exists("MAX/.AREAS.CTL.tarvik-new"));
  }
}

TEST(Program, ProcessingEndedInTheDescriptionPromptSkipsTheFilesFoundLine) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D", "GETDESCRIPTION=TRUE"));
  rig.cd.Write("FILES.BBS", CrLf({ListingLine("README.TXT", "About this disc")}));
  rig.cd.Write("README.TXT", "");
  std::string after_scan;
  rig.backend.Key(keys::kF10);
  rig.backend.Key(keys::kEsc).Key("y");  // in the description prompt
  rig.backend.After(kScanTicks).Then([&] { after_scan = rig.Dump(); }).Key("n");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_EQ(rig.run.AbortFlag, -1);
  EXPECT_NE(after_scan.find("This CD-ROM has been processed.  Do you"), std::string::npos)
      << after_scan;
  EXPECT_FALSE(rig.backend.Showed("File(s) Found"));
  EXPECT_TRUE(rig.backend.Showed("Thank you for using ...."));
}

// The control file the operator had before this run: many areas.
std::string OldControlFile() {
  std::string text;
  for (int area = 1; area <= 200; ++area) {
    text += "FileArea " + std::to_string(area) +
            "\r\n    Type            OLD\r\nEnd FileArea\r\n\r\n";
  }
  return text;
}

// What became of the control file's bytes.
enum class ControlFileAfter { kAsItWas, kOnlyTheNewAreas, kOldThenNewAreas };

struct ControlFilePath {
  const char* name;
  bool cd_has_listings;
  std::function<void(ProgramRig&)> keys;
  ControlFileAfter after;
};
void PrintTo(const ControlFilePath& c, std::ostream* os) { *os << c.name; }

// Leaves the control-file field of the form (the fourth) with Enter; the
// question follows.
void LeaveControlFileField(ProgramRig& rig) {
  for (int i = 0; i < 4; ++i) rig.backend.Key(keys::kEnter);
}

const ControlFilePath kControlFilePaths[] = {
    {"NoThenExit", true,
     [](ProgramRig& rig) {
       LeaveControlFileField(rig);
       rig.backend.Key("n").Key(keys::kEsc).Key("y");
     },
     ControlFileAfter::kAsItWas},
    {"NoThenAnotherFile", true,
     [](ProgramRig& rig) {
       LeaveControlFileField(rig);
       rig.backend.Key("n").Key(keys::kUp).Key(keys::kAltC).Type("C:\\MAX\\OTHER.CTL");
       rig.backend.Key(keys::kEnter).Key(keys::kF10);
       rig.backend.After(kScanTicks).Key("n");
     },
     ControlFileAfter::kAsItWas},
    {"NoThenScan", true,
     [](ProgramRig& rig) {
       LeaveControlFileField(rig);
       rig.backend.Key("n").Key(keys::kF10).Key("n");  // asked again by the test of all
       rig.backend.After(kScanTicks).Key("n");
     },
     ControlFileAfter::kOnlyTheNewAreas},
    {"NoThenEscapeInTheScan", true,
     [](ProgramRig& rig) {
       // Escape after the first area, and Y: the program ends with the
       // file started anew holding that area.
       rig.backend.Key(keys::kF10).Key("n").Key(keys::kEsc).Key("y");
     },
     ControlFileAfter::kOnlyTheNewAreas},
    {"NoThenAScanThatMakesNoArea", false,
     [](ProgramRig& rig) {
       rig.backend.Key(keys::kF10).Key("n");
       rig.backend.After(kScanTicks).Key("x").Key("n");  // the box that says so, the question
     },
     ControlFileAfter::kAsItWas},
    {"Yes", true,
     [](ProgramRig& rig) {
       // Y to add, Y to start above the file's areas 1-200.
       rig.backend.Key(keys::kF10).Key("y").Key("y");
       rig.backend.After(kScanTicks).Key("n");
     },
     ControlFileAfter::kOldThenNewAreas},
};

class ControlFileQuestion : public ::testing::TestWithParam<ControlFilePath> {};

// Nothing of the operator's control file is lost before a scan writes to
// it: answering N only chooses, and the scan's first area starts it anew.
TEST_P(ControlFileQuestion, KeepsTheFileUntilTheScanWritesItsFirstArea) {
  const ControlFilePath& path = GetParam();
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
  const std::string old_file = OldControlFile();
  rig.c_drive.Write("MAX/AREAS.CTL", old_file);
  if (path.cd_has_listings) {
    rig.cd.Write("FILES.BBS", CrLf({ListingLine("README.TXT", "About this disc")}));
  }
  rig.cd.Write("README.TXT", "x");
  path.keys(rig);
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_TRUE(rig.run.ProgramEnded);
  const std::string now = rig.c_drive.Read("MAX/AREAS.CTL");
  switch (path.after) {
    case ControlFileAfter::kAsItWas:
      EXPECT_TRUE(now == old_file) << now.size() << " bytes now: " << now.substr(0, 200);
      break;
    case ControlFileAfter::kOnlyTheNewAreas:
      EXPECT_EQ(now.rfind("FileArea 12\r\n", 0), 0u) << now.substr(0, 200);
      EXPECT_EQ(now.find("OLD"), std::string::npos);
      break;
    case ControlFileAfter::kOldThenNewAreas:
      EXPECT_EQ(now.substr(0, old_file.size()), old_file);
      EXPECT_EQ(now.substr(old_file.size()).rfind("FileArea 201\r\n", 0), 0u);
      break;
  }
  if (std::string(path.name) == "NoThenAnotherFile") {
    EXPECT_EQ(rig.c_drive.Read("MAX/OTHER.CTL").rfind("FileArea 12\r\n", 0), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ControlFileQuestion, ::testing::ValuesIn(kControlFilePaths),
                         [](const ::testing::TestParamInfo<ControlFilePath>& info) {
                           return std::string(info.param.name);
                         });

// Y for the first CD-ROM of a run, N for the second: the second scan's first
// area starts the file anew, so it holds the second CD-ROM's areas only.
TEST(Program, NoForTheSecondCdromStartsTheFileAnewAtItsFirstArea) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
  rig.c_drive.Write("MAX/AREAS.CTL", OldControlFile());
  rig.cd.Write("FILES.BBS", CrLf({ListingLine("README.TXT", "About this disc")}));
  rig.cd.Write("README.TXT", "");
  TempFolder second_cd;
  second_cd.Write("UTILS/FILES.BBS", CrLf({ListingLine("PKZIP.EXE", "The archiver")}));
  second_cd.Write("UTILS/PKZIP.EXE", "");
  std::string between;
  // Added to, the file's areas up to 200 move the CD on to 201.
  rig.backend.Key(keys::kF10).Key("y").Key("y");
  rig.backend.After(kScanTicks).Then([&] {
    between = rig.c_drive.Read("MAX/AREAS.CTL");
    rig.machine.dos.MapDrive('D', second_cd.path());
  }).Key("y");
  rig.backend.Key(keys::kF10).Key("n");
  rig.backend.After(kScanTicks).Key("n");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_EQ(between.rfind(OldControlFile(), 0), 0u);
  EXPECT_NE(between.find("FileArea 201\r\n"), std::string::npos);
  const std::string now = rig.c_drive.Read("MAX/AREAS.CTL");
  EXPECT_EQ(now.rfind("FileArea 202\r\n", 0), 0u) << now.substr(0, 200);
  EXPECT_EQ(now.find("FileArea 201\r\n"), std::string::npos);
  EXPECT_EQ(now.find("OLD"), std::string::npos);
}

// Where the terminal's input ends (it hung up while SIGHUP is ignored): the
// program ends by itself through the exit screen, as Escape and Y would end
// it, with status 0. Nothing waits for a key that cannot come (the script
// would run out), and nothing more is written.
struct InputEndCase {
  const char* name;
  const char* extra_settings;
  bool old_control_file;
  std::function<void(ProgramRig&)> keys;  // typed before the input ends
  int blocks;                             // new blocks in the control file afterwards
};
void PrintTo(const InputEndCase& c, std::ostream* os) { *os << c.name; }

const InputEndCase kInputEnds[] = {
    {"OnTheForm", "", false, [](ProgramRig&) {}, 0},
    {"InAFieldBeingTyped", "", false, [](ProgramRig& rig) { rig.backend.Type("E:\\X"); }, 0},
    {"AtAFailedSettingsBox", "STARTCOLUMN=5", false,
     [](ProgramRig& rig) { rig.backend.Key(keys::kF10); }, 0},
    // Y keeps the file; the scan that would follow is not started.
    {"AtTheControlFileQuestion", "", true, [](ProgramRig& rig) { rig.backend.Key(keys::kF10); },
     0},
    // The first area is made before the first look at the keyboard.
    {"DuringTheScan", "", false, [](ProgramRig& rig) { rig.backend.Key(keys::kF10); }, 1},
    {"AtTheDescriptionPrompt", "GETDESCRIPTION=TRUE", false,
     [](ProgramRig& rig) { rig.backend.Key(keys::kF10); }, 0},
    {"AtTheAnotherCdromQuestion", "", false,
     [](ProgramRig& rig) { rig.backend.Key(keys::kF10).After(kScanTicks); }, 2},
};

class InputEnd : public ::testing::TestWithParam<InputEndCase> {};

TEST_P(InputEnd, EndsTheProgramThroughTheExitScreen) {
  const InputEndCase& c = GetParam();
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D", c.extra_settings));
  if (c.old_control_file) rig.c_drive.Write("MAX/AREAS.CTL", OldControlFile());
  rig.cd.Write("FILES.BBS", CrLf({ListingLine("README.TXT", "About this disc")}));
  rig.cd.Write("GAMES/FILES.BBS", CrLf({ListingLine("PACMAN.ZIP", "The maze game")}));
  c.keys(rig);
  rig.backend.EndInput();
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_TRUE(rig.run.ProgramEnded);
  EXPECT_TRUE(rig.backend.Showed("Thank you for using ...."));
  EXPECT_FALSE(rig.machine.files.IsOpen(rig.run.ControlFileNumber));
  std::string ctl = rig.c_drive.Exists("MAX/AREAS.CTL") ? rig.c_drive.Read("MAX/AREAS.CTL") : "";
  if (c.old_control_file) {
    ASSERT_EQ(ctl.rfind(OldControlFile(), 0), 0u);
    ctl.erase(0, OldControlFile().size());
  }
  int blocks = 0;
  for (size_t at = ctl.find("End FileArea\r\n"); at != std::string::npos;
       at = ctl.find("End FileArea\r\n", at + 1)) {
    ++blocks;
  }
  EXPECT_EQ(blocks, c.blocks) << ctl;
  EXPECT_EQ(ctl.size(), blocks == 0 ? 0u : ctl.rfind("End FileArea\r\n\r\n") + 16) << ctl;
}

INSTANTIATE_TEST_SUITE_P(Places, InputEnd, ::testing::ValuesIn(kInputEnds),
                         [](const ::testing::TestParamInfo<InputEndCase>& info) {
                           return std::string(info.param.name);
                         });

// Another run holds the control file: F10 shows a box that says so, before
// any question, and the form comes back; once the other run has let go,
// F10 asks the question and the scan adds to the file.
TEST(Program, ControlFileInUseByAnotherRunIsToldAndTheFormComesBack) {
  ProgramRig rig;
  rig.c_drive.Write("TARVIK.CFG", SettingsFile("D"));
  const std::string old_file = OldControlFile();
  rig.c_drive.Write("MAX/AREAS.CTL", old_file);
  rig.cd.Write("FILES.BBS", CrLf({ListingLine("README.TXT", "About this disc")}));
  rig.cd.Write("README.TXT", "x");
  platform::Dos other_dos;
  other_dos.MapDrive('C', rig.c_drive.path());
  platform::TextFiles other(other_dos);
  ASSERT_EQ(other.Open(1, "C:\\MAX\\AREAS.CTL", platform::FileMode::kAppend), platform::kOk);
  std::string box, form, question;
  rig.backend.Key(keys::kF10);
  rig.backend.Then([&] { box = rig.Dump(); }).Key("x");
  rig.backend.Then([&] {
    form = rig.Dump();
    other.CloseAll();
  }).Key(keys::kF10);
  // Y to add, Y to start above the file's areas 1-200.
  rig.backend.Then([&] { question = rig.Dump(); }).Key("y").Key("y");
  rig.backend.After(kScanTicks).Key("n");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_NE(box.find("C:\\MAX\\AREAS.CTL is in use by another TARVIK run"), std::string::npos)
      << box;
  EXPECT_NE(box.find("Press <ANY KEY> to continue."), std::string::npos) << box;
  EXPECT_EQ(box.find("already exists"), std::string::npos) << box;
  EXPECT_NE(form.find("<F10> to accept settings"), std::string::npos) << form;
  EXPECT_EQ(form.find("in use by another"), std::string::npos) << form;
  EXPECT_NE(question.find("C:\\MAX\\AREAS.CTL already exists.  Should we add"),
            std::string::npos)
      << question;
  const std::string now = rig.c_drive.Read("MAX/AREAS.CTL");
  EXPECT_EQ(now.substr(0, old_file.size()), old_file);
  EXPECT_EQ(now.substr(old_file.size()).rfind("FileArea 201\r\n", 0), 0u);
}

}  // namespace
}  // namespace tarvik::testing
