#include "driver/tarvik.h"

#include <algorithm>
#include <string>

#include "dialogs/field_editor.h"
#include "dialogs/field_step.h"
#include "dialogs/message_box.h"
#include "driver/free_areas.h"
#include "driver/maximus_warnings.h"
#include "driver/settings_file.h"
#include "driver/settings_form.h"
#include "driver/settings_validation.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/drive_map.h"
#include "primitives/dos_files.h"
#include "primitives/screen.h"
#include "scan/area_notices.h"
#include "scan/area_update.h"
#include "scan/directory_walk.h"
#include "scan/number_text.h"

namespace tarvik {

namespace {

constexpr int kExitNormal = 0;
// The settings file could not be read, as for a --config file that is not
// there.
constexpr int kExitSettingsRefused = 2;

// The settings cycle's question after a scan; true for another CD-ROM.
bool AnotherCdrom(Context& c) {
  PauseSeconds(c.dialogs, 2);
  c.run.MessageBuffer = JoinLines(
      c.run, {"This CD-ROM has been processed.  Do you", "wish to process another (Y or N)?"});
  int16_t answer = AskYesNo(c.dialogs, c.run.MessageBuffer, kSchemeInfo);
  c.machine.files.CloseAll();
  return answer == -1;
}

}  // namespace

void FindProgramDirectory(Context& c) {
  platform::Machine& m = c.machine;
  std::string path = ProgramPath(m);
  std::string drive = std::string(1, static_cast<char>(CurrentDrive(m))) + ":";
  if (path.rfind("..", 0) == 0) path = drive + CurrentDir(m, drive) + "\\GARBAGE.EXE";
  c.run.StartDirectory = CurrentDir(m, drive);
  c.run.StartDrive = drive;
  if (path.find(':') == std::string::npos) return;
  if (path.substr(0, 2) != drive) SelectDrive(m, path.substr(0, 1));
  size_t backslash = path.rfind('\\');
  path = backslash == std::string::npos ? path.substr(0, 2) : path.substr(0, backslash);
  // A program in a root directory leaves the drive and colon alone, which
  // names no directory; its root is meant, where TARVIK.CFG lies beside it.
  if (path.size() == 2 && path[1] == ':') path += '\\';
  ChangeDir(m, path);
}

namespace {

// The scan is done with the control file: one started anew takes the old
// one's place now, whole, and another run may have the file. An update is
// written now, whole: the old file stays until it is on the disk. A failure
// is told in a red box and ends the scan as a file error does; one the walk
// has told of already comes back from the closing too, and is not told twice.
void CloseControlFile(Context& c) {
  platform::Machine& m = c.machine;
  const int told = m.files.LastResult(c.run.ControlFileNumber);
  const int written = WriteUpdatedControlFile(c);
  const int closed = m.files.Close(c.run.ControlFileNumber);
  if (const int failed = written != platform::kOk ? written : closed;
      failed != platform::kOk && told == platform::kOk) {
    c.run.MessageBuffer = JoinLines(
        c.run, {"The control file can not be written:", ShownName(c.run, c.run.settings.CTLFILE),
                "(" + platform::DescribeDosResult(failed) + ")", "",
                "Press <ANY KEY> to continue."});
    ShowUntilKey(c.dialogs, c.run.MessageBuffer, kSchemeWarning);
    c.run.AbortFlag = -1;
  }
}

}  // namespace

void ExitProgram(Context& c) {
  platform::Machine& m = c.machine;
  // An update left by the scan's exit question keeps what was made, whole,
  // as a control file started anew does; a failure is told before the
  // program takes its leave.
  CloseControlFile(c);
  PaintBackdrop(m, 6);
  c.run.MessageBuffer = JoinLines(
      c.run, {"Thank you for using ....", "", "VORLANDIS - TARVIK", "", "A Maximus CD Utility"});
  ShowMessage(c.dialogs, c.run.MessageBuffer, kSchemeInfo, 1);
  m.files.CloseAll();
  if (!c.run.StartDrive.empty()) {
    SelectDrive(m, c.run.StartDrive.substr(0, 1));
    if (!c.run.StartDirectory.empty()) ChangeDir(m, c.run.StartDrive + c.run.StartDirectory);
  }
  int16_t foreground = 7, background = 0;
  SplitColour(c.run.StartColour, foreground, background);
  m.console.SetColour(foreground, background);
  m.console.ClearScreen();
  c.run.ProgramEnded = true;
}

bool RunScan(Context& c) {
  platform::Machine& m = c.machine;
  Settings& s = c.run.settings;
  m.console.SetColour(15, 1);
  m.console.ClearScreen();
  // Written into the screen, not printed: it is no line of the scan's log.
  PrintAt(m, "Press any key to pause, or Escape to exit", 25, 20, PackColour(15, 1));
  m.console.Locate(1, 1);
  const std::string letter = s.CDROM.substr(0, 1);
  SelectDrive(m, letter);
  ChangeDir(m, letter + ":\\");
  c.run.FilesFound = 0;
  c.run.FolderAreas = 0;
  c.run.AreaNotices.clear();
  c.run.SkippedFolders.clear();
  if (LastCallFailed(m)) {
    // The root cannot be entered (no disc, drive not ready): walking the
    // directory that happens to be current would scan the wrong tree.
    c.run.MessageBuffer = JoinLines(
        c.run, {"Drive " + letter + ": can not be read.  Is a CD-ROM in the drive?", "",
                "Press <ANY KEY> to continue."});
    ShowMessage(c.dialogs, c.run.MessageBuffer, kSchemeWarning, kModeKeep);
    AwaitKeyAndClose(c);
    m.console.ShowCursor(false);
    return false;
  }
  // What the CD-ROM holds is read from inside its folder only, links or not.
  m.dos.KeepWithinFolder(m.dos.CurrentDrive());
  int16_t depth = 5;
  WalkDirectory(c, depth, c.run.AbortFlag);
  // Nothing of this CD stays open: it can be taken out at the question.
  m.dos.LetFolderGo();
  m.dos.KeepWithinFolder(-1);
  if (c.run.ProgramEnded) return false;
  CloseControlFile(c);
  m.console.ShowCursor(false);
  const bool whole_drive = c.run.AbortFlag != -1;
  if (whole_drive) {
    m.console.SetColour(15, 1);
    m.console.Print(NumberText(c.run.FilesFound) + " File(s) Found");
    m.console.NewLine();
  }
  const bool none_skipped =
      std::none_of(c.run.AreaNotices.begin(), c.run.AreaNotices.end(),
                   [](const AreaNotice& notice) { return notice.skipped; });
  ShowAreaNotices(c);
  return whole_drive && none_skipped;
}

std::vector<std::string> NoListingLines(Context& c, bool made_all) {
  const Settings& s = c.run.settings;
  auto name = [&c](const std::string& dos_name) { return ShownName(c.run, dos_name); };
  // Folders skipped are told of on their own: the listing may be in them.
  if (!made_all || c.run.FilesFound != 0 || c.run.FolderAreas != 0 ||
      !c.run.SkippedFolders.empty()) {
    return {};
  }
  std::vector<std::string> lines = {"No listing (" + s.FILESBBS + ") was found on " +
                                    name(s.CDROM.substr(0, 1) + ":\\") +
                                    ", so no area was made."};
  // Added to or to be started anew, it has not been written.
  if (FileExists(c.machine, s.CTLFILE) && FileSize(c.machine, s.CTLFILE) > 1) {
    lines.push_back(name(s.CTLFILE) + " is left as it was.");
  }
  return lines;
}

void ApplyStartArea(Context& c, const StartAreaOption& start_area) {
  switch (start_area.kind) {
    case StartAreaOption::Kind::kNone:
      break;
    case StartAreaOption::Kind::kNumber:
      c.run.settings.STARTAREA = start_area.number;
      break;
    case StartAreaOption::Kind::kNext:
      StartAfterLastArea(c);
      break;
  }
}

int RunProgram(Context& c, const std::string& settings_file,
               const StartAreaOption& start_area) {
  platform::Machine& m = c.machine;
  RunState& run = c.run;
  run.LineSeparator = std::string(1, '\x0c');
  run.StartColour = m.console.ScreenColour(2, 2);
  run.ExitProgram = [&c] { ExitProgram(c); };
  PaintBackdrop(m, 6);
  run.MessageBuffer = JoinLines(run, {"Welcome to.......", "", "VORLANDIS - TARVIK", "",
                                      "A Maximus CD Utility - Version 1.4"});
  ShowMessage(c.dialogs, run.MessageBuffer, kSchemeInfo, 2);
  FindProgramDirectory(c);
  SetupFieldTypes(c.dialogs);
  run.ControlFileNumber = static_cast<int16_t>(m.files.FreeFile());
  run.SubdirPattern = "*.*";

  // Read once, from the file named on the command line or else from the
  // folder the program started in. After a scan the current folder is one of
  // the scanned drive's: a settings file there is the CD-ROM's, not the
  // operator's, and must not steer the next run.
  if (!LoadSettings(c, settings_file)) {
    // Its drives were refused with it: a form filled in by hand would name
    // C: as the host's root.
    ShowUntilKey(c.dialogs,
                 JoinLines(run, {"The settings file can not be read:",
                                 SettingsFileName(settings_file),
                                 std::string("(") + platform::kSettingsTooLarge + ")", "",
                                 "Press <ANY KEY> to continue."}),
                 kSchemeWarning);
    ExitProgram(c);
    return kExitSettingsRefused;
  }
  ApplyStartArea(c, start_area);
  while (true) {
    DrawSettingsForm(c);
    while (true) {
      EditSettings(c);
      if (run.AbortFlag != 0) {
        CloseSettingsForm(c);
        ExitProgram(c);
        return kExitNormal;
      }
      if (!ValidateAll(c)) continue;
      if (m.keyboard.InputEnded()) break;
      // A collision of area numbers answered N, and Escape on the warnings
      // box, go back to the form, as a failed setting does.
      // The update question comes first: an update numbers its new folders
      // after the highest area of the file itself.
      OfferUpdate(c);
      if (AskForFreeNumbers(c) && ShowMaximusWarnings(c)) break;
    }
    if (m.keyboard.InputEnded()) {
      // The terminal hung up during the tests: nobody is there to watch a
      // scan, so the program ends as Escape on the form would end it.
      CloseSettingsForm(c);
      ExitProgram(c);
      return kExitNormal;
    }
    // The form's box is closed before the scan, so that a run of many
    // CD-ROMs does not fill the stack of saved regions.
    CloseSettingsForm(c);
    const bool made_all = RunScan(c);
    if (run.ProgramEnded) return kExitNormal;
    ShowSkippedFolders(c);
    if (const auto lines = NoListingLines(c, made_all); !lines.empty()) {
      run.MessageBuffer.clear();
      for (const std::string& line : lines) {
        run.MessageBuffer += FitBoxLine(line) + run.LineSeparator;
      }
      run.MessageBuffer += run.LineSeparator + "Press <ANY KEY> to continue.";
      ShowUntilKey(c.dialogs, run.MessageBuffer, kSchemeWarning);
    }
    if (!AnotherCdrom(c)) {
      ExitProgram(c);
      return kExitNormal;
    }
    PaintBackdrop(m, 6);
    run.AbortFlag = 0;
  }
}

int RunTarvik(platform::Machine& machine, const std::string& settings_file,
              const StartAreaOption& start_area) {
  Dialogs dialogs(machine);
  RunState run;
  Context c{machine, dialogs, run};
  return RunProgram(c, settings_file, start_area);
}

}  // namespace tarvik
