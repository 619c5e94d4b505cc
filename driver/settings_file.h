// The settings file TARVIK.CFG: KEY=value lines read into the Settings record
// at the start of every settings cycle, and the reading of a setting's number.
#pragma once

#include <cstdint>
#include <string>

#include "scan/run_state.h"

namespace tarvik {

inline constexpr const char* kSettingsFileName = "TARVIK.CFG";

// Reads TARVIK.CFG from the current directory when it is there, then applies
// the two switch rules (MAKEMULTI over SINGLELINE, GETDATE over REMOVEDATE)
// and gives the text files the line end of the Maximus named by MAXIMUS.
// False when the file is larger than platform::kMostSettingsBytes: none of
// it is read (the settings keep their values), as none of its DRIVE lines.
[[nodiscard]] bool LoadSettings(Context& c);
// The same for a settings file of another name (a DOS name; empty for
// TARVIK.CFG).
[[nodiscard]] bool LoadSettings(Context& c, const std::string& file_name);
// The name LoadSettings reads: file_name, or TARVIK.CFG for an empty one.
[[nodiscard]] std::string SettingsFileName(const std::string& file_name);
// A value that keeps its case where values are upper-cased: a host path
// (/srv/bbs/FILES/) given for STORAGE, UPLOAD or CTLFILE, which the host
// spells as it will.
[[nodiscard]] bool KeepsCase(const std::string& key, const std::string& value);
// Why a settings file LoadSettings refused is not read, as the runs say it.
[[nodiscard]] std::string TooLargeSettingsText(const std::string& file_name);

// The number a value begins with: optional sign, digits, optional decimal
// fraction, rounded to the nearest whole number (a half to the even
// neighbour); 0 when the value does not begin with a number. Numbers beyond
// the 16-bit range are clamped to -32768 or 32767, never wrapped.
[[nodiscard]] int16_t ReadSettingNumber(const std::string& value);

}  // namespace tarvik
