#include "driver/settings_form.h"

#include <string>

#include "dialogs/field_editor.h"
#include "dialogs/field_step.h"
#include "dialogs/message_box.h"
#include "driver/settings_validation.h"
#include "platform/pc_keys.h"
#include "primitives/keyboard_timer.h"
#include "primitives/screen.h"
#include "primitives/strings.h"
#include "scan/number_text.h"

namespace tarvik {

namespace {

constexpr int16_t kFirstField = 101;
constexpr int16_t kLastField = 117;
constexpr int16_t kExitEsc = platform::keys::kEscCode;
constexpr int16_t kExitNext = platform::keys::kEnterCode;
constexpr int16_t kAccepted = platform::scan::kF10;

struct FieldPlace {
  int16_t row, column, width, type;
};

// Place, width and field type of fields 1 to 17, in editing order.
constexpr FieldPlace kFields[18] = {
    {0, 0, 0, 0},    {3, 38, 1, 3},   {3, 51, 23, 1},  {5, 38, 35, 1},
    {7, 38, 35, 1},  {9, 38, 35, 1},  {11, 38, 3, 2},  {11, 70, 1, 4},
    {13, 38, 12, 1}, {15, 38, 15, 5}, {15, 70, 1, 4},  {17, 38, 1, 4},
    {17, 51, 4, 2},  {17, 70, 2, 2},  {19, 38, 1, 4},  {19, 70, 1, 4},
    {21, 38, 2, 2},  {21, 70, 2, 2},
};

int16_t LabelColour() { return PackColour(15, 6); }
int16_t ValueColour() { return PackColour(15, 1); }
int16_t KeyHintColour() { return PackColour(14, 6); }
int16_t EditColour() { return PackColour(15, 4); }

std::string YesNo(int16_t flag) { return flag == -1 ? "Y" : "N"; }

std::string PadTo(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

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

FieldText TextOf(const Settings& s, int no) {
  switch (no) {
    case 1: return {s.CDROM.substr(0, 1), s.CDROM};
    case 2: return {PadTo(s.TYPE, 23), s.TYPE};
    case 3: return {PadTo(s.STORAGE, 35), s.STORAGE};
    case 4: return {PadTo(s.CTLFILE, 35), s.CTLFILE};
    case 5: return {PadTo(s.UPLOAD, 35), s.UPLOAD};
    case 6: return {LastOf(BareNumberText(s.STARTAREA), 3), BareNumberText(s.STARTAREA)};
    case 7: return {YesNo(s.GETDESCRIPTION), YesNo(s.GETDESCRIPTION)};
    case 8: return {PadTo(s.FILESBBS, 12), s.FILESBBS};
    case 9: return {PadTo(s.ACCESS, 15), s.ACCESS};
    case 10: return {YesNo(s.MAKEMULTI), YesNo(s.MAKEMULTI)};
    case 11: return {YesNo(s.SINGLELINE), YesNo(s.SINGLELINE)};
    case 12: return {LastOf(BareNumberText(s.LINELENGTH), 4), BareNumberText(s.LINELENGTH)};
    case 13: return {Pad2(s.LEFTMARGIN), BareNumberText(s.LEFTMARGIN)};
    case 14: return {YesNo(s.REMOVEDATE), YesNo(s.REMOVEDATE)};
    case 15: return {YesNo(s.GETDATE), YesNo(s.GETDATE)};
    case 16: return {BareNumberText(s.STARTCOLUMN).substr(0, 2), BareNumberText(s.STARTCOLUMN)};
    case 17: return {BareNumberText(s.ENDCOLUMN).substr(0, 2), BareNumberText(s.ENDCOLUMN)};
  }
  return {};
}

bool PassedOver(const Settings& s, int no) {
  switch (no) {
    case 11: return s.MAKEMULTI == -1;
    case 12: return s.SINGLELINE == 0;
    case 13: return s.SINGLELINE == -1;
    case 14: return s.GETDATE == -1;
    case 15: return s.REMOVEDATE == -1;
    case 16:
    case 17: return s.REMOVEDATE == 0;
  }
  return false;
}

void PrintValue(Context& c, int no) {
  const FieldPlace& f = kFields[no];
  PrintAt(c.machine, TextOf(c.run.settings, no).shown, f.row, f.column, ValueColour());
}

void ShowHint(Context& c, std::initializer_list<std::string> lines, int16_t scheme) {
  c.run.MessageBuffer = JoinLines(c.run, lines);
  ShowMessage(c.dialogs, c.run.MessageBuffer, scheme, 5);
}

// Forces a switch off and shows its N.
void ForceOff(Context& c, int16_t& flag, int16_t row, int16_t column) {
  flag = 0;
  PrintAt(c.machine, "N", row, column, ValueColour());
}

// Applies the taken field's text t and returns its ok flag.
int16_t ApplyField(Context& c, int no, std::string t) {
  Settings& s = c.run.settings;
  platform::Machine& m = c.machine;
  int16_t ok = -1;
  std::string upper = t;
  MakeUpper(upper);
  switch (no) {
    case 1:
      s.CDROM = upper;
      ValidateSetting(c, "CDROM", s.CDROM, ok);
      break;
    case 2:
      s.TYPE = upper;
      ValidateSetting(c, "TYPE", s.TYPE, ok);
      break;
    case 3:
      s.STORAGE = upper;
      if (s.STORAGE.empty()) {
        ShowHint(c,
                 {"Enter the subdirectory location where the FILES.BBS or",
                  "the equivalent from the CD-ROM will be stored.  These ",
                  "modified files will be created in this subdirectory   ",
                  "with the name of FILES###.BBS--where ### represents   ",
                  "Maximus's Area Number."},
                 kSchemeInfo);
        ClearKeyBuffer(m);
        return 0;
      }
      ValidateSetting(c, "STORAGE", s.STORAGE, ok);
      break;
    case 4:
      if (m.files.IsOpen(c.run.ControlFileNumber)) m.files.Close(c.run.ControlFileNumber);
      s.CTLFILE = upper;
      ValidateSetting(c, "CTLFILE", s.CTLFILE, ok);
      break;
    case 5:
      s.UPLOAD = upper;
      if (s.UPLOAD.empty()) {
        ShowHint(c,
                 {"Enter the subdirectory location where files that are",
                  "uploaded by the user will be placed when the user is",
                  "in one of the CD-ROM areas.                         "},
                 kSchemeInfo);
        return 0;
      }
      ValidateSetting(c, "UPLOAD", s.UPLOAD, ok);
      break;
    case 6: ValidateSetting(c, "STARTAREA", t, ok); break;
    case 7: ValidateSetting(c, "PROMPTDESC", upper, ok); break;
    case 8:
      s.FILESBBS = upper;
      if (s.FILESBBS.empty()) {
        ShowHint(c,
                 {"Enter the file name used on this CD-ROM that holds",
                  "the listing of the files in each subdirectory.",
                  "Common file names include:  FILES.BBS, DIR.TXT, etc."},
                 kSchemeWarning);
        return 0;
      }
      ValidateSetting(c, "FILESBBS", s.FILESBBS, ok);
      break;
    case 9:
      s.ACCESS = upper;
      if (s.ACCESS.empty()) {
        ShowHint(c,
                 {"Enter the ACCESS LEVEL needed for this CD-ROM.",
                  "It must be a valid Maximus Level Code, although",
                  "this program will not check for validity."},
                 kSchemeWarning);
        return 0;
      }
      ValidateSetting(c, "ACCESS", s.ACCESS, ok);
      break;
    case 10:
      ValidateSetting(c, "MAKEMULTI", t, ok);
      if (ok && t == "Y") ForceOff(c, s.SINGLELINE, 17, 38);
      break;
    case 11: ValidateSetting(c, "SINGLELINE", upper, ok); break;
    case 12: ValidateSetting(c, "LINELENGTH", t, ok); break;
    case 13: ValidateSetting(c, "LEFTMARGIN", t, ok); break;
    case 14:
      ValidateSetting(c, "REMOVEDATE", upper, ok);
      if (ok && upper == "Y") ForceOff(c, s.GETDATE, 19, 70);
      break;
    case 15:
      ValidateSetting(c, "GETDATE", t, ok);
      if (ok && t == "Y") ForceOff(c, s.REMOVEDATE, 19, 38);
      break;
    case 16: ValidateSetting(c, "STARTCOLUMN", t, ok); break;
    case 17: ValidateSetting(c, "ENDCOLUMN", t, ok); break;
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
    const int no = index - 100;
    if (!PassedOver(c.run.settings, no)) {
      const FieldPlace& f = kFields[no];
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
      const FieldText now = TextOf(c.run.settings, no);
      if (Trim(before) == Trim(now.shown) && t == Trim(now.shown)) t = now.whole;
      if (!ApplyField(c, no, t)) {
        d.exit_key = kExitNext;
        --index;
      }
    }
    NextFieldStep(d, index, kFirstField, kLastField, done);
    if (done == kAccepted) return;
    ++index;
  }
}

void CloseSettingsForm(Context& c) {
  ShowMessage(c.dialogs, c.run.MessageBuffer, kSchemeInfo, kModeRemove);
}

}  // namespace tarvik
