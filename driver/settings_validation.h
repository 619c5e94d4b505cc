// The seventeen settings in one table, which the form and the tests both
// read, and their tests: one setting by its name as the form leaves a field,
// all seventeen in their fixed order before a scan, the messages they show,
// and the opening of the control file for the scan.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/run_state.h"

namespace tarvik {

// How the form shows a setting's value in its field.
enum class Shown {
  kFirst,         // the characters that fit, not padded
  kPadded,        // padded with spaces to the field's width
  kRightAligned,  // right-aligned in the field, spaces in front
  kTwoDigits,     // a number in two digits, zero in front
};

// The hint the form shows for a text field left empty (which then fails).
enum class EmptyHint { kNone, kStorage, kUpload, kListingName, kAccess };

struct Setting;
using SettingTest = void (*)(Context& c, const Setting& setting, std::string& value,
                             int16_t& ok);

// One of the seventeen settings: the name its test goes by, its field of
// Settings (a text, or a number or switch), the title its messages give it,
// its test, and its field on the form.
struct Setting {
  const char* name;
  std::string Settings::*text;  // a text setting; null for the others
  int16_t Settings::*number;    // a number or a switch; null for a text
  bool is_switch;
  const char* title;  // "" where no message names the setting
  SettingTest test;
  struct Field {
    int16_t no;  // 1-17, the editing order
    int16_t row, column, width;
    int16_t type;  // the field editor's field type
    Shown shown;
    EmptyHint empty_hint;
    // The field is passed over while this switch holds this value.
    int16_t Settings::*passed_over_by;
    int16_t passed_over_when;
    // A Y taken here turns this switch off, shown as N in its field.
    int16_t Settings::*turns_off;
  } field;
};

// The seventeen settings in the fixed order in which ValidateAll tests them.
extern const std::array<Setting, 17> kSettings;

// The setting of that name (exact, upper case); null when there is none.
[[nodiscard]] const Setting* FindSetting(std::string_view name);

// Runs the test of that name on value (a field of Settings for the text
// settings, else the field's text), shows its message, and sets ok to -1 when
// the setting passed, 0 when it failed. An unknown name fails, with a
// message that names it.
void ValidateSetting(Context& c, const std::string& name, std::string& value, int16_t& ok);
void ValidateSetting(Context& c, const Setting& setting, std::string& value, int16_t& ok);

// All seventeen tests in their fixed order; -1 when every one passed.
[[nodiscard]] int16_t ValidateAll(Context& c);

// Waits for a key and removes the message box of MessageBuffer.
void AwaitKeyAndClose(Context& c);

// The access levels that the ACCESS test searches.
inline constexpr const char* kAccessLevels =
    "SYSOP*ASSTSYSOP*CLERK*EXTRA*FAVORED*PRIVIL*WORTHY*NORMAL*LIMITED*DEMOTED*TRANSIENT";

// The name of the file with which a directory is shown to take new files.
inline constexpr const char* kProbeFileName = "TEST.$$$";

}  // namespace tarvik
