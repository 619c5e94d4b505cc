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
// Shift, Ctrl and Alt held.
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
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kIns, scan::kIns, scan::kCtrlIns, scan::kAltIns},
    {scan::kDel, scan::kDel, scan::kCtrlDel, scan::kAltDel},
    {scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp},
    {scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},
    FunctionKey(0), FunctionKey(1), FunctionKey(2), FunctionKey(3), FunctionKey(4),
    FunctionKey(5), FunctionKey(6), FunctionKey(7), FunctionKey(8), FunctionKey(9),
    {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},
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

uint8_t ByteAt(std::string_view p, size_t i) { return static_cast<uint8_t>(p[i]); }

// What the bytes at the front of the waiting input are.
enum class Scan { kIncomplete, kComplete, kInvalid };

// A character starting at `at`: one byte, or a UTF-8 sequence. An odd byte
// within a UTF-8 sequence starts a unit of its own.
Scan MeasureCharacter(std::string_view p, size_t at, bool utf8, size_t& end) {
  const uint8_t b = ByteAt(p, at);
  if (b < 0x80 || !utf8) {
    end = at + 1;
    return Scan::kComplete;
  }
  const size_t need = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                                                 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (need == 0) {
    end = at + 1;
    return Scan::kInvalid;
  }
  for (size_t i = 1; i < need; ++i) {
    if (at + i >= p.size()) return Scan::kIncomplete;
    if ((ByteAt(p, at + i) & 0xC0) != 0x80) {
      end = at + i;
      return Scan::kInvalid;
    }
  }
  end = at + need;
  return Scan::kComplete;
}

// ESC [ or ESC O, then parameters (0x30-0x3F), intermediates (0x20-0x2F)
// and a final byte (0x40-0x7E); rxvt's shifted keys end in '$' instead, the
// Linux console's F1-F5 are ESC [ [ and a letter. A control or 8-bit byte
// cannot be part of a sequence: what came before is dropped, the byte is
// read on its own.
Scan MeasureSequence(std::string_view p, size_t& end) {
  const char introducer = p[1];
  size_t i = 2;
  if (introducer == '[' && i < p.size() && p[i] == '[') {
    if (i + 1 >= p.size()) return Scan::kIncomplete;
    end = i + 2;
    return Scan::kComplete;
  }
  for (;; ++i) {
    if (i > kLongestSequence) {
      end = i;
      return Scan::kInvalid;
    }
    if (i >= p.size()) return Scan::kIncomplete;
    const uint8_t c = ByteAt(p, i);
    if (c >= 0x30 && c <= 0x3F) continue;
    if (c == '$' && introducer == '[' && i > 2) {
      end = i + 1;
      return Scan::kComplete;
    }
    if (c >= 0x20 && c <= 0x2F) continue;
    if (c >= 0x40 && c <= 0x7E) {
      end = i + 1;
      return Scan::kComplete;
    }
    end = i;
    return Scan::kInvalid;
  }
}

// An operating-system command string (a colour report): never a key,
// dropped whole up to its BEL or ESC backslash.
Scan MeasureCommandString(std::string_view p, size_t& end) {
  for (size_t i = 2;; ++i) {
    if (i > 4 * kLongestSequence) {
      end = i;
      return Scan::kInvalid;
    }
    if (i >= p.size()) return Scan::kIncomplete;
    if (ByteAt(p, i) == 0x07) {
      end = i + 1;
      return Scan::kInvalid;
    }
    if (p[i] == kEsc) {
      if (i + 1 >= p.size()) return Scan::kIncomplete;
      end = p[i + 1] == '\\' ? i + 2 : i;
      return Scan::kInvalid;
    }
  }
}

// How many bytes at the front of p form one unit (a character, a key's
// sequence, or something dropped whole), or that more must come first.
Scan Measure(std::string_view p, bool utf8, size_t& length) {
  if (p[0] != kEsc) return MeasureCharacter(p, 0, utf8, length);
  if (p.size() < 2) return Scan::kIncomplete;
  const char next = p[1];
  if (next == kEsc) {
    // Every Escape pressed is a key: in a run of them only the last may
    // start a sequence, however the run came in (keys typed ahead reach
    // us together).
    length = 1;
    return Scan::kComplete;
  }
  if (next == '[' || next == 'O') return MeasureSequence(p, length);
  if (next == ']') return MeasureCommandString(p, length);
  if (ByteAt(p, 1) >= 0x80 && utf8) {
    // Alt with a non-ASCII character: measured so it is dropped whole.
    const Scan inner = MeasureCharacter(p, 1, utf8, length);
    return inner == Scan::kIncomplete ? inner : Scan::kInvalid;
  }
  length = 2;
  return Scan::kComplete;
}

// A key's sequence as read, before it is interpreted: its introducer, its
// numbers and its final byte.
struct Sequence {
  // Every number takes a byte at least: a sequence that the measure lets
  // through never has more.
  static constexpr size_t kMostParameters = kLongestSequence;
  static constexpr int kLargestParameter = 9999;

  char introducer = 0;           // '[' (CSI) or 'O' (SS3)
  bool linux_function = false;   // ESC [ [ and a letter
  char final = 0;
  std::array<int, kMostParameters> parameters{};
  size_t count = 0;

  int Last() const { return parameters[count - 1]; }
};

