// Test set-up for the scan: a scripted PC with a temporary CD tree as drive D:
// and a temporary BBS tree as drive C:, the program's state objects with
// settings set directly, and the control file opened as the settings check
// leaves it; the DOS kernel over a host that fails the calls a test names.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "dialogs/field_editor.h"
#include "platform/machine.h"
#include "platform/scripted/scripted_backend.h"
#include "scan/directory_walk.h"
#include "scan/run_state.h"
#include "tests/support/fault_host.h"
#include "tests/support/temp_tree.h"
#include "tests/support/valid_settings.h"

namespace tarvik::testing {

namespace keys = platform::keys;

inline std::string Spaces(int n) { return std::string(n, ' '); }

class ScanTest : public ::testing::Test {
 protected:
  ScanTest() : machine(backend, host), dialogs(machine), context{machine, dialogs, run} {
    machine.dos.MapDrive('C', bbs.path());
    machine.dos.MapDrive('D', cd.path());
    machine.dos.SetStart(bbs / "TARVIK.EXE", bbs.path());
    bbs.MakeFolder("MAX/CD");
    bbs.MakeFolder("MAX/UPLOAD");
    SetupFieldTypes(dialogs);
    run.LineSeparator = "\x0c";
    run.ControlFileNumber = 1;
    run.ExitProgram = [this] {
      ++exits;
      run.ProgramEnded = true;
    };
    // The scan's own storage folder and area type, so that its outputs are
    // told from the driver tests' at a glance.
    run.settings = ValidSettings();
    run.settings.TYPE = "CDROM";
    run.settings.STORAGE = "C:\\MAX\\CD\\";
  }

  // What the driver does around the walk: the control file opened (anew, or
  // for appending), the scan screen, drive D: current at its root.
  void Walk(bool append = false) {
    ASSERT_EQ(
        machine.files.Open(run.ControlFileNumber, run.settings.CTLFILE,
                           append ? platform::FileMode::kAppend : platform::FileMode::kOutput),
        platform::kOk);
    WalkOpened();
    machine.files.CloseAll();
  }

  // The walk with the control file opened already; every file stays open.
  void WalkOpened() {
    machine.console.SetColour(15, 1);
    machine.console.ClearScreen();
    machine.dos.SelectDrive(3);
    machine.dos.KeepWithinFolder(3);
    ASSERT_EQ(machine.dos.ChangeDirectory("\\"), platform::kOk);
    run.FilesFound = 0;
    int16_t depth = 5;
    WalkDirectory(context, depth, run.AbortFlag);
    open_after_walk = 0;
    for (int n = 1; n <= 255; ++n) open_after_walk += machine.files.IsOpen(n) ? 1 : 0;
  }

  std::string Control() const { return bbs.Read("MAX/AREAS.CTL"); }
  std::string Listing(int area) const {
    return bbs.Read("MAX/CD/FILES" + std::to_string(area) + ".BBS");
  }
  bool HasListing(int area) const {
    return bbs.Exists("MAX/CD/FILES" + std::to_string(area) + ".BBS");
  }
  // Screen row without its trailing blanks.
  std::string Row(int row) const {
    std::string text = platform::ScreenReader(machine).Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::vector<std::string> Rows(int first, int last) const {
    std::vector<std::string> rows;
    for (int r = first; r <= last; ++r) rows.push_back(Row(r));
    return rows;
  }
  bool ScreenHas(const std::string& text) const {
    for (int r = 1; r <= 25; ++r) {
      if (platform::ScreenReader(machine).Row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Dump() const { return platform::ScreenReader(machine).Dump(); }

  // The FileArea block of an area listed in `download`.
  std::string Block(int area, const std::string& description, const std::string& download,
                    const std::string& storage = "C:\\MAX\\CD\\") {
    return CrLf({"FileArea " + std::to_string(area), "    Type            CDROM",
                 "    ACS             NORMAL", "    Desc            " + description,
                 "    Download        " + download, "    Upload          C:\\MAX\\UPLOAD\\",
                 "    FileList        " + storage + "FILES" + std::to_string(area) + ".BBS",
                 "End FileArea", ""});
  }

  TempTree bbs{"bbs"};
  TempTree cd{"cd"};
  platform::ScriptedBackend backend;
  // Passes every call to the real host until a test tells it to fail one.
  FaultHost host;
  platform::Machine machine;
  Dialogs dialogs;
  RunState run;
  Context context;
  int exits = 0;
  int open_after_walk = 0;  // files still open when the walk returned
};

}  // namespace tarvik::testing
