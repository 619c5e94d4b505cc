#include "driver/settings_file.h"

#include <string_view>
#include <utility>

#include "platform/dos/drive_map.h"
#include "primitives/dos_files.h"
#include "primitives/strings.h"
#include "scan/area_block.h"

namespace tarvik {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

int16_t ReadSwitch(const std::string& value) { return value == "TRUE" ? -1 : 0; }

// Stores one KEY=value pair; an unknown key is ignored.
void StoreSetting(Settings& s, const std::string& key, const std::string& value) {
  struct TextKey {
    const char* key;
    std::string Settings::*field;
  };
  static constexpr TextKey kTexts[] = {
      {"CDROM", &Settings::CDROM},     {"TYPE", &Settings::TYPE},
      {"STORAGE", &Settings::STORAGE}, {"UPLOAD", &Settings::UPLOAD},
      {"ACCESS", &Settings::ACCESS},   {"FILESBBS", &Settings::FILESBBS},
      {"CTLFILE", &Settings::CTLFILE}, {"MAXIMUS", &Settings::MAXIMUS},
  };
  struct NumberKey {
    const char* key;
    int16_t Settings::*field;
    bool is_switch;
  };
  static constexpr NumberKey kNumbers[] = {
      {"STARTAREA", &Settings::STARTAREA, false},
      {"LINELENGTH", &Settings::LINELENGTH, false},
      {"LEFTMARGIN", &Settings::LEFTMARGIN, false},
      {"STARTCOLUMN", &Settings::STARTCOLUMN, false},
      {"ENDCOLUMN", &Settings::ENDCOLUMN, false},
      {"GETDESCRIPTION", &Settings::GETDESCRIPTION, true},
      {"MAKEMULTI", &Settings::MAKEMULTI, true},
      {"SINGLELINE", &Settings::SINGLELINE, true},
      {"REMOVEDATE", &Settings::REMOVEDATE, true},
      {"GETDATE", &Settings::GETDATE, true},
      {"ADDFILES", &Settings::ADDFILES, true},
  };
  for (const TextKey& t : kTexts) {
    if (key == t.key) {
      s.*(t.field) = value;
      return;
    }
  }
  for (const NumberKey& n : kNumbers) {
    if (key == n.key) {
      s.*(n.field) = n.is_switch ? ReadSwitch(value) : ReadSettingNumber(value);
      return;
    }
  }
}


void ApplySwitchRules(Settings& s) {
  if (s.MAKEMULTI == -1) s.SINGLELINE = 0;
  if (s.GETDATE == -1) s.REMOVEDATE = 0;
}

}  // namespace

int16_t ReadSettingNumber(const std::string& value) {
  std::string_view v = value;
  while (!v.empty() && (v.front() == ' ' || v.front() == '\0')) v.remove_prefix(1);
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
    negative = v[i] == '-';
    ++i;
  }
  // The whole part saturates well above the 16-bit range, so a line of a
  // million digits neither overflows nor wraps.
  constexpr int64_t kCeiling = 1000000;
  int64_t whole = 0;
  bool any_digit = false;
  while (i < v.size() && IsDigit(v[i])) {
    whole = whole * 10 + (v[i] - '0');
    if (whole > kCeiling) whole = kCeiling;
    any_digit = true;
    ++i;
  }
  // The fraction only decides the rounding: below, exactly or above a half.
  int half = -1;  // -1 below a half, 0 exactly a half, 1 above
  if (i < v.size() && v[i] == '.') {
    ++i;
    if (i < v.size() && IsDigit(v[i])) {
      any_digit = true;
      char first = v[i++];
      bool rest_nonzero = false;
      while (i < v.size() && IsDigit(v[i])) {
        if (v[i] != '0') rest_nonzero = true;
        ++i;
      }
      if (first > '5' || (first == '5' && rest_nonzero)) {
        half = 1;
      } else if (first == '5') {
        half = 0;
      }
    }
  }
  if (!any_digit) return 0;
  if (half == 1 || (half == 0 && whole % 2 == 1)) ++whole;
  int64_t n = negative ? -whole : whole;
  if (n > 32767) n = 32767;
  if (n < -32768) n = -32768;
  return static_cast<int16_t>(n);
}

bool LoadSettings(Context& c) { return LoadSettings(c, kSettingsFileName); }

bool LoadSettings(Context& c, const std::string& name) {
  platform::Machine& m = c.machine;
  Settings& s = c.run.settings;
  const std::string file_name = SettingsFileName(name);
  // The platform took the file's DRIVE lines only from a file of this size
  // at most: a longer one is refused whole, never read in part.
  bool whole = true;
  if (FileExists(m, file_name)) {
    whole = FileSize(m, file_name) <= static_cast<int32_t>(platform::kMostSettingsBytes);
    int number = c.run.ControlFileNumber + 1;
    // A number still held by something else would otherwise be reopened
    // under its owner's feet: take the lowest free one instead.
    if (number < 1 || number > 255 || m.files.IsOpen(number)) number = m.files.FreeFile();
    if (whole && number != 0 &&
        m.files.Open(number, file_name, platform::FileMode::kInput) == 0) {
      // Into a copy, kept only when the file stayed within the bound while
      // it was read (each line counted with one byte at least for its end).
      Settings read = s;
      size_t bytes = 0;
      std::string line;
      while (whole && m.files.ReadLine(number, line)) {
        bytes += line.size() + 1;
        whole = bytes <= platform::kMostSettingsBytes;
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '%') continue;
        size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        std::string key = Trim(text.substr(0, equals));
        MakeUpper(key);
        std::string value = Trim(text.substr(equals + 1));
        // A host path keeps its case: the host's names are not DOS names.
        if (!KeepsCase(key, value)) MakeUpper(value);
        StoreSetting(read, key, value);
      }
      static_cast<void>(m.files.Close(number));  // a file read has nothing to report
      if (whole) s = std::move(read);
    }
  }
  ApplySwitchRules(s);
  // Every file the run writes from now on ends its lines as that Maximus
  // reads them; set before the control file is opened, so that even the
  // line end added to an existing file's last line is right.
  m.files.SetLineEnd(ForMaximusUnix(s) ? "\n" : "\r\n");
  return whole;
}

std::string SettingsFileName(const std::string& name) {
  return name.empty() ? std::string(kSettingsFileName) : name;
}

bool KeepsCase(const std::string& key, const std::string& value) {
  // The settings test takes such a path through the drive map.
  return (key == "STORAGE" || key == "UPLOAD" || key == "CTLFILE") && !value.empty() &&
         value.front() == '/';
}

std::string TooLargeSettingsText(const std::string& name) {
  return "cannot read the settings file " + SettingsFileName(name) + ": " +
         platform::kSettingsTooLarge;
}

}  // namespace tarvik
