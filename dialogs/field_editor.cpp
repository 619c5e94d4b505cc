// The field input editor: picks a field's value up from the screen, edits it
// in place with the field type's character rules and the editing keys, and
// hands back the text and the key that ended the edit. Row 25 is its message
// area while it runs and is given back afterwards.
#include "dialogs/field_editor.h"

#include <algorithm>
#include <string>

#include "dialogs/message_box.h"
#include "dialogs/status_indicators.h"
#include "platform/ascii.h"
#include "platform/pc_keys.h"
#include "primitives/keyboard_timer.h"
#include "primitives/screen.h"
#include "primitives/strings.h"

namespace tarvik {
namespace {

namespace keys = platform::keys;
namespace scan = platform::scan;

// Edits one screen field in place and returns its text. EditField picks the current value up from
// the screen into the shared FieldRequest, and Editor::Run then loops over keys, with HandleKey
// sending each to an editing method until one ends the edit. Those methods change text_ and
// cursor_ together with the matching screen cells, so the two must stay in step. The result goes
// back through the request, closed by an end marker that TakeResult strips, while the ending key
// stays in exit_key. SetupFieldTypes has to fill the type table first, since a default entry
// accepts no printable character.
constexpr size_t kFieldLength = 80;  // Initial and Result
constexpr size_t kExtraLength = 30;
constexpr char kEndMarker = '\xff';
constexpr int kMessageWidth = 59;
constexpr int kMaxWidth = 79;  // Result must still hold the end marker

const char kImproperInput[] = "Improper input for this field";
const char kFieldFull[] = "Input Field Is Full";
const char kUseSpaceBar[] = "To move past your input use the SPACE BAR";

// Cuts as well as pads: the result has exactly `length` characters.
std::string Padded(std::string text, size_t length) {
  text.resize(length, ' ');
  return text;
}

// Half-way cases go to the even neighbour, as BASIC's rounding does.
int RoundHalfEven(int twice) {
  // Division truncates toward zero, so an odd input leaves q next to the half: 39 gives 19, which
  // is odd and becomes 20, while 29 gives 14, which is even and stays.
  int q = twice / 2;
  if (twice % 2 != 0) {
    if (q % 2 != 0) q += (twice > 0 ? 1 : -1);
  }
  return q;
}

// The cursor is a 1-based position in the field, like cursor_, not a screen column.
struct Snapshot {
  std::string text;
  int cursor = 1;
};

class Editor {
 public:
  // Position, width, colour and type rules are copied here, so they must be set before
  // construction. Initial and Result are reached through the reference and may still be filled in
  // before Run.
  explicit Editor(Dialogs& d) : d_(d), m_(d.machine), req_(d.field_request) {
    row_ = std::clamp<int>(req_.Row, 1, 25);
    column_ = std::clamp<int>(req_.Column, 1, 80);
    // The field stays on its own row and within the 79 cells that Result
    // can carry next to its end marker.
    width_ = std::clamp<int>(req_.Width, 1, std::min(kMaxWidth, 81 - column_));
    colour_ = req_.Colour;
    const int type = std::clamp<int>(d.field_type, 1, 6);
    const FieldTypeEntry& entry = d.field_types[type - 1];
    low_ = entry.Low;
    high_ = entry.High;
    upper_ = entry.Upper == -1;
    // Trimming drops the table's padding but keeps a blank between other characters, which is how
    // a type admits the space.
    extra_ = Trim(entry.Extra);
  }

  // Leaves the cursor hidden and at the field's first cell, so a caller that goes on editing must
  // place and show it again.
  std::string ReadField() {
    std::string buffer(width_, ' ');
    m_.console.ShowCursor(false);
    ReadScreenText(m_, row_, column_, buffer);
    m_.console.Locate(row_, column_);
    return buffer;
  }

  void Run() {
    Start();
    for (;;) {
      std::string key;
      WaitKey(m_, key);
      // A message stays up until the next key. Clearing it before the key is handled gives a new
      // message an empty strip to print on.
      if (message_shown_) ShowFieldMessage("");
      // Read after the wait, so an insert state switched while waiting already applies to this
      // key.
      ReadInsert();
      if (HandleKey(key)) break;
    }
    Leave();
  }

