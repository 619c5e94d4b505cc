// What terminfo says about the terminal we run on: the strings that switch
// its modes, its number of colours and the strings its keys send. Kept apart
// because <term.h> defines macros that must not leak into other units.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct TerminalCaps {
  std::string name;              // $TERM
  std::string enter_alternate;   // smcup
  std::string leave_alternate;   // rmcup
  std::string hide_cursor;       // civis
  std::string show_cursor;       // cnorm
  std::string keypad_on;         // smkx
  std::string keypad_off;        // rmkx
  std::string wrap_off;          // rmam
  std::string wrap_on;           // smam
  std::string alert;             // bel
  bool has_cursor_style = false; // Ss (DECSCUSR)
  bool can_address = false;      // cup
  int colours = 8;
  // Key strings and the PC key texts they stand for.
  std::vector<std::pair<std::string, std::string>> keys;
};

// Reads the terminfo entry of $TERM for the terminal on fd. A type terminfo
// does not know gets xterm's common dialect; false (and why) only for a
// terminal that cannot place the cursor.
[[nodiscard]] bool ReadTerminalCaps(int fd, TerminalCaps& caps, std::string& error);

}  // namespace platform
