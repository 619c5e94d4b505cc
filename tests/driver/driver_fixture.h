// Test set-up for the main module: a scripted PC with real temporary folders
// as drives, the program's three state objects, and a record of every screen
// the program showed (for boxes that come and go within one wait).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/dialogs.h"
#include "platform/machine.h"
#include "platform/scripted/scripted_backend.h"
#include "scan/run_state.h"
#include "tests/support/temp_tree.h"
#include "tests/support/valid_settings.h"

namespace tarvik::testing {

namespace keys = platform::keys;

// Keeps the text of every distinct frame it is shown.
class RecordingBackend : public platform::ScriptedBackend {
 public:
  void Present(const platform::Frame& frame) override {
    platform::ScriptedBackend::Present(frame);
    std::string text(platform::kCells, ' ');
    for (int i = 0; i < platform::kCells; ++i) text[i] = static_cast<char>(frame.cells[i] & 0xff);
    if (screens_.empty() || screens_.back() != text) screens_.push_back(text);
  }
  // True when some frame showed this text on one row.
  bool Showed(const std::string& text) const {
    for (const std::string& s : screens_) {
      for (int row = 0; row < platform::kRows; ++row) {
        if (s.substr(row * platform::kColumns, platform::kColumns).find(text) !=
            std::string::npos) {
          return true;
        }
      }
    }
    return false;
  }
  // Index of the first frame that showed the text, or -1.
  int FirstShowing(const std::string& text) const {
    for (size_t i = 0; i < screens_.size(); ++i) {
      for (int row = 0; row < platform::kRows; ++row) {
        if (screens_[i].substr(row * platform::kColumns, platform::kColumns).find(text) !=
            std::string::npos) {
          return static_cast<int>(i);
        }
      }
    }
    return -1;
  }

 private:
  std::vector<std::string> screens_;
};

using TempFolder = TempTree;

// The PC and the program's state, with C: mapped to a temporary folder that
// is the current directory and holds the program's file.
struct DriverRig {
  DriverRig() : DriverRig(platform::Host::Real()) {}
  // A PC whose kernel goes through `host` (which must outlive the rig).
  explicit DriverRig(platform::Host& host)
      : machine(backend, host), dialogs(machine), context{machine, dialogs, run} {
    machine.dos.MapDrive('C', c_drive.path());
    machine.dos.SetStart(c_drive / "TARVIK.EXE", c_drive.path());
    run.LineSeparator = "\x0c";
  }

  // The text of a screen row (1-25) and the attribute of a cell.
  std::string Row(int row) const { return platform::ScreenReader(machine).Row(row); }
  std::string Text(int row, int column, int length) const {
    return platform::ScreenReader(machine).Text(row, column, length);
  }
  uint8_t Attr(int row, int column) const {
    return platform::ScreenReader(machine).Attr(row, column);
  }
  std::string Dump() const { return platform::ScreenReader(machine).Dump(); }
  bool ScreenHas(const std::string& text) const {
    for (int r = 1; r <= 25; ++r) {
      if (Row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  TempFolder c_drive;
  RecordingBackend backend;
  platform::Machine machine;
  Dialogs dialogs;
  RunState run;
  Context context;
};

// Settings that pass every test, with the CD, storage, upload and control
// file all in C: (the rig maps no other drive), in single-line mode so that
// the form's tests see both switches of the line mode set the other way.
inline Settings GoodSettings(const TempFolder& c_drive) {
  c_drive.MakeFolder("MAX/FILES");
  c_drive.MakeFolder("MAX/UPLOAD");
  Settings s = ValidSettings();
  s.CDROM = "C";
  s.MAKEMULTI = 0;
  s.SINGLELINE = -1;
  return s;
}

}  // namespace tarvik::testing
