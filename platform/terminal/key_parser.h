// Turns the bytes a terminal sends into PC key texts (one character, or NUL
// and the PC scan code): the sequences of xterm, VTE, tmux, screen, rxvt and
// the Linux console, UTF-8 or 8-bit characters, a lone Escape told apart
// from the start of a sequence by time, and a bracketed paste (its text as
// typed characters between the marks keys::kPasteStart and kPasteEnd). Fed
// bytes with times, it needs no tty.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Modifier bits as the Linux console's shift state has them (TIOCLINUX 6).
inline constexpr int kShiftHeld = 1;
inline constexpr int kCtrlHeld = 4;
inline constexpr int kAltHeld = 8;

class KeyParser {
 public:
  // An Escape with nothing after it for this long is the Escape key.
  static constexpr uint64_t kEscapeMicros = 25000;
  // A paste whose end mark has not come after this long without a byte is
  // taken as ended (the mark was lost): keys are never read as pasted text
  // for long.
  static constexpr uint64_t kPasteIdleMicros = 1000000;

  explicit KeyParser(bool utf8 = true) : utf8_(utf8) {}

  // A terminal's own string for a key (from terminfo), taken before the
  // general rules when a whole sequence matches it.
  void AddKeyString(const std::string& sequence, const std::string& key);
  // Asked when a key arrives that may carry a modifier the terminal does not
  // send (the Linux console sends Ctrl-Left as Left); gives modifier bits.
  void SetModifierQuery(std::function<int()> query) { modifiers_ = std::move(query); }

  // Takes bytes that arrived at now_micros and appends the keys they finish.
  void Feed(std::string_view bytes, uint64_t now_micros, std::vector<std::string>& keys);
  // Ends a sequence that has waited kEscapeMicros: a lone Escape is the key
  // (each Escape of a run is one, only the last may start a sequence),
  // an unfinished sequence is dropped whole. Ends a paste that has waited
  // kPasteIdleMicros for its end mark.
  void Expire(uint64_t now_micros, std::vector<std::string>& keys);
  // True while bytes wait for the rest of their sequence, or a paste for
  // its end; by when.
  [[nodiscard]] bool Waiting() const { return !pending_.empty() || in_paste_; }
  [[nodiscard]] uint64_t Deadline() const {
    return last_byte_micros_ + (in_paste_ ? kPasteIdleMicros : kEscapeMicros);
  }
  // Forgets bytes that wait, and drops the rest of a paste being sent.
  void Reset();
  // Drops the rest of a paste being sent: its text gives no keys up to its
  // end mark (which still gives kPasteEnd).
  void DropPaste() { dropping_paste_ = in_paste_; }

 private:
  void Decode(std::string_view unit, std::vector<std::string>& keys);
  // A unit that is not a sequence: a character or a control byte.
  void DecodeCharacter(std::string_view unit, std::vector<std::string>& keys);
  // A unit that starts with Escape: the key, Alt with a character, or a
  // key's sequence (read whole first, then interpreted).
  void DecodeEscape(std::string_view unit, std::vector<std::string>& keys);
  void DecodeAlt(char c, std::vector<std::string>& keys);
  void EndPaste(std::vector<std::string>& keys);
  void Emit(std::vector<std::string>& keys, int scan_code, int modifiers);
  [[nodiscard]] int QueryModifiers() const { return modifiers_ ? modifiers_() : 0; }

  bool utf8_;
  bool in_paste_ = false;        // between a paste's start and end marks
  bool dropping_paste_ = false;  // its text gives no keys
  std::string pending_;
  uint64_t last_byte_micros_ = 0;
  std::map<std::string, std::string> key_strings_;
  std::function<int()> modifiers_;
};

}  // namespace platform
