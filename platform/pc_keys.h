// The PC's keys by name: the scan codes of the extended keys, the codes of
// the plain ones, and the key texts the BIOS keyboard gives for them (one
// character, or NUL followed by the scan code), for the code that reads keys
// and the tests that type them.
#pragma once

#include <string>

namespace platform {

// Scan codes: the second character of an extended key's text.
namespace scan {
inline constexpr int kCtrlAt = 3;  // Ctrl-@ (NUL from the terminal)
inline constexpr int kAltBackspace = 14;
inline constexpr int kShiftTab = 15;
inline constexpr int kAltR = 19;
inline constexpr int kAltU = 22;
inline constexpr int kAltEnter = 28;
inline constexpr int kAltS = 31;
inline constexpr int kAltF = 33;
inline constexpr int kAltL = 38;
inline constexpr int kAltC = 46;
inline constexpr int kF1 = 59;  // F1-F10 are 59-68
inline constexpr int kF10 = 68;
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPgUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPgDn = 81;
inline constexpr int kIns = 82;
inline constexpr int kDel = 83;
inline constexpr int kShiftF1 = 84;  // Shift, Ctrl and Alt with F1-F10: 84, 94, 104 on
inline constexpr int kCtrlF1 = 94;
inline constexpr int kAltF1 = 104;
inline constexpr int kCtrlLeft = 115;
inline constexpr int kCtrlRight = 116;
inline constexpr int kCtrlEnd = 117;
inline constexpr int kCtrlPgDn = 118;
inline constexpr int kCtrlHome = 119;
inline constexpr int kAlt1 = 120;  // Alt-1 to Alt-9 are 120-128, Alt-0 129
inline constexpr int kAlt0 = 129;
inline constexpr int kCtrlPgUp = 132;
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
inline constexpr int kShiftF11 = 135;
inline constexpr int kShiftF12 = 136;
inline constexpr int kCtrlF11 = 137;
inline constexpr int kCtrlF12 = 138;
inline constexpr int kAltF11 = 139;
inline constexpr int kAltF12 = 140;
inline constexpr int kCtrlUp = 141;
inline constexpr int kCtrlDown = 145;
inline constexpr int kCtrlIns = 146;
inline constexpr int kCtrlDel = 147;
inline constexpr int kAltHome = 151;
inline constexpr int kAltUp = 152;
inline constexpr int kAltPgUp = 153;
inline constexpr int kAltLeft = 155;
inline constexpr int kAltRight = 157;
inline constexpr int kAltEnd = 159;
inline constexpr int kAltDown = 160;
inline constexpr int kAltPgDn = 161;
inline constexpr int kAltIns = 162;
inline constexpr int kAltDel = 163;
}  // namespace scan

namespace keys {

// Codes of the plain keys: their text is this one character.
inline constexpr char kEnterCode = 13;
inline constexpr char kTabCode = 9;
inline constexpr char kEscCode = 27;
inline constexpr char kBackspaceCode = 8;

// The text of an extended key.
[[nodiscard]] inline std::string Extended(int scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

inline const std::string kEnter(1, kEnterCode);
inline const std::string kTab(1, kTabCode);
inline const std::string kEsc(1, kEscCode);
inline const std::string kBackspace(1, kBackspaceCode);
inline const std::string kF10 = Extended(scan::kF10);
inline const std::string kUp = Extended(scan::kUp);
inline const std::string kDown = Extended(scan::kDown);
inline const std::string kLeft = Extended(scan::kLeft);
inline const std::string kRight = Extended(scan::kRight);
inline const std::string kHome = Extended(scan::kHome);
inline const std::string kEnd = Extended(scan::kEnd);
inline const std::string kIns = Extended(scan::kIns);
inline const std::string kDel = Extended(scan::kDel);
inline const std::string kPgUp = Extended(scan::kPgUp);
inline const std::string kPgDn = Extended(scan::kPgDn);
inline const std::string kShiftTab = Extended(scan::kShiftTab);
inline const std::string kCtrlLeft = Extended(scan::kCtrlLeft);
inline const std::string kCtrlRight = Extended(scan::kCtrlRight);
inline const std::string kCtrlEnd = Extended(scan::kCtrlEnd);
inline const std::string kAltC = Extended(scan::kAltC);
inline const std::string kAltU = Extended(scan::kAltU);
inline const std::string kAltR = Extended(scan::kAltR);
inline const std::string kAltS = Extended(scan::kAltS);
inline const std::string kAltF = Extended(scan::kAltF);
inline const std::string kAltL = Extended(scan::kAltL);

// Not keys: the marks a back end puts around the keys of a paste (a terminal
// tells them by its own marks, CSI 200 ~ and CSI 201 ~). The keyboard takes
// them out; the program never reads them.
inline const std::string kPasteStart = Extended(200);
inline const std::string kPasteEnd = Extended(201);

}  // namespace keys
}  // namespace platform
