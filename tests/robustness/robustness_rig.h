// Test set-up for bad input and hostile surroundings: the whole program on the
// scripted PC with a BBS tree as C: (program, TARVIK.CFG, storage) and a CD
// tree as D:.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/tarvik.h"
#include "tests/driver/driver_fixture.h"
#include "tests/robustness/output_checks.h"

namespace tarvik::testing {

using robustness::IsDosName;
using robustness::IsDosPath;
using robustness::SplitCrLf;
using robustness::WholeBlocks;

// Keys for the question after a scan are held back this long so that the
// scan, which takes any key as a pause, does not see them.
constexpr int kAfterScanTicks = 20;

// Settings that pass every test: storage, upload and control file on C:,
// the CD on D:, multi-line conversion with the size and date removed.
inline std::string GoodSettingsFile(const std::string& extra = "") {
  return CrLf(SettingsFileLines(ValidSettings())) + extra;
}

// Bytes of a seeded generator: the same "random" file on every run.
inline std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(generator() & 0xff);
  return out;
}

// A listing line: name padded to 12, size and date in columns 14-31, text.
inline std::string ListingLine(const std::string& name, const std::string& text) {
  std::string line = name;
  line.resize(12, ' ');
  return line + "    1234  01-02-95  " + text;
}

struct RobustRig : DriverRig {
  RobustRig() {
    c_drive.MakeFolder("MAX/FILES");
    c_drive.MakeFolder("MAX/UPLOAD");
    machine.dos.MapDrive('D', cd.path());
  }
  // One scan with the settings file given, then N to the another-CD
  // question. The screen as the question showed it is kept, and, when the
  // scan is to end with the box of area notices, the screen of that box
  // before a key takes it away.
  int RunOneScan(const std::string& settings_file, bool notice_box = false) {
    c_drive.Write("TARVIK.CFG", settings_file);
    backend.Key(platform::keys::kF10);
    if (notice_box) {
      backend.After(kAfterScanTicks).Then([this] { notice_screen = Dump(); }).Key(" ");
    }
    backend.After(kAfterScanTicks).Then([this] { question_screen = Dump(); }).Key("n");
    return RunProgram(context);
  }
  std::string Control() const { return c_drive.Read("MAX/AREAS.CTL"); }

  TempFolder cd;
  std::string question_screen;
  std::string notice_screen;
};

}  // namespace tarvik::testing
