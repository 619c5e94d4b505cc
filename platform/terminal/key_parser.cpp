#include "platform/terminal/key_parser.h"

#include <array>

#include "platform/pc_keys.h"
#include "platform/terminal/cp437.h"

namespace platform {
namespace {

constexpr char kEsc = keys::kEscCode;
// Longer than any key sequence: such a run is noise and dropped.
constexpr size_t kLongestSequence = 32;
// The marks of a bracketed paste.
constexpr std::string_view kPasteOpens = "\x1b[200~";
constexpr std::string_view kPasteCloses = "\x1b[201~";

// The keys that come as sequences, with their PC scan codes plain and with
// Shift, Ctrl and Alt held (the BIOS's own numbers for the held forms of the
// cursor keys).
struct PcKey {
  int plain, shift, ctrl, alt;
};
enum KeyId {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kInsert, kDelete, kPageUp, kPageDown,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kBackTab, kNoKey
};
// F1-F10 with the modifiers: a run of ten codes each.
constexpr PcKey FunctionKey(int n) {
  return {scan::kF1 + n, scan::kShiftF1 + n, scan::kCtrlF1 + n, scan::kAltF1 + n};
}
constexpr std::array<PcKey, kNoKey> kPcKeys = {{
    {scan::kUp, scan::kUp, 141, 152},
    {scan::kDown, scan::kDown, 145, 160},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, 155},
    {scan::kRight, scan::kRight, scan::kCtrlRight, 157},
    {scan::kHome, scan::kHome, scan::kCtrlHome, 151},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, 159},
    {scan::kIns, scan::kIns, 146, 162},
    {scan::kDel, scan::kDel, 147, 163},
    {scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, 153},
    {scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, 161},
    FunctionKey(0), FunctionKey(1), FunctionKey(2), FunctionKey(3), FunctionKey(4),
    FunctionKey(5), FunctionKey(6), FunctionKey(7), FunctionKey(8), FunctionKey(9),
    {scan::kF11, 135, 137, 139},
    {scan::kF12, 136, 138, 140},
    {scan::kShiftTab, scan::kShiftTab, scan::kShiftTab, scan::kShiftTab},
}};

// PC scan codes of the letters A-Z, for Alt+letter: they follow the
// keyboard's rows, not the alphabet.
constexpr std::array<int, 26> kLetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                  36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                  31, 20, 22, 47, 17, 45, 21, 44};

using keys::Extended;

// xterm's modifier parameter (1 + shift 1, alt 2, ctrl 4) as our bits.
int XtermModifiers(int parameter) {
  if (parameter < 2) return 0;
  int bits = parameter - 1;
  return ((bits & 1) ? kShiftHeld : 0) | ((bits & 2) ? kAltHeld : 0) |
         ((bits & 4) ? kCtrlHeld : 0);
}

KeyId TildeKey(int number) {
  switch (number) {
    case 1: case 7: return kHome;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return kEnd;
    case 5: return kPageUp;
    case 6: return kPageDown;
    case 11: return kF1;
    case 12: return kF2;
    case 13: return kF3;
    case 14: return kF4;
    case 15: return kF5;
    case 17: return kF6;
    case 18: return kF7;
    case 19: return kF8;
    case 20: return kF9;
    case 21: return kF10;
    case 23: return kF11;
    case 24: return kF12;
    default: return kNoKey;
  }
}

KeyId LetterKey(char final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    case 'Z': return kBackTab;
    default: return kNoKey;
  }
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void KeyParser::AddKeyString(const std::string& sequence, const std::string& key) {
  if (sequence.size() > 1 && sequence[0] == kEsc) key_strings_[sequence] = key;
}