// Reads a whole sequence of three bytes or more. False when it cannot be a
// key of ours: private parameters (replies, the mouse), intermediates, a
// sub-parameter, or a number past kLargestParameter. An empty parameter is 1.
bool ReadSequence(std::string_view unit, Sequence& sequence) {
  sequence.introducer = unit[1];
  sequence.final = unit.back();
  if (sequence.introducer == '[' && unit.size() == 4 && unit[2] == '[') {
    sequence.linux_function = true;
    return true;
  }
  const std::string_view body = unit.substr(2, unit.size() - 3);
  if (body.empty()) return true;
  if (body[0] < '0' || body[0] > ';') return false;
  int value = 0;
  bool any = false;
  auto push = [&sequence, &value, &any] {
    if (sequence.count == Sequence::kMostParameters) return false;
    sequence.parameters[sequence.count++] = any ? value : 1;
    value = 0;
    any = false;
    return true;
  };
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
      if (value > Sequence::kLargestParameter) return false;
    } else if (c != ';' || !push()) {
      return false;
    }
  }
  return push();
}

// What a sequence stands for: a PC key with modifiers (and whether the
// modifiers the terminal does not send are asked for), a character, or
// nothing.
struct Press {
  enum Kind { kNothing, kKey, kCharacter } kind = kNothing;
  KeyId key = kNoKey;
  int modifiers = 0;
  bool ask_modifiers = false;
  char character = 0;
};

Press KeyPress(KeyId key, int modifiers, bool ask_modifiers = true) {
  return {Press::kKey, key, modifiers, ask_modifiers, 0};
}
Press CharacterPress(char c) { return {Press::kCharacter, kNoKey, 0, false, c}; }

constexpr KeyId kRxvtArrows[] = {kUp, kDown, kRight, kLeft};  // finals a-d

Press InterpretSs3(const Sequence& sequence) {
  const char final = sequence.final;
  const int modifiers = sequence.count > 0 ? XtermModifiers(sequence.Last()) : 0;
  const KeyId key = LetterKey(final);
  if (key != kNoKey && key != kBackTab) return KeyPress(key, modifiers);
  if (final >= 'a' && final <= 'd') return KeyPress(kRxvtArrows[final - 'a'], kCtrlHeld, false);
  if (final == 'M') return CharacterPress(keys::kEnterCode);  // keypad Enter
  if (final >= 'j' && final <= 'y') {
    static constexpr char kKeypad[] = "*+,-./0123456789";
    return CharacterPress(kKeypad[final - 'j']);
  }
  if (final == 'X') return CharacterPress('=');
  return {};
}

// CSI number ~, and rxvt's ^ (Ctrl), $ (Shift) and @ (both).
Press InterpretTilde(const Sequence& sequence) {
  if (sequence.count == 0) return {};
  const KeyId key = TildeKey(sequence.parameters[0]);
  if (key == kNoKey) return {};
  int modifiers = sequence.count >= 2 ? XtermModifiers(sequence.parameters[1]) : 0;
  if (sequence.final == '^') modifiers |= kCtrlHeld;
  if (sequence.final == '$') modifiers |= kShiftHeld;
  if (sequence.final == '@') modifiers |= kCtrlHeld | kShiftHeld;
  return KeyPress(key, modifiers);
}

Press InterpretCsi(const Sequence& sequence) {
  const char final = sequence.final;
  if (sequence.linux_function) {
    return final >= 'A' && final <= 'E' ? KeyPress(static_cast<KeyId>(kF1 + (final - 'A')), 0)
                                        : Press{};
  }
  if (final == '~' || final == '^' || final == '$' || final == '@') return InterpretTilde(sequence);
  if (final >= 'a' && final <= 'd') {
    // rxvt's Shift+arrows.
    return sequence.count == 0 ? KeyPress(kRxvtArrows[final - 'a'], kShiftHeld, false) : Press{};
  }
  const KeyId key = LetterKey(final);
  if (key == kNoKey) return {};
  if (key == kBackTab) return KeyPress(key, 0, false);
  const int modifiers = sequence.count >= 2   ? XtermModifiers(sequence.parameters[1])
                        : sequence.count == 1 ? XtermModifiers(sequence.parameters[0])
                                              : 0;
  return KeyPress(key, modifiers);
}

}  // namespace

void KeyParser::AddKeyString(const std::string& sequence, const std::string& key) {
  if (sequence.size() > 1 && sequence[0] == kEsc) key_strings_[sequence] = key;
}

void KeyParser::Feed(std::string_view bytes, uint64_t now_micros,
                     std::vector<std::string>& keys) {
  if (bytes.empty()) return;
  Expire(now_micros, keys);
  pending_.append(bytes);
  last_byte_micros_ = now_micros;
  while (!pending_.empty()) {
    size_t length = 0;
    const Scan scan = Measure(pending_, utf8_, length);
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
    DecodeAlt(unit[1], keys);
    return;
  }
  Sequence sequence;
  if (!ReadSequence(unit, sequence)) return;
  const Press press = sequence.introducer == 'O' ? InterpretSs3(sequence) : InterpretCsi(sequence);
  switch (press.kind) {
    case Press::kKey:
      Emit(keys, press.key, press.modifiers | (press.ask_modifiers ? QueryModifiers() : 0));
      break;
    case Press::kCharacter:
      keys.emplace_back(1, press.character);
      break;
    case Press::kNothing:
      break;
  }
}

void KeyParser::DecodeAlt(char c, std::vector<std::string>& keys) {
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
  // Any other Alt+character has no PC key.
}

}  // namespace platform