 private:
  void Start() {
    // Taken before the field is redrawn in colour_, because Leave puts the field back in this
    // attribute.
    entry_attribute_ = m_.console.ScreenColour(row_, column_);
    std::string initial = TrimRight(req_.Initial.substr(0, width_));
    text_ = Trim(req_.Result);
    // Row 25 must be saved before the strip is painted; the PopRows in Leave is the matching pop
    // on the shared stack.
    PushRows(d_, 25, 25);
    PrintAt(m_, std::string(kMessageWidth, ' '), 25, 1, PackColour(14, 4));
    ReadInsert();
    Blank();
    if (!initial.empty()) {
      if (static_cast<int>(initial.size()) > width_) initial.resize(width_);
      PrintAt(m_, initial, row_, column_, colour_);
      text_ = initial;
    }
    // A value that fills the field has no free cell after it, so the cursor starts at 1. Otherwise
    // a blank is added for it to stand on: "ABC" in a width of 10 becomes "ABC " with the cursor
    // at 4.
    if (Length() >= width_) {
      cursor_ = 1;
    } else {
      cursor_ = Length() + 1;
      text_ += ' ';
    }
    entry_screen_ = ReadField();
    PlaceCursor();
    m_.console.ShowCursor(true);
    entry_ = {text_, cursor_};
    // Equal copies are what let Type recognise an untouched field.
    undo_ = entry_;
  }

  void Leave() {
    std::string shown = ReadField();
    PrintAt(m_, shown, row_, column_, entry_attribute_);
    if (d_.exit_key == 0) d_.exit_key = keys::kEnterCode;
    // The text has at most 79 characters, so the marker always fits within the 80 and padding
    // never cuts it off.
    req_.Result = Padded(text_ + kEndMarker, kFieldLength);
    m_.console.ShowCursor(false);
    PopRows(d_);
  }

  // Returns true when the key ends the edit.
  bool HandleKey(const std::string& key) {
    if (key.empty()) return false;
    // An extended key arrives as two characters, a zero and then the scan code.
    if (key[0] == '\0') {
      if (key.size() != 2) return false;
      const int scan = static_cast<unsigned char>(key[1]);
      switch (scan) {
        case scan::kShiftTab: case scan::kAltS: case scan::kAltF: case scan::kAltL:
        case scan::kF10: case scan::kUp: case scan::kDown:
          d_.exit_key = static_cast<int16_t>(scan);
          return true;
        case scan::kDel: Delete(); break;
        case scan::kCtrlEnd: CutToEnd(); break;
        case scan::kAltC: ClearAll(); break;
        case scan::kAltU: Undo(); break;
        case scan::kAltR: RestoreEntry(); break;
        case scan::kLeft: MoveTo(cursor_ - 1); break;
        case scan::kRight: Right(); break;
        case scan::kHome: MoveTo(1); break;
        case scan::kEnd: End(); break;
        case scan::kCtrlRight: NextWord(); break;
        case scan::kCtrlLeft: PreviousWord(); break;
        default: break;  // Insert and the rest: the BIOS keeps the insert state
      }
      return false;
    }
    if (key.size() != 1) return false;
    const unsigned char c = static_cast<unsigned char>(key[0]);
    switch (c) {
      case keys::kEnterCode: case keys::kTabCode: d_.exit_key = keys::kEnterCode; return true;
      // Esc does not discard the text; EditField still returns it, so a caller that wants to
      // cancel must look at exit_key.
      case keys::kEscCode: d_.exit_key = keys::kEscCode; return true;
      case keys::kBackspaceCode: Backspace(); return false;
      default: Type(c); return false;
    }
  }

  void Type(unsigned char c) {
    if (cursor_ == entry_.cursor && text_ == undo_.text) {
      // Nothing changed yet: the first character replaces the old value,
      // which stays in the undo copy.
      SaveUndo();
      Blank();
      text_.clear();
      MoveTo(1);
    }
    if (upper_) c = static_cast<unsigned char>(platform::AsciiUpper(static_cast<char>(c)));
    if ((c < low_ || c > high_) && extra_.find(static_cast<char>(c)) == std::string::npos) {
      ShowFieldMessage(kImproperInput);
      // A pasted text is refused whole: one message and one tone, not one
      // of each for every character of it.
      ClearPaste(m_);
      return;
    }
    SaveUndo();
    if (insert_ && Length() >= width_) {
      if (text_.back() == ' ') {
        text_.pop_back();
      } else {
        ShowFieldMessage(kFieldFull);
        ClearKeyBuffer(m_);
        return;
      }
    }
    FillTo(cursor_ - 1);
    const size_t at = cursor_ - 1;
    if (insert_) {
      text_.insert(at, 1, static_cast<char>(c));
      PrintAt(m_, text_.substr(at), row_, column_ + at, colour_);
    } else {
      if (at < text_.size()) {
        text_[at] = static_cast<char>(c);
      } else {
        text_ += static_cast<char>(c);
      }
      PrintAt(m_, std::string(1, static_cast<char>(c)), row_, column_ + at, colour_);
    }
    MoveTo(cursor_ + 1);
  }