KeyParser::Scan KeyParser::Measure(size_t& length) const {
  const std::string& p = pending_;
  auto byte = [&p](size_t i) { return static_cast<uint8_t>(p[i]); };
  // Finds the unit starting at `at`; sets `end` one past it.
  std::function<Scan(size_t, size_t&)> unit = [&](size_t at, size_t& end) -> Scan {
    uint8_t b = byte(at);
    if (b != kEsc) {
      if (b < 0x80 || !utf8_) {
        end = at + 1;
        return Scan::kComplete;
      }
      size_t need = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                                               : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
      if (need == 0) {
        end = at + 1;
        return Scan::kInvalid;
      }
      for (size_t i = 1; i < need; ++i) {
        if (at + i >= p.size()) return Scan::kIncomplete;
        if ((byte(at + i) & 0xC0) != 0x80) {
          end = at + i;  // the odd byte starts a unit of its own
          return Scan::kInvalid;
        }
      }
      end = at + need;
      return Scan::kComplete;
    }
    if (at + 1 >= p.size()) return Scan::kIncomplete;
    uint8_t next = byte(at + 1);
    if (next == kEsc) {
      // Every Escape pressed is a key: in a run of them only the last may
      // start a sequence, however the run came in (keys typed ahead reach
      // us together).
      end = at + 1;
      return Scan::kComplete;
    }
    if (next == '[' || next == 'O') {
      size_t i = at + 2;
      if (next == '[' && i < p.size() && p[i] == '[') {
        // The Linux console's ESC [ [ A..E.
        if (i + 1 >= p.size()) return Scan::kIncomplete;
        end = i + 2;
        return Scan::kComplete;
      }
      for (;; ++i) {
        if (i - at > kLongestSequence) {
          end = i;
          return Scan::kInvalid;
        }
        if (i >= p.size()) return Scan::kIncomplete;
        uint8_t c = byte(i);
        if (c >= 0x30 && c <= 0x3F) continue;  // parameters
        if (c == '$' && next == '[' && i > at + 2) {
          end = i + 1;  // rxvt's shifted keys end in '$'
          return Scan::kComplete;
        }
        if (c >= 0x20 && c <= 0x2F) continue;  // intermediates
        if (c >= 0x40 && c <= 0x7E) {
          end = i + 1;
          return Scan::kComplete;
        }
        // A control or 8-bit byte cannot be part of a sequence: what came
        // before is dropped, the byte is read on its own.
        end = i;
        return Scan::kInvalid;
      }
    }
    if (next == ']') {
      // An operating-system command string (a colour report): never a key,
      // dropped whole up to its BEL or ESC backslash.
      for (size_t i = at + 2;; ++i) {
        if (i - at > 4 * kLongestSequence) {
          end = i;
          return Scan::kInvalid;
        }
        if (i >= p.size()) return Scan::kIncomplete;
        if (byte(i) == 0x07) {
          end = i + 1;
          return Scan::kInvalid;
        }
        if (byte(i) == kEsc) {
          if (i + 1 >= p.size()) return Scan::kIncomplete;
          end = p[i + 1] == '\\' ? i + 2 : i;
          return Scan::kInvalid;
        }
      }
    }
    if (next >= 0x80 && utf8_) {
      // Alt with a non-ASCII character: measured so it is dropped whole.
      Scan inner = unit(at + 1, end);
      return inner == Scan::kIncomplete ? inner : Scan::kInvalid;
    }
    end = at + 2;
    return Scan::kComplete;
  };
  return unit(0, length);
}

void KeyParser::Feed(std::string_view bytes, uint64_t now_micros,
                     std::vector<std::string>& keys) {
  if (bytes.empty()) return;
  Expire(now_micros, keys);
  pending_.append(bytes);
  last_byte_micros_ = now_micros;
  while (!pending_.empty()) {
    size_t length = 0;
    Scan scan = Measure(length);
    if (scan == Scan::kIncomplete) break;
    if (scan == Scan::kComplete) Decode(std::string_view(pending_).substr(0, length), keys);
    pending_.erase(0, length);
  }
}

void KeyParser::Reset() {
  // Bytes of a paste that wait may be the start of its end mark.
  if (in_paste_) {
    dropping_paste_ = true;
  } else {
    pending_.clear();
  }
}

void KeyParser::EndPaste(std::vector<std::string>& keys) {
  in_paste_ = false;
  dropping_paste_ = false;
  keys.push_back(keys::kPasteEnd);
}

void KeyParser::Expire(uint64_t now_micros, std::vector<std::string>& keys) {
  if (!Waiting() || now_micros < Deadline()) return;
  if (in_paste_) {
    // What waits of a paste is a part of a sequence (no key) or of its
    // end mark.
    pending_.clear();
    EndPaste(keys);
    return;
  }
  if (pending_ == "\x1b") {
    keys.emplace_back(1, kEsc);
  } else if (pending_ == "\x1bO") {
    keys.push_back(Extended(kLetterScanCodes['o' - 'a']));  // Alt-O, which starts SS3
  } else if (pending_ == "\x1b[") {
    // Alt-[ has no PC key: dropped.
  }
  // Anything else is an unfinished sequence or character: dropped whole.
  pending_.clear();
}

void KeyParser::Emit(std::vector<std::string>& keys, int key_id, int modifiers) {
  const PcKey& key = kPcKeys[key_id];
  int code = (modifiers & kCtrlHeld)    ? key.ctrl
             : (modifiers & kAltHeld)   ? key.alt
             : (modifiers & kShiftHeld) ? key.shift
                                        : key.plain;
  keys.push_back(Extended(code));
}

void KeyParser::Decode(std::string_view unit, std::vector<std::string>& keys) {
  if (unit == kPasteOpens) {
    if (!in_paste_) keys.push_back(keys::kPasteStart);
    in_paste_ = true;
    return;
  }
  if (unit == kPasteCloses) {
    if (in_paste_) EndPaste(keys);
    return;
  }
  auto b = static_cast<uint8_t>(unit[0]);
  if (in_paste_) {
    // Pasted text is characters as typed; no key of a paste comes as a
    // sequence (an Escape in the text would leave the form).
    if (!dropping_paste_ && b != kEsc) DecodeCharacter(unit, keys);
    return;
  }
  if (b == kEsc) {
    auto known = key_strings_.find(std::string(unit));
    if (known != key_strings_.end()) {
      keys.push_back(known->second);
      return;
    }
    DecodeEscape(unit, keys);
    return;
  }
  DecodeCharacter(unit, keys);
}

