#include "driver/settings_validation.h"

#include <initializer_list>

#include "dialogs/message_box.h"
#include "driver/free_areas.h"
#include "driver/settings_file.h"
#include "platform/dos/dos_errors.h"
#include "primitives/dos_files.h"
#include "primitives/keyboard_timer.h"
#include "primitives/strings.h"
#include "scan/area_update.h"
#include "scan/number_text.h"

namespace tarvik {

namespace {

constexpr const char* kPressAnyKey = "Press <ANY KEY> to continue.";
constexpr const char* kInvalidNames = "Subdirectory or File Name appear to be invalid names.";
constexpr const char* kControlFileTitle = "Location and *.CTL name desired";

// A message of the given lines, each ended by the separator, and the empty
// line that keeps the request to press a key apart.
void SetMessage(Context& c, std::initializer_list<std::string> lines) {
  c.run.MessageBuffer = JoinLines(c.run, lines) + c.run.LineSeparator + c.run.LineSeparator;
}

std::string PleaseEdit(const std::string& title) {
  return "Please edit \"" + title + "\" on Edit Screen.";
}

// Proves that a file can be created in dir (which ends in a backslash). The
// probe is made only where nothing has the name, not even what a folder
// read does not show (a pipe, a link to nothing), and only the probe that
// was made is deleted: when TEST.$$$ is taken, an unused name of the same
// form is probed instead.
bool ProveCreatable(platform::Machine& m, const std::string& dir, bool dry_run) {
  // A dry run makes no file: the folder is asked whether one could be made.
  if (dry_run) return m.dos.CheckWrite(dir + kProbeFileName, true) == platform::kOk;
  for (int n = 0; n < 1000; ++n) {
    const std::string probe =
        dir + (n == 0 ? std::string(kProbeFileName) : "TEST" + std::to_string(n) + ".$$$");
    int handle = -1;
    const int result = m.dos.CreateNewFile(probe, platform::kArchive, handle);
    if (result == platform::kOk) {
      m.dos.CloseFile(handle);
      m.files.Kill(probe);
      return true;
    }
    if (result != platform::kFileExists) return false;
  }
  return false;
}

// What stands under the control file's name when it is neither a file nor
// nothing, said plainly ("is a named pipe, not a file."); "" when the name
// may be written.
std::string NotAFile(platform::Machine& m, const std::string& name) {
  platform::HostKind kind;
  if (m.dos.NameKind(name, kind) != platform::kOk) return {};
  const std::string link = kind.link ? "a link to " : "";
  switch (kind.type) {
    case platform::HostKind::kNothing:
      return kind.link ? "is a link to a file that is not there." : "";
    case platform::HostKind::kPipe:
      return "is " + link + "a named pipe, not a file.";
    case platform::HostKind::kSocket:
      return "is " + link + "a socket, not a file.";
    case platform::HostKind::kDevice:
      return "is " + link + "a device, not a file.";
    case platform::HostKind::kFile:
    case platform::HostKind::kFolder:
      break;
  }
  return {};
}

// A host path given for a folder or the control file (/srv/bbs/FILES/) is
// taken as the DOS path of the drive whose folder holds it. False, with the
// message, when no drive holds it; the message names the DRIVE line that
// would serve it.
bool TakeHostPath(Context& c, std::string& value, bool folder, const std::string& title,
                  int16_t& ok) {
  platform::Machine& m = c.machine;
  if (value.empty() || value.front() != '/') return true;
  if (std::string dos = m.dos.ShowHostPath(value); !dos.empty()) {
    value = std::move(dos);
    return true;
  }
  std::string served = folder ? value : value.substr(0, value.rfind('/'));
  while (served.size() > 1 && served.back() == '/') served.pop_back();
  const char letter = m.dos.FreeDriveLetter();
  SetMessage(c, {value + " is on no drive.",
                 letter != '\0' ? std::string("A line DRIVE ") + letter + " = " + served +
                                       " in the settings file would serve it."
                                 : std::string("No drive letter is left for it."),
                 PleaseEdit(title)});
  ok = 0;
  return false;
}

void TestCdrom(Context& c, std::string& value, int16_t& ok) {
  value = Trim(value);
  if (!DriveValid(c.machine, value)) {
    SetMessage(c, {"Invalid CD-ROM Drive entered.  Can not access the drive.",
                   PleaseEdit("CD-ROM Drive to search")});
    ok = 0;
  }
}

void TestType(Context& c, std::string& value, int16_t& ok) {
  value = Trim(value);
  if (value.empty()) {
    SetMessage(c, {"Please enter the TYPE of Filearea for this CD-ROM.",
                   "Please edit the \"TYPE\" field on the Edit Screen."});
    ok = 0;
  }
}

void TestDirectory(Context& c, const std::string& title, std::string& value, int16_t& ok) {
  value = Trim(value);
  if (!TakeHostPath(c, value, true, title, ok)) return;
  if (value.empty() || value.back() != '\\') value += '\\';
  if (!ValidPathName(value + kProbeFileName)) {
    SetMessage(c, {kInvalidNames, PleaseEdit(title)});
    ok = 0;
    return;
  }
  if (!ProveCreatable(c.machine, value, c.run.DryRun)) {
    SetMessage(c, {"Subdirectory does NOT EXIST or cannot be found.", PleaseEdit(title)});
    ok = 0;
  }
}

void TestAccess(Context& c, std::string& value, int16_t& ok) {
  std::string access = Trim(value);
  MakeUpper(access);
  c.run.settings.ACCESS = access;
  value = access;
  size_t slash = access.find('/');
  std::string level = slash == std::string::npos ? std::string() : access.substr(0, slash);
  if (std::string(kAccessLevels).find(level) == std::string::npos) {
    SetMessage(c, {access + " is not a legal security level for Maximus.",
                   PleaseEdit("Maximus ACCESS Level for CD")});
    ok = 0;
  }
}

// Reads the control file to be updated; 0, or the DOS result with the
// message.
int ReadForUpdate(Context& c, const std::string& value, int16_t& ok) {
  const int result = ReadControlFileBlocks(c, value, c.run.Update);
  if (result != platform::kOk) {
    SetMessage(c, {"The control file can not be read (" + platform::DescribeDosResult(result) +
                       ").",
                   PleaseEdit(kControlFileTitle)});
    ok = 0;
    return result;
  }
  c.run.Update.active = true;
  return result;
}

// What the opening of the control file met, told as the test tells it;
// true when it failed.
bool OpeningFailed(Context& c, const std::string& value, bool exists, int result,
                   int16_t& ok) {
  if (result == platform::kOk) return false;
  ok = 0;
  if (result == platform::kSharingViolation) {
    if (c.run.ExistingControlFile == ControlFileChoice::kAsk) {
      SetMessage(c, {value + " is in use by another TARVIK run"});
    }
    c.run.ControlFileInUse = true;
  } else if (!exists) {
    SetMessage(c, {"Subdirectory or file can not be created.", PleaseEdit(kControlFileTitle)});
  } else {
    // The probes cannot see a write-protected file that is already
    // there: the scan must not start without a control file to write to.
    SetMessage(c, {"The control file can not be opened for writing (" +
                       platform::DescribeDosResult(result) + ").",
                   PleaseEdit(kControlFileTitle)});
  }
  return true;
}

void TestControlFile(Context& c, std::string& value, int16_t& ok) {
  platform::Machine& m = c.machine;
  const int number = c.run.ControlFileNumber;
  const std::string title = kControlFileTitle;
  if (m.files.IsOpen(number)) m.files.Close(number);
  c.run.AddingToControlFile = false;
  c.run.Update = {};
  if (!TakeHostPath(c, value, false, title, ok)) return;
  c.run.ControlFileInUse = false;
  std::string t = value;
  MakeUpper(t);
  if (!ValidPathName(t)) {
    SetMessage(c, {kInvalidNames, PleaseEdit(title)});
    ok = 0;
    return;
  }
  size_t backslash = t.rfind('\\');
  std::string dir = backslash == std::string::npos ? std::string() : t.substr(0, backslash + 1);
  std::string name = backslash == std::string::npos ? t : t.substr(backslash + 1);
  size_t dot = name.find('.');
  if (dot != std::string::npos && dot >= 9) name = name.substr(0, 8) + name.substr(dot);
  value = dir + name;

  // Only a file is written, or a name with nothing under it; a pipe, a
  // device or a link to nothing is left as it is.
  if (const std::string what = NotAFile(m, value); !what.empty()) {
    SetMessage(c, {value + " " + what, PleaseEdit(title)});
    ok = 0;
    return;
  }
  const bool exists = FileExists(m, value);
  const bool has_areas = exists && FileSize(m, value) > 1;
  if (has_areas && c.run.ExistingControlFile == ControlFileChoice::kKeep) {
    // Whoever chose this says why; the file is not opened, so not touched.
    c.run.ControlFileKept = true;
    ok = 0;
    return;
  }
  const bool update = has_areas && c.run.ExistingControlFile == ControlFileChoice::kUpdate;
  // Held from here to the end of the scan, before any question: a second
  // run is told at once that this one writes the file. A file that was not
  // there is made now, and taken away again if the scan writes no area.
  // A dry run asks what the opening would meet, without making or holding
  // anything.
  int result = c.run.DryRun ? m.dos.CheckWrite(value, false)
                            : m.files.Open(number, value, platform::FileMode::kAppend);
  if (OpeningFailed(c, value, exists, result, ok)) return;
  bool add = false;
  if (has_areas) {
    switch (c.run.ExistingControlFile) {
      case ControlFileChoice::kAsk:
        c.run.MessageBuffer = value + " already exists.  Should we add" + c.run.LineSeparator +
                              "these areas to this file (Y or N)?";
        add = AskYesNo(c.dialogs, c.run.MessageBuffer, kSchemeWarning) == -1;
        c.run.MessageBuffer.clear();
        break;
      case ControlFileChoice::kAdd:
        add = true;
        break;
      case ControlFileChoice::kReplace:
      case ControlFileChoice::kKeep:
      case ControlFileChoice::kUpdate:
        break;
    }
  }
  // An update writes the old file's bytes again, with the scan's blocks in
  // them, into the file started anew; its numbers are the file's, which new
  // folders must not take.
  NoteControlFileAreas(c, value, add || update);
  if (update) result = ReadForUpdate(c, value, ok);
  if (result != platform::kOk) {
    m.files.Close(number);
    return;
  }
  // A dry run holds no file, so starts none anew.
  if (c.run.DryRun) return;
  // A file not added to is started anew beside itself and takes its place
  // when the scan ends, if the scan wrote an area: leaving the program,
  // going back to the form, naming another file, a scan that makes no area
  // or a kill leave it as it was.
  if (!add) result = m.files.StartAnew(number);
  if (result != platform::kOk) {
    m.files.Close(number);
    SetMessage(c, {"The control file can not be opened for writing (" +
                       platform::DescribeDosResult(result) + ").",
                   PleaseEdit(title)});
    ok = 0;
  }
}

void TestSwitch(Context& c, const std::string& title, int16_t& field, std::string& value) {
  if (value == "TRUE" || value == "Y") {
    field = -1;
  } else if (value == "FALSE" || value == "N") {
    field = 0;
  } else {
    field = 0;
    SetMessage(c, {"Will set \"" + title + "\" to FALSE"});
  }
}

void RunTest(Context& c, const std::string& name, std::string& value, int16_t& ok) {
  Settings& s = c.run.settings;
  if (name == "CDROM") {
    TestCdrom(c, value, ok);
  } else if (name == "TYPE") {
    TestType(c, value, ok);
  } else if (name == "STORAGE") {
    TestDirectory(c, "Location to place FILES###.BBS", value, ok);
  } else if (name == "UPLOAD") {
    TestDirectory(c, "Default UPLOAD Subdirectory", value, ok);
  } else if (name == "ACCESS") {
    TestAccess(c, value, ok);
  } else if (name == "FILESBBS") {
    s.FILESBBS = value;
  } else if (name == "CTLFILE") {
    TestControlFile(c, value, ok);
  } else if (name == "STARTAREA") {
    s.STARTAREA = ReadSettingNumber(value);
    if (s.STARTAREA < 1) {
      SetMessage(c, {"STARTING FILE AREA NUMBER must be greater than 0",
                     PleaseEdit("STARTING Area Number")});
      ok = 0;
    }
  } else if (name == "PROMPTDESC") {
    TestSwitch(c, "Get Description Prompt", s.GETDESCRIPTION, value);
  } else if (name == "MAKEMULTI") {
    TestSwitch(c, "Make Multi-Line Description", s.MAKEMULTI, value);
  } else if (name == "SINGLELINE") {
    TestSwitch(c, "Single Line Description", s.SINGLELINE, value);
  } else if (name == "REMOVEDATE") {
    TestSwitch(c, "Remove SIZE/DATE fields", s.REMOVEDATE, value);
  } else if (name == "GETDATE") {
    TestSwitch(c, "Get SIZE/DATE fields", s.GETDATE, value);
  } else if (name == "LINELENGTH") {
    s.LINELENGTH = ReadSettingNumber(value);
    if (s.LINELENGTH < 30 || s.LINELENGTH > 1023) {
      SetMessage(c, {"The length of the description line has to",
                     "be at least 30 and less than 1024. Please",
                     "re-check the LINE LENGTH value."});
      ok = 0;
    }
  } else if (name == "LEFTMARGIN") {
    s.LEFTMARGIN = ReadSettingNumber(value);
    if (s.LEFTMARGIN < 1 || s.LEFTMARGIN > 54) {
      SetMessage(c, {"The Left Margin setting has to be greater than 0 and",
                     "less than 55. Please re-check the LEFT MARGIN value."});
      ok = 0;
    }
  } else if (name == "STARTCOLUMN") {
    s.STARTCOLUMN = ReadSettingNumber(value);
    if (s.STARTCOLUMN < 13) {
      SetMessage(c, {"Usually, the first twelve columns contain the",
                     "the name of the files.  Please re-check",
                     "the file listings for the correct column."});
      ok = 0;
    }
  } else if (name == "ENDCOLUMN") {
    // Stored as entered: the last column blanked, inclusive. Adding one at
    // every test would make the number drift with each pass over the form.
    s.ENDCOLUMN = ReadSettingNumber(value);
    if (s.ENDCOLUMN < s.STARTCOLUMN) {
      SetMessage(c, {"The ENDING Column is less than the STARTING",
                     "Column.  Please re-enter the ENDING Column."});
      ok = 0;
    } else if (s.ENDCOLUMN >= 35) {
      SetMessage(c, {"The ENDING Column is seems to be rather high.",
                     "Perhaps you should exit program and re-check files."});
    }
  }
}

}  // namespace

void ValidateSetting(Context& c, const std::string& name, std::string& value, int16_t& ok) {
  ok = -1;
  c.run.MessageBuffer.clear();
  RunTest(c, name, value, ok);
  if (!c.run.MessageBuffer.empty()) {
    c.run.MessageBuffer += kPressAnyKey;
    ShowMessage(c.dialogs, c.run.MessageBuffer, kSchemeWarning, kModeKeep);
    AwaitKeyAndClose(c);
  }
}

int16_t ValidateAll(Context& c) {
  Settings& s = c.run.settings;
  auto yes_no = [](int16_t flag) { return std::string(flag == -1 ? "TRUE" : "FALSE"); };
  int16_t all = -1;
  auto test = [&](const char* name, std::string& value) {
    int16_t ok = -1;
    ValidateSetting(c, name, value, ok);
    if (!ok) all = 0;
  };
  auto test_copy = [&](const char* name, std::string value) { test(name, value); };
  test("CDROM", s.CDROM);
  test("TYPE", s.TYPE);
  test("STORAGE", s.STORAGE);
  test("UPLOAD", s.UPLOAD);
  test("ACCESS", s.ACCESS);
  test("FILESBBS", s.FILESBBS);
  test("CTLFILE", s.CTLFILE);
  test_copy("STARTAREA", NumberText(s.STARTAREA));
  test_copy("PROMPTDESC", yes_no(s.GETDESCRIPTION));
  test_copy("MAKEMULTI", yes_no(s.MAKEMULTI));
  test_copy("SINGLELINE", yes_no(s.SINGLELINE));
  test_copy("LEFTMARGIN", NumberText(s.LEFTMARGIN));
  test_copy("LINELENGTH", NumberText(s.LINELENGTH));
  test_copy("REMOVEDATE", yes_no(s.REMOVEDATE));
  test_copy("GETDATE", yes_no(s.GETDATE));
  test_copy("STARTCOLUMN", NumberText(s.STARTCOLUMN));
  test_copy("ENDCOLUMN", NumberText(s.ENDCOLUMN));
  return all;
}

void AwaitKeyAndClose(Context& c) {
  platform::Machine& m = c.machine;
  m.console.Locate(1, 1);
  m.console.ShowCursor(false);
  WaitForKey(m);
  ShowMessage(c.dialogs, c.run.MessageBuffer, kSchemeWarning, kModeRemove);
}

}  // namespace tarvik
