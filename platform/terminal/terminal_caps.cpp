/*
 * Fills a TerminalCaps from the terminfo entry that $TERM names, or from fixed escape strings when
 * there is no such entry. Lookups go through curses' process-wide current terminal, so they work
 * only between setupterm and del_curterm. An absent capability becomes an empty string.
 */
#include "platform/terminal/terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

#include "platform/pc_keys.h"

namespace platform {
namespace {

// tigetstr gives null for an absent capability and -1 for a name that is no string capability;
// both come back empty. The result is a copy, so it outlives del_curterm.
std::string String(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return value;
}

// What nearly every terminal of today understands (xterm's dialect), for a
// terminal type that terminfo does not know: better a working screen than a
// refusal to start.
void AnsiDefaults(TerminalCaps& caps) {
  caps.can_address = true;
  caps.enter_alternate = "\x1b[?1049h";
  caps.leave_alternate = "\x1b[?1049l";
  caps.hide_cursor = "\x1b[?25l";
  caps.show_cursor = "\x1b[?25h";
  caps.wrap_off = "\x1b[?7l";
  caps.wrap_on = "\x1b[?7h";
  caps.alert = "\a";
  // For example, "xterm-256color" gives 256, while "foo" or an empty name gives 8.
  caps.colours = caps.name.find("256") != std::string::npos ? 256 : 8;
}

}  // namespace

bool ReadTerminalCaps(int fd, TerminalCaps& caps, std::string& error) {
  const char* term = std::getenv("TERM");
  caps.name = term != nullptr ? term : "";
  int status = 0;
  // With a status pointer, setupterm returns an error; given null, it would print a message and
  // exit the process.
  if (caps.name.empty() || setupterm(caps.name.c_str(), fd, &status) != OK) {
    AnsiDefaults(caps);
    return true;
  }
  caps.can_address = !String("cup").empty();
  caps.enter_alternate = String("smcup");
  caps.leave_alternate = String("rmcup");
  caps.hide_cursor = String("civis");
  caps.show_cursor = String("cnorm");
  caps.keypad_on = String("smkx");
  caps.keypad_off = String("rmkx");
  caps.wrap_off = String("rmam");
  caps.wrap_on = String("smam");
  caps.alert = String("bel");
  caps.has_cursor_style = !String("Ss").empty();
  int colours = tigetnum(const_cast<char*>("colors"));
  // tigetnum is negative when the entry gives no number, so that case and 0 both become 8.
  caps.colours = colours > 0 ? colours : 8;
  static constexpr struct {
    const char* name;
    int scan_code;
  } kKeys[] = {
      {"kcuu1", scan::kUp},       {"kcud1", scan::kDown},    {"kcub1", scan::kLeft},
      {"kcuf1", scan::kRight},    {"khome", scan::kHome},    {"kend", scan::kEnd},
      {"kich1", scan::kIns},      {"kdch1", scan::kDel},     {"kpp", scan::kPgUp},
      {"knp", scan::kPgDn},       {"kcbt", scan::kShiftTab}, {"kf1", scan::kF1},
      {"kf2", scan::kF1 + 1},     {"kf3", scan::kF1 + 2},    {"kf4", scan::kF1 + 3},
      {"kf5", scan::kF1 + 4},     {"kf6", scan::kF1 + 5},    {"kf7", scan::kF1 + 6},
      {"kf8", scan::kF1 + 7},     {"kf9", scan::kF1 + 8},    {"kf10", scan::kF10},
      {"kf11", scan::kF11},       {"kf12", scan::kF12},
  };
  // Pairs are appended without clearing the list, and a key the entry lacks adds none.
  for (const auto& key : kKeys) {
    std::string sequence = String(key.name);
    if (!sequence.empty()) caps.keys.emplace_back(sequence, keys::Extended(key.scan_code));
  }
  // Everything is copied out: no terminfo state stays behind.
  del_curterm(cur_term);
  // Tested after del_curterm, so the failing return frees the entry too.
  if (!caps.can_address) {
    error = "the terminal type '" + caps.name + "' cannot place the cursor";
    return false;
  }
  return true;
}

}  // namespace platform