void KeyParser::DecodeCharacter(std::string_view unit, std::vector<std::string>& keys) {
  auto b = static_cast<uint8_t>(unit[0]);
  if (unit.size() == 1 && b < 0x80) {
    if (b == 0x7F || b == 0x08) {
      keys.push_back(keys::kBackspace);
    } else if (b == 0x00) {
      keys.push_back(Extended(scan::kCtrlAt));  // as the BIOS gives it
    } else if (b == '\t' && (QueryModifiers() & kShiftHeld)) {
      keys.push_back(Extended(scan::kShiftTab));
    } else {
      keys.emplace_back(1, static_cast<char>(b));
    }
    return;
  }
  char32_t code_point;
  if (unit.size() == 1) {
    code_point = b;  // an 8-bit terminal: taken as Latin-1
  } else {
    code_point = b & (unit.size() == 2 ? 0x1F : unit.size() == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < unit.size(); ++i) {
      code_point = (code_point << 6) | (static_cast<uint8_t>(unit[i]) & 0x3F);
    }
  }
  int byte = UnicodeToCp437(code_point);
  if (byte >= 0) keys.emplace_back(1, static_cast<char>(byte));
}

void KeyParser::DecodeEscape(std::string_view unit, std::vector<std::string>& keys) {
  if (unit.size() == 1) {
    keys.emplace_back(1, kEsc);
    return;
  }
  if (unit.size() == 2) {
    char c = unit[1];
    if (IsLetter(c)) {
      keys.push_back(Extended(kLetterScanCodes[(c | 0x20) - 'a']));
    } else if (c >= '1' && c <= '9') {
      keys.push_back(Extended(scan::kAlt1 + (c - '1')));
    } else if (c == '0') {
      keys.push_back(Extended(scan::kAlt0));
    } else if (c == '\t') {
      keys.push_back(Extended(scan::kShiftTab));  // the Linux console's
    } else if (c == '\r') {
      keys.push_back(Extended(scan::kAltEnter));
    } else if (c == 0x7F || c == 0x08) {
      keys.push_back(Extended(scan::kAltBackspace));
    }
    return;  // any other Alt+character has no PC key
  }
  char introducer = unit[1];
  char final = unit.back();
  if (introducer == '[' && unit.size() == 4 && unit[2] == '[') {
    if (final >= 'A' && final <= 'E') Emit(keys, kF1 + (final - 'A'), QueryModifiers());
    return;
  }
  std::string_view body = unit.substr(2, unit.size() - 3);
  if (!body.empty() && (body[0] < '0' || body[0] > ';')) return;  // private: replies, mouse
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
      if (value > 9999) return;
    } else if (c == ';') {
      numbers.push_back(any ? value : 1);
      value = 0;
      any = false;
    } else {
      return;  // intermediates: no key of ours has them
    }
  }
  if (!body.empty()) numbers.push_back(any ? value : 1);
  int modifiers = 0;
  if (introducer == 'O') {
    if (!numbers.empty()) modifiers = XtermModifiers(numbers.back());
    KeyId key = LetterKey(final);
    if (key != kNoKey && key != kBackTab) {
      Emit(keys, key, modifiers | QueryModifiers());
    } else if (final >= 'a' && final <= 'd') {
      static constexpr KeyId kArrows[] = {kUp, kDown, kRight, kLeft};
      Emit(keys, kArrows[final - 'a'], kCtrlHeld);  // rxvt's Ctrl+arrows
    } else if (final == 'M') {
      keys.push_back(keys::kEnter);  // keypad Enter
    } else if (final >= 'j' && final <= 'y') {
      static constexpr char kKeypad[] = "*+,-./0123456789";
      keys.emplace_back(1, kKeypad[final - 'j']);
    } else if (final == 'X') {
      keys.emplace_back(1, '=');
    }
    return;
  }
  // CSI.
  switch (final) {
    case '~': case '^': case '$': case '@': {
      if (numbers.empty()) return;
      KeyId key = TildeKey(numbers[0]);
      if (key == kNoKey) return;
      if (numbers.size() >= 2) modifiers = XtermModifiers(numbers[1]);
      if (final == '^') modifiers |= kCtrlHeld;
      if (final == '$') modifiers |= kShiftHeld;
      if (final == '@') modifiers |= kCtrlHeld | kShiftHeld;
      Emit(keys, key, modifiers | QueryModifiers());
      return;
    }
    case 'a': case 'b': case 'c': case 'd': {
      if (!numbers.empty()) return;
      static constexpr KeyId kArrows[] = {kUp, kDown, kRight, kLeft};
      Emit(keys, kArrows[final - 'a'], kShiftHeld);  // rxvt's Shift+arrows
      return;
    }
    default:
      break;
  }
  KeyId key = LetterKey(final);
  if (key == kNoKey) return;
  if (numbers.size() >= 2) {
    modifiers = XtermModifiers(numbers[1]);
  } else if (numbers.size() == 1) {
    modifiers = XtermModifiers(numbers[0]);
  }
  if (key == kBackTab) {
    Emit(keys, key, 0);
    return;
  }
  Emit(keys, key, modifiers | QueryModifiers());
}

}  // namespace platform
