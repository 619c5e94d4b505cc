// The settings that pass every check of the settings form, for the tests and
// the benchmark: as the record the program holds, and as the lines of a
// TARVIK.CFG that read back as the same record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/run_state.h"

namespace tarvik::testing {

// The BBS under C:\MAX (storage C:\MAX\FILES\, upload C:\MAX\UPLOAD\,
// control file C:\MAX\AREAS.CTL, first area 12), the CD on D:, listings
// FILES.BBS made multi-line with their size and date columns (14 to 31)
// removed, type CD: nothing that Maximus would misread. The folders must
// exist for the checks to pass.
inline Settings ValidSettings() {
  Settings s;
  s.CDROM = "D";
  s.TYPE = "CD";
  s.STORAGE = "C:\\MAX\\FILES\\";
  s.UPLOAD = "C:\\MAX\\UPLOAD\\";
  s.ACCESS = "NORMAL";
  s.FILESBBS = "FILES.BBS";
  s.CTLFILE = "C:\\MAX\\AREAS.CTL";
  s.STARTAREA = 12;
  s.LINELENGTH = 70;
  s.LEFTMARGIN = 31;
  s.STARTCOLUMN = 14;
  s.ENDCOLUMN = 31;
  s.GETDESCRIPTION = 0;
  s.MAKEMULTI = -1;
  s.SINGLELINE = 0;
  s.REMOVEDATE = -1;
  s.GETDATE = 0;
  return s;
}

// Every setting as a KEY=value line of TARVIK.CFG, switches as TRUE or FALSE.
inline std::vector<std::string> SettingsFileLines(const Settings& s) {
  auto number = [](int16_t n) { return std::to_string(n); };
  auto flag = [](int16_t on) { return std::string(on != 0 ? "TRUE" : "FALSE"); };
  return {"CDROM=" + s.CDROM,
          "TYPE=" + s.TYPE,
          "STORAGE=" + s.STORAGE,
          "UPLOAD=" + s.UPLOAD,
          "ACCESS=" + s.ACCESS,
          "FILESBBS=" + s.FILESBBS,
          "CTLFILE=" + s.CTLFILE,
          "STARTAREA=" + number(s.STARTAREA),
          "GETDESCRIPTION=" + flag(s.GETDESCRIPTION),
          "MAKEMULTI=" + flag(s.MAKEMULTI),
          "SINGLELINE=" + flag(s.SINGLELINE),
          "LINELENGTH=" + number(s.LINELENGTH),
          "LEFTMARGIN=" + number(s.LEFTMARGIN),
          "REMOVEDATE=" + flag(s.REMOVEDATE),
          "GETDATE=" + flag(s.GETDATE),
          "STARTCOLUMN=" + number(s.STARTCOLUMN),
          "ENDCOLUMN=" + number(s.ENDCOLUMN),
          "MAXIMUS=" + s.MAXIMUS};
}

}  // namespace tarvik::testing
