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
      static_cast<void>(m.dos.CloseFile(handle));  // the probe goes next anyway
      // The folder takes new files, whatever becomes of the probe.
      static_cast<void>(m.files.Kill(probe));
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

void TestCdrom(Context& c, const Setting& setting, std::string& value, int16_t& ok) {
  value = Trim(value);
  if (!DriveValid(c.machine, value)) {
    SetMessage(c, {"Invalid CD-ROM Drive entered.  Can not access the drive.",
                   PleaseEdit(setting.title)});
    ok = 0;
  }
}

void TestType(Context& c, const Setting& /*setting*/, std::string& value, int16_t& ok) {
  value = Trim(value);
  if (value.empty()) {
    SetMessage(c, {"Please enter the TYPE of Filearea for this CD-ROM.",
                   "Please edit the \"TYPE\" field on the Edit Screen."});
    ok = 0;
  }
}

void TestDirectory(Context& c, const Setting& setting, std::string& value, int16_t& ok) {
  const std::string title = setting.title;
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

void TestAccess(Context& c, const Setting& setting, std::string& value, int16_t& ok) {
  std::string access = Trim(value);
  MakeUpper(access);
  c.run.settings.ACCESS = access;
  value = access;
  size_t slash = access.find('/');
  std::string level = slash == std::string::npos ? std::string() : access.substr(0, slash);
  if (std::string(kAccessLevels).find(level) == std::string::npos) {
    SetMessage(c, {access + " is not a legal security level for Maximus.",
                   PleaseEdit(setting.title)});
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

void TestControlFile(Context& c, const Setting& setting, std::string& value, int16_t& ok) {
  platform::Machine& m = c.machine;
  const int number = c.run.ControlFileNumber;
  const std::string title = setting.title;
  // Held from an earlier test, with nothing written to it yet.
  if (m.files.IsOpen(number)) static_cast<void>(m.files.Close(number));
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
    static_cast<void>(m.files.Close(number));  // nothing was written to it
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
    static_cast<void>(m.files.Close(number));  // nothing was written to it
    SetMessage(c, {"The control file can not be opened for writing (" +
                       platform::DescribeDosResult(result) + ").",
                   PleaseEdit(title)});
    ok = 0;
  }
}

void TestListingName(Context& c, const Setting& /*setting*/, std::string& value,
                     int16_t& /*ok*/) {
  c.run.settings.FILESBBS = value;
}

void TestSwitch(Context& c, const Setting& setting, std::string& value, int16_t& /*ok*/) {
  int16_t& field = c.run.settings.*setting.number;
  if (value == "TRUE" || value == "Y") {
    field = -1;
  } else if (value == "FALSE" || value == "N") {
    field = 0;
  } else {
    field = 0;
    SetMessage(c, {"Will set \"" + std::string(setting.title) + "\" to FALSE"});
  }
}

// A number's test starts by storing the value, read as a number.
int16_t StoreNumber(Context& c, const Setting& setting, const std::string& value) {
  return c.run.settings.*setting.number = ReadSettingNumber(value);
}

void TestStartArea(Context& c, const Setting& setting, std::string& value, int16_t& ok) {
  if (StoreNumber(c, setting, value) < 1) {
    SetMessage(c, {"STARTING FILE AREA NUMBER must be greater than 0", PleaseEdit(setting.title)});
    ok = 0;
  }
}

void TestLineLength(Context& c, const Setting& setting, std::string& value, int16_t& ok) {
  const int16_t length = StoreNumber(c, setting, value);
  if (length < 30 || length > 1023) {
    SetMessage(c, {"The length of the description line has to",
                   "be at least 30 and less than 1024. Please",
                   "re-check the LINE LENGTH value."});
    ok = 0;
  }
}

void TestLeftMargin(Context& c, const Setting& setting, std::string& value, int16_t& ok) {
  const int16_t margin = StoreNumber(c, setting, value);
  if (margin < 1 || margin > 54) {
    SetMessage(c, {"The Left Margin setting has to be greater than 0 and",
                   "less than 55. Please re-check the LEFT MARGIN value."});
    ok = 0;
  }
}

void TestStartColumn(Context& c, const Setting& setting, std::string& value, int16_t& ok) {
  if (StoreNumber(c, setting, value) < 13) {
    SetMessage(c, {"Usually, the first twelve columns contain the",
                   "the name of the files.  Please re-check",
                   "the file listings for the correct column."});
    ok = 0;
  }
}

void TestEndColumn(Context& c, const Setting& setting, std::string& value, int16_t& ok) {
  // Stored as entered: the last column blanked, inclusive. Adding one at
  // every test would make the number drift with each pass over the form.
  const int16_t end = StoreNumber(c, setting, value);
  if (end < c.run.settings.STARTCOLUMN) {
    SetMessage(c, {"The ENDING Column is less than the STARTING",
                   "Column.  Please re-enter the ENDING Column."});
    ok = 0;
  } else if (end >= 35) {
    SetMessage(c, {"The ENDING Column is seems to be rather high.",
                   "Perhaps you should exit program and re-check files."});
  }
}

using S = Settings;
constexpr int16_t kText = 1, kDigits = 2, kLetters = 3, kYesNo = 4, kAccessLevel = 5;

constexpr Setting Text(const char* name, std::string S::*text, const char* title,
                       SettingTest test, Setting::Field field) {
  return {name, text, nullptr, false, title, test, field};
}
constexpr Setting Number(const char* name, int16_t S::*number, const char* title,
                         SettingTest test, Setting::Field field) {
  return {name, nullptr, number, false, title, test, field};
}
constexpr Setting Switch(const char* name, int16_t S::*number, const char* title,
                         Setting::Field field) {
  return {name, nullptr, number, true, title, TestSwitch, field};
}

}  // namespace

// Fields: no., row, column, width, field type, how shown, the hint when
// left empty, passed over while (switch, value), a Y turns off.
constexpr std::array<Setting, 17> kSettings = {{
    Text("CDROM", &S::CDROM, "CD-ROM Drive to search", TestCdrom,
         {1, 3, 38, 1, kLetters, Shown::kFirst, EmptyHint::kNone, nullptr, 0, nullptr}),
    Text("TYPE", &S::TYPE, "", TestType,
         {2, 3, 51, 23, kText, Shown::kPadded, EmptyHint::kNone, nullptr, 0, nullptr}),
    Text("STORAGE", &S::STORAGE, "Location to place FILES###.BBS", TestDirectory,
         {3, 5, 38, 35, kText, Shown::kPadded, EmptyHint::kStorage, nullptr, 0, nullptr}),
    Text("UPLOAD", &S::UPLOAD, "Default UPLOAD Subdirectory", TestDirectory,
         {5, 9, 38, 35, kText, Shown::kPadded, EmptyHint::kUpload, nullptr, 0, nullptr}),
    Text("ACCESS", &S::ACCESS, "Maximus ACCESS Level for CD", TestAccess,
         {9, 15, 38, 15, kAccessLevel, Shown::kPadded, EmptyHint::kAccess, nullptr, 0, nullptr}),
    Text("FILESBBS", &S::FILESBBS, "", TestListingName,
         {8, 13, 38, 12, kText, Shown::kPadded, EmptyHint::kListingName, nullptr, 0, nullptr}),
    Text("CTLFILE", &S::CTLFILE, kControlFileTitle, TestControlFile,
         {4, 7, 38, 35, kText, Shown::kPadded, EmptyHint::kNone, nullptr, 0, nullptr}),
    Number("STARTAREA", &S::STARTAREA, "STARTING Area Number", TestStartArea,
           {6, 11, 38, 3, kDigits, Shown::kRightAligned, EmptyHint::kNone, nullptr, 0, nullptr}),
    Switch("PROMPTDESC", &S::GETDESCRIPTION, "Get Description Prompt",
           {7, 11, 70, 1, kYesNo, Shown::kFirst, EmptyHint::kNone, nullptr, 0, nullptr}),
    Switch("MAKEMULTI", &S::MAKEMULTI, "Make Multi-Line Description",
           {10, 15, 70, 1, kYesNo, Shown::kFirst, EmptyHint::kNone, nullptr, 0, &S::SINGLELINE}),
    Switch("SINGLELINE", &S::SINGLELINE, "Single Line Description",
           {11, 17, 38, 1, kYesNo, Shown::kFirst, EmptyHint::kNone, &S::MAKEMULTI, -1, nullptr}),
    Number("LEFTMARGIN", &S::LEFTMARGIN, "", TestLeftMargin,
           {13, 17, 70, 2, kDigits, Shown::kTwoDigits, EmptyHint::kNone, &S::SINGLELINE, -1,
            nullptr}),
    Number("LINELENGTH", &S::LINELENGTH, "", TestLineLength,
           {12, 17, 51, 4, kDigits, Shown::kRightAligned, EmptyHint::kNone, &S::SINGLELINE, 0,
            nullptr}),
    Switch("REMOVEDATE", &S::REMOVEDATE, "Remove SIZE/DATE fields",
           {14, 19, 38, 1, kYesNo, Shown::kFirst, EmptyHint::kNone, &S::GETDATE, -1, &S::GETDATE}),
    Switch("GETDATE", &S::GETDATE, "Get SIZE/DATE fields",
           {15, 19, 70, 1, kYesNo, Shown::kFirst, EmptyHint::kNone, &S::REMOVEDATE, -1,
            &S::REMOVEDATE}),
    Number("STARTCOLUMN", &S::STARTCOLUMN, "", TestStartColumn,
           {16, 21, 38, 2, kDigits, Shown::kFirst, EmptyHint::kNone, &S::REMOVEDATE, 0, nullptr}),
    Number("ENDCOLUMN", &S::ENDCOLUMN, "", TestEndColumn,
           {17, 21, 70, 2, kDigits, Shown::kFirst, EmptyHint::kNone, &S::REMOVEDATE, 0, nullptr}),
}};

// Each field of the form is one setting's.
constexpr bool EveryFieldOnce() {
  for (int no = 1; no <= static_cast<int>(kSettings.size()); ++no) {
    int count = 0;
    for (const Setting& setting : kSettings) count += setting.field.no == no ? 1 : 0;
    if (count != 1) return false;
  }
  return true;
}
static_assert(EveryFieldOnce());

const Setting* FindSetting(std::string_view name) {
  for (const Setting& setting : kSettings) {
    if (name == setting.name) return &setting;
  }
  return nullptr;
}

namespace {

// The frame of every test: the message it leaves is shown until a key.
void RunInFrame(Context& c, const Setting* setting, const std::string& name, std::string& value,
                int16_t& ok) {
  ok = -1;
  c.run.MessageBuffer.clear();
  if (setting != nullptr) {
    setting->test(c, *setting, value, ok);
  } else {
    SetMessage(c, {"There is no setting named " + name + "."});
    ok = 0;
  }
  if (!c.run.MessageBuffer.empty()) {
    c.run.MessageBuffer += kPressAnyKey;
    ShowMessage(c.dialogs, c.run.MessageBuffer, kSchemeWarning, kModeKeep);
    AwaitKeyAndClose(c);
  }
}

}  // namespace

void ValidateSetting(Context& c, const std::string& name, std::string& value, int16_t& ok) {
  RunInFrame(c, FindSetting(name), name, value, ok);
}

void ValidateSetting(Context& c, const Setting& setting, std::string& value, int16_t& ok) {
  RunInFrame(c, &setting, setting.name, value, ok);
}

int16_t ValidateAll(Context& c) {
  Settings& s = c.run.settings;
  int16_t all = -1;
  for (const Setting& setting : kSettings) {
    // A text setting is tested in place; a number or a switch as the text
    // the form would hold.
    std::string copy;
    if (setting.text == nullptr) {
      const int16_t number = s.*setting.number;
      copy = setting.is_switch ? (number == -1 ? "TRUE" : "FALSE") : NumberText(number);
    }
    int16_t ok = -1;
    ValidateSetting(c, setting, setting.text != nullptr ? s.*setting.text : copy, ok);
    if (!ok) all = 0;
  }
  return all;
}

// Expects the box to have been shown with kModeKeep. MessageBuffer must not change in between,
// since the same text is handed over again to remove the box.
void AwaitKeyAndClose(Context& c) {
  platform::Machine& m = c.machine;
  m.console.Locate(1, 1);
  m.console.ShowCursor(false);
  WaitForKey(m);
  ShowMessage(c.dialogs, c.run.MessageBuffer, kSchemeWarning, kModeRemove);
}

}  // namespace tarvik