  void Backspace() {
    SaveUndo();
    if (cursor_ == 1) return;
    const size_t at = cursor_ - 2;  // the character before the cursor
    // Insert mode closes the gap and blanks the cell freed at the end; overwrite mode only blanks
    // the character, leaving the rest in place.
    if (insert_) {
      if (at < text_.size()) {
        text_.erase(at, 1);
        PrintAt(m_, text_.substr(at), row_, column_ + at, colour_);
        if (Length() < width_) PrintAt(m_, " ", row_, column_ + Length(), colour_);
      }
    } else {
      FillTo(at + 1);
      text_[at] = ' ';
      PrintAt(m_, " ", row_, column_ + at, colour_);
    }
    MoveTo(cursor_ - 1);
  }

  void Delete() {
    SaveUndo();
    if (text_.empty() || cursor_ > Length()) return;
    const size_t at = cursor_ - 1;
    text_.erase(at, 1);
    // After the erase, Length() is the offset of the old last character, whose cell would
    // otherwise keep showing it.
    PrintAt(m_, " ", row_, column_ + Length(), colour_);
    PrintAt(m_, text_.substr(at), row_, column_ + at, colour_);
  }

  void CutToEnd() {
    SaveUndo();
    FillTo(cursor_ - 1);
    // With the cursor at 4 in a width of 10, three characters stay, a blank is added under the
    // cursor, and seven cells are cleared.
    text_.resize(cursor_ - 1);
    text_ += ' ';
    PrintAt(m_, std::string(width_ - cursor_ + 1, ' '), row_, column_ + cursor_ - 1, colour_);
  }

  void ClearAll() {
    SaveUndo();
    m_.console.ShowCursor(false);
    Blank();
    text_.clear();
    MoveTo(1);
    m_.console.ShowCursor(true);
  }

  void Undo() {
    if (text_ == undo_.text) return;
    // Swapping makes a second undo bring the undone text back.
    std::swap(text_, undo_.text);
    std::swap(cursor_, undo_.cursor);
    Blank();
    PrintAt(m_, text_, row_, column_, colour_);
    MoveTo(cursor_);
  }

  void RestoreEntry() {
    // entry_screen_ is as wide as the field, so printing it also covers leftovers of a longer
    // text.
    PrintAt(m_, entry_screen_, row_, column_, colour_);
    text_ = entry_.text;
    MoveTo(entry_.cursor);
  }

  void Right() {
    if (Length() > cursor_) {
      MoveTo(cursor_ + 1);
    } else if (!text_.empty() && text_.back() != ' ' && Length() < width_) {
      text_ += ' ';
      MoveTo(cursor_ + 1);
    } else {
      ShowFieldMessage(kUseSpaceBar);
    }
  }

  void End() {
    const size_t last = text_.find_last_not_of(' ');
    if (text_.empty()) {
      text_ = " ";
      MoveTo(1);
    } else if (last == std::string::npos) {
      MoveTo(1);
    } else if (static_cast<int>(last) + 1 < Length()) {
      // `last` counts from 0 and the cursor from 1, so + 2 is the cell after the last character:
      // "AB  " has last = 1 and goes to 3.
      MoveTo(static_cast<int>(last) + 2);
    } else if (Length() < width_) {
      text_ += ' ';
      MoveTo(Length());
    } else {
      MoveTo(width_);
    }
  }

  void NextWord() {
    // The first blank after the cursor, unless it is the text's last cell.
    int blank = 0;
    for (int i = cursor_ + 1; i <= Length(); ++i) {
      if (At(i) == ' ') { blank = i; break; }
    }
    if (blank == 0 || blank == Length()) return;
    int target = blank;
    for (int i = blank + 1; i <= Length(); ++i) {
      if (At(i) != ' ') { target = i; break; }
    }
    // In "AB CD " from 1, the blank is 3 and the target 4. With only blanks ahead the target is
    // the first of them, and a blank right beside the cursor causes no move.
    if (target > cursor_ + 1) MoveTo(target);
  }

