#include "driver/settings_form.h"

#include <string>

#include "dialogs/field_editor.h"
#include "dialogs/field_step.h"
#include "dialogs/message_box.h"
#include "driver/settings_file.h"
#include "driver/settings_validation.h"
#include "platform/pc_keys.h"
#include "primitives/keyboard_timer.h"
#include "primitives/screen.h"
#include "primitives/strings.h"
#include "scan/number_text.h"

namespace tarvik {

namespace {

// Field numbers are offset by 100 in the editing loop: index 101 is field 1 and 117 is field 17.
constexpr int16_t kFirstField = 101;
constexpr int16_t kLastField = 117;
constexpr int16_t kExitEsc = platform::keys::kEscCode;
constexpr int16_t kExitNext = platform::keys::kEnterCode;
// Compared with the done value that NextFieldStep fills in, whereas kExitEsc is compared with
// exit_key.
constexpr int16_t kAccepted = platform::scan::kF10;

// The setting edited in field no (1-17).
const Setting& FieldSetting(int no) {
  for (const Setting& setting : kSettings) {
    if (setting.field.no == no) return setting;
  }
  return kSettings[0];  // no field has another number
}

int16_t LabelColour() { return PackColour(15, 6); }
int16_t ValueColour() { return PackColour(15, 1); }
int16_t KeyHintColour() { return PackColour(14, 6); }
int16_t EditColour() { return PackColour(15, 4); }

// Only -1 counts as on; 0 and every other number show as N.
std::string YesNo(int16_t flag) { return flag == -1 ? "Y" : "N"; }

// Cuts or pads to exactly width characters, so that a printed value covers its whole field and
// leaves nothing of a longer one behind.
std::string PadTo(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// Right-aligns a number and keeps its last characters when it is too long: with width 3, "7" gives
// "  7" and "1234" gives "234".
std::string LastOf(const std::string& text, size_t width) {
  std::string padded = std::string(width, ' ') + text;
  return padded.substr(padded.size() - width);
}

// What a field shows, and the whole value it stands for. A value longer than
// its field (from TARVIK.CFG) shows what fits; the whole value is kept so
// that a field the operator only passes through loses nothing.
struct FieldText {
  std::string shown;
  std::string whole;
};

FieldText TextOf(const Settings& s, const Setting& setting) {
  const Setting::Field& f = setting.field;
  const size_t width = static_cast<size_t>(f.width);
  std::string whole = setting.text != nullptr ? s.*setting.text
                      : setting.is_switch     ? YesNo(s.*setting.number)
                                              : BareNumberText(s.*setting.number);
  switch (f.shown) {
    case Shown::kFirst: return {whole.substr(0, width), whole};
    case Shown::kPadded: return {PadTo(whole, width), whole};
    case Shown::kRightAligned: return {LastOf(whole, width), whole};
    case Shown::kTwoDigits: return {Pad2(s.*setting.number), whole};
  }
  return {};
}

bool PassedOver(const Settings& s, const Setting& setting) {
  const Setting::Field& f = setting.field;
  return f.passed_over_by != nullptr && s.*f.passed_over_by == f.passed_over_when;
}

void PrintValue(Context& c, int no) {
  const Setting& setting = FieldSetting(no);
  PrintAt(c.machine, TextOf(c.run.settings, setting).shown, setting.field.row,
          setting.field.column, ValueColour());
}

// Mode 5 is a number of seconds, so the hint goes away by itself. Whatever MessageBuffer held
// before is lost.
void ShowHint(Context& c, std::initializer_list<std::string> lines, int16_t scheme) {
  c.run.MessageBuffer = JoinLines(c.run, lines);
  ShowMessage(c.dialogs, c.run.MessageBuffer, scheme, 5);
}

// What the form says of a text field left empty.
void ShowEmptyHint(Context& c, EmptyHint hint) {
  switch (hint) {
    case EmptyHint::kStorage:
      ShowHint(c,
               {"Enter the subdirectory location where the FILES.BBS or",
                "the equivalent from the CD-ROM will be stored.  These ",
                "modified files will be created in this subdirectory   ",
                "with the name of FILES###.BBS--where ### represents   ",
                "Maximus's Area Number."},
               kSchemeInfo);
      ClearKeyBuffer(c.machine);
      break;
    case EmptyHint::kUpload:
      ShowHint(c,
               {"Enter the subdirectory location where files that are",
                "uploaded by the user will be placed when the user is",
                "in one of the CD-ROM areas.                         "},
               kSchemeInfo);
      break;
    case EmptyHint::kListingName:
      ShowHint(c,
               {"Enter the file name used on this CD-ROM that holds",
                "the listing of the files in each subdirectory.",
                "Common file names include:  FILES.BBS, DIR.TXT, etc."},
               kSchemeWarning);
      break;
    case EmptyHint::kAccess:
      ShowHint(c,
               {"Enter the ACCESS LEVEL needed for this CD-ROM.",
                "It must be a valid Maximus Level Code, although",
                "this program will not check for validity."},
               kSchemeWarning);
      break;
    case EmptyHint::kNone:
      break;
  }
}

// Applies the taken field's text t and returns its ok flag. A text setting
// takes t upper-cased (a host path as it stands, as the settings file gives
// it) and is tested in place; a number or a switch is tested as t (which the
// field editor gives in digits, Y or N).
int16_t ApplyField(Context& c, const Setting& setting, std::string t) {
  Settings& s = c.run.settings;
  if (!KeepsCase(setting.name, t)) MakeUpper(t);
  std::string* value = &t;
  if (setting.text != nullptr) {
    value = &(s.*setting.text);
    *value = t;
    if (value->empty() && setting.field.empty_hint != EmptyHint::kNone) {
      ShowEmptyHint(c, setting.field.empty_hint);
      return 0;
    }
  }
  int16_t ok = -1;
  ValidateSetting(c, setting, *value, ok);
  if (ok && t == "Y" && setting.field.turns_off != nullptr) {
    // The switch turned off shows its N at once.
    for (const Setting& other : kSettings) {
      if (other.number != setting.field.turns_off) continue;
      s.*other.number = 0;
      PrintAt(c.machine, "N", other.field.row, other.field.column, ValueColour());
    }
  }
  return ok;
}

}  // namespace

void DrawSettingsForm(Context& c) {
  platform::Machine& m = c.machine;
  std::string& b = c.run.MessageBuffer;
  b.clear();
  for (int i = 0; i < 20; ++i) b += std::string(70, ' ') + c.run.LineSeparator;
  ShowMessage(c.dialogs, b, kSchemeInfo, kModeKeep);

  const int16_t label = LabelColour();
  PrintAt(m, "<ESC> to abort", 2, 4, KeyHintColour());
  PrintAt(m, "<F10> to accept settings", 2, 52, KeyHintColour());
  PrintAt(m, "        CD-ROM Drive to search:        Type:", 3, 5, label);
  PrintValue(c, 1);
  PrintValue(c, 2);
  PrintAt(m, "Location to place FILES###.BBS:", 5, 5, label);
  PrintValue(c, 3);
  PrintAt(m, "Location and *.CTL name desired:", 7, 4, label);
  PrintValue(c, 4);
  PrintAt(m, "   Default UPLOAD Subdirectory:", 9, 5, label);
  PrintValue(c, 5);
  PrintAt(m, "    Enter STARTING Area Number:        Prompt for Descriptions:", 11, 5, label);
  PrintValue(c, 6);
  PrintValue(c, 7);
  PrintAt(m, "Name of files containing lists:", 13, 5, label);
  PrintValue(c, 8);
  PrintAt(m, "Make Multi-Lined", 14, 53, label);
  PrintAt(m, "   Maximus ACCESS Level for CD:                   Descriptions:", 15, 5, label);
  PrintValue(c, 9);
  PrintValue(c, 10);
  PrintAt(m, "Single Line Descriptions (Y/N):      Length:       Left Margin:", 17, 5, label);
  PrintValue(c, 11);
  PrintValue(c, 12);
  PrintValue(c, 13);
  PrintAt(m, " Remove SIZE/DATE Fields (Y/N):            ADD Size/Date (Y/N):", 19, 5, label);
  PrintValue(c, 14);
  PrintValue(c, 15);
  PrintAt(m, "        STARTING Column Number:           ENDING Column Number:", 21, 5, label);
  PrintValue(c, 16);
  PrintValue(c, 17);
  // ADDFILES has no field (the form's fields are fixed): when the settings
  // file turns it on, the form's bottom edge says so.
  if (c.run.settings.ADDFILES != 0) {
    PrintAt(m, " ADDFILES: files no listing names are added ", 22, 19, KeyHintColour());
  }
}

void EditSettings(Context& c) {
  Dialogs& d = c.dialogs;
  platform::Machine& m = c.machine;
  d.field_request.Colour = EditColour();
  d.exit_key = 0;
  int16_t index = kFirstField;
  int16_t done = 0;
  while (true) {
    const Setting& setting = FieldSetting(index - 100);
    if (!PassedOver(c.run.settings, setting)) {
      const Setting::Field& f = setting.field;
      d.field_request.Row = f.row;
      d.field_request.Column = f.column;
      d.field_request.Width = f.width;
      d.field_type = f.type;
      std::string before;
      before.resize(f.width);
      ReadScreenText(m, f.row, f.column, before);
      std::string t = Trim(EditField(d));
      if (d.exit_key == kExitEsc) {
        c.run.MessageBuffer = "Are you sure you wish to exit program (Y or N)?";
        c.run.AbortFlag = AskYesNo(d, c.run.MessageBuffer, kSchemeWarning);
        if (c.run.AbortFlag != 0) return;
        continue;  // not taken: the same field once more
      }
      // A field that still shows what the form wrote there, passed through
      // unchanged, stands for the whole value, also where that is longer
      // than the field.
      const FieldText now = TextOf(c.run.settings, setting);
      if (Trim(before) == Trim(now.shown) && t == Trim(now.shown)) t = now.whole;
      if (!ApplyField(c, setting, t)) {
        d.exit_key = kExitNext;
        --index;
      }
    }
    NextFieldStep(d, index, kFirstField, kLastField, done);
    if (done == kAccepted) return;
    ++index;
  }
}

// Removes the most recent box, so any box opened over the form has to be gone by then. The text
// and scheme passed here have no effect in this mode.
void CloseSettingsForm(Context& c) {
  ShowMessage(c.dialogs, c.run.MessageBuffer, kSchemeInfo, kModeRemove);
}

}  // namespace tarvik
