// The end-to-end harness: runs one of our programs in a real pseudo-terminal
// and shows its output on libvterm, so a test can type keys, send signals and
// read every cell's glyph and colours as a terminal would show them.
//
//   e2e::VtermSession s;
//   std::string error;
//   ASSERT_TRUE(s.Start({.program = "termdemo", .term = "linux"}, error)) << error;
//   ASSERT_TRUE(s.WaitForText("KEY"));
//   s.SendKeys("\x1b[A");                 // what xterm sends for Up
//   EXPECT_EQ(s.Cell(1, 1).glyph, U'\u2554');
//   s.SendKeys("q");
//   int status = 0;
//   ASSERT_TRUE(s.WaitExit(5000, status));
//   EXPECT_TRUE(WIFEXITED(status));
//   EXPECT_TRUE(s.EchoOn());
//
// Rows and columns count from 1, as on the PC. Every wait polls the pty and
// feeds libvterm; nothing runs in the background.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct SessionOptions {
  // A program name without '/' is one of the built demonstrations
  // (TARVIK_DEMO_DIR); otherwise a path.
  std::string program;
  std::vector<std::string> args;
  std::string term = "xterm-256color";
  std::string lang = "C.UTF-8";       // LANG and LC_ALL; "C" for a plain ASCII terminal
  std::string colorterm;              // COLORTERM ("truecolor"); empty: unset
  std::vector<std::string> extra_env; // more "NAME=value" entries
  std::string working_directory;      // empty: the test's own
  int rows = 25;
  int columns = 80;
  // Started with SIGHUP ignored, as nohup starts a program.
  bool ignore_hangup = false;
};

struct CellColour {
  uint8_t r = 0, g = 0, b = 0;  // as shown
  int index = -1;               // palette index when set by index, else -1
  bool is_default = false;      // the terminal's default colour
};

struct ScreenCell {
  char32_t glyph = U' ';  // the cell's code point; an empty cell is a blank
  CellColour foreground, background;
  bool bold = false, blink = false, reverse = false, underline = false;
};

class VtermSession {
 public:
  VtermSession();
  ~VtermSession();  // kills the program if it still runs
  VtermSession(const VtermSession&) = delete;
  VtermSession& operator=(const VtermSession&) = delete;

  // Starts the program in a fresh pty. The environment is the test's without
  // its terminal and locale variables, plus those of the options.
  bool Start(const SessionOptions& options, std::string& error);

  // Feeds libvterm with what the program wrote, waiting up to timeout_ms
  // for the first bytes.
  void Pump(int timeout_ms = 0);
  // Polls until the text (UTF-8) appears anywhere on the screen.
  bool WaitForText(std::string_view text, int timeout_ms = 5000);
  // Polls until the condition holds.
  bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 5000);

  // Types bytes exactly as a terminal would send them.
  void SendKeys(std::string_view bytes);
  // Pastes ASCII text as a terminal does: in one write, between the
  // bracketed-paste marks when the program has asked for them.
  void Paste(std::string_view text);
  // Resizes the pty (the program gets SIGWINCH) and the emulated screen.
  void Resize(int rows, int columns);
  void Signal(int sig);
  // The terminal goes away: the pty's master is closed, as when the window
  // or the connection of the terminal is closed. The program reads EIO from
  // then on (and gets SIGHUP unless it ignores it); nothing more is shown.
  void HangUp();
  // Waits for the program to end; status as waitpid() gives it. The output
  // written before the end is fed to the screen first.
  bool WaitExit(int timeout_ms, int& status);
  bool Running() const { return pid_ > 0; }

  ScreenCell Cell(int row, int column) const;
  // The row as UTF-8, every column (blanks included).
  std::string RowText(int row) const;
  // All rows, each ended by '\n'.
  std::string ScreenText() const;
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // What the program set through the terminal's properties.
  bool AltScreen() const { return alt_screen_; }
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  int CursorRow() const;
  int CursorColumn() const;
  int Bells() const { return bells_; }

  // The pty's line discipline (the program's terminal settings): after the
  // program ended, whether it gave echo and line editing back.
  bool EchoOn() const;
  // Every byte the program wrote.
  const std::string& Output() const { return output_; }

  // The folder of the built programs.
  static std::string AppDirectory();
  // The folder of the built demonstrations (termdemo, dialogdemo).
  static std::string DemoDirectory();

 private:
  struct Callbacks;
  void Close();

  pid_t pid_ = -1;
  int master_ = -1;
  bool master_open_ = false;
  bool output_ended_ = false;
  void* vt_ = nullptr;  // VTerm, kept opaque so tests need not include vterm.h
  void* screen_ = nullptr;
  int rows_ = 25, columns_ = 80;
  bool alt_screen_ = false;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  int bells_ = 0;
  std::string output_;
  std::string* collected_ = nullptr;  // where libvterm's replies go, when not to the pty
};

// Appends the UTF-8 form of a code point (for building expected rows).
std::string Utf8(char32_t code_point);

}  // namespace e2e