  void PreviousWord() {
    int cursor = cursor_;
    for (;;) {
      int blank = 0;
      for (int i = std::min(cursor - 1, Length()); i >= 1; --i) {
        if (At(i) == ' ') { blank = i; break; }
      }
      // Steps back over blanks directly before the cursor, so from a word's first letter the
      // search reaches the previous word: in "AB CD", 5 goes to 4, and 4 goes to 1.
      if (blank != 0 && blank == cursor - 1) {
        --cursor;
        continue;
      }
      MoveTo(blank == 0 ? 1 : blank + 1);
      return;
    }
  }

  void ShowFieldMessage(const std::string& text) {
    if (text.empty()) {
      PrintAt(m_, std::string(kMessageWidth, ' '), 25, 1, PackColour(14, 4));
      message_shown_ = false;
      return;
    }
    // Centres the text in the 59-cell strip: 29 characters start at column 14, 19 characters at
    // column 20.
    const int column = std::max(1, RoundHalfEven(58 - static_cast<int>(text.size())));
    PrintAt(m_, text, 25, column, PackColour(15, 4));
    Tone(m_, 250, 1);
    message_shown_ = true;
  }

  void ReadInsert() {
    int16_t insert = 0, caps = 0, num = 0, scroll = 0;
    ReadShiftFlags(m_, insert, caps, num, scroll);
    insert_ = insert != 0;
  }

  void SaveUndo() { undo_ = {text_, cursor_}; }
  void Blank() { PrintAt(m_, std::string(width_, ' '), row_, column_, colour_); }
  // Pads the text with blanks so that it reaches `length` characters; the
  // cursor may stand beyond a text that an undo made shorter.
  void FillTo(size_t length) {
    if (text_.size() < length) text_.resize(length, ' ');
  }
  int Length() const { return static_cast<int>(text_.size()); }
  char At(int position) const { return text_[position - 1]; }
  void MoveTo(int position) {
    // Every cursor move by position is held inside the field here, so callers may pass 0 or width_
    // + 1.
    cursor_ = std::clamp(position, 1, width_);
    PlaceCursor();
  }
  void PlaceCursor() { m_.console.Locate(row_, column_ + cursor_ - 1); }

  Dialogs& d_;
  platform::Machine& m_;
  FieldRequest& req_;
  int row_ = 1, column_ = 1, width_ = 1;
  int16_t colour_ = 0;
  int low_ = 0, high_ = 0;
  bool upper_ = false;
  std::string extra_;

  std::string text_;
  int cursor_ = 1;
  Snapshot undo_, entry_;
  std::string entry_screen_;
  uint8_t entry_attribute_ = 0;
  bool insert_ = false;
  bool message_shown_ = false;
};

// The characters before the end marker, trimmed; empty when the marker is
// missing or first. The marker is looked for from the end, so a character
// 255 that was part of the value shown on the screen is not taken for it.
std::string TakeResult(FieldRequest& req) {
  std::string result;
  const size_t marker = req.Result.rfind(kEndMarker);
  // An empty text puts the marker at 0 and yields an empty result. Trim also removes the blank the
  // editor keeps for the cursor.
  if (marker != std::string::npos && marker >= 1) result = Trim(req.Result.substr(0, marker));
  req.Result = Padded(result, kFieldLength);
  return result;
}

}  // namespace

std::string EditField(Dialogs& d) {
  Editor editor(d);
  // The value is trimmed on both sides, so leading blanks on the screen are dropped and Start
  // redraws the text from the first cell.
  d.field_request.Initial = Padded(Trim(editor.ReadField()), kFieldLength);
  d.field_request.Result = std::string(kFieldLength, ' ');
  d.exit_key = 0;
  editor.Run();
  return TakeResult(d.field_request);
}

void SetupFieldTypes(Dialogs& d) {
  struct Row {
    int16_t low, high, upper;
    const char* extra;
  };
  // Bounds are inclusive and the extras are accepted on top of them. The fourth type's 0 to 0
  // range matches no typed character, leaving just Y and N, in either case because of the -1.
  static constexpr Row kTypes[6] = {
      {65, 122, -1, "1234567890- #.&@=\\!:$%/"},
      {48, 57, -1, ""},
      {65, 91, -1, ""},
      {0, 0, -1, "YN"},
      {65, 91, -1, "/\\ 1234567890"},
      {65, 122, 0, "1234567890- #.&@=\\!:$%/"},
  };
  for (int i = 0; i < 6; ++i) {
    d.field_types[i].Low = kTypes[i].low;
    d.field_types[i].High = kTypes[i].high;
    d.field_types[i].Upper = kTypes[i].upper;
    d.field_types[i].Extra = Padded(kTypes[i].extra, kExtraLength);
  }
}

}  // namespace tarvik
