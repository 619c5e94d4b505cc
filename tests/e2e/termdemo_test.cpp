// The terminal back end end to end: termdemo in a real pty under libvterm,
// with the terminal types and locales an operator may have.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/e2e/vterm_session.h"

namespace {

using e2e::ScreenCell;
using e2e::SessionOptions;
using e2e::VtermSession;

// Picks the way ExpectColour compares a cell: by its red, green and blue values, by an index into
// the 256-colour palette, or by one of the sixteen ANSI indices.
enum class Depth { kTrue, k256, k8 };

// One terminal as an operator may have it. The fields utf8 and depth are the expected outcome of
// the three strings before them; nothing derives them, so a new row must state them to match.
struct TerminalSetup {
  const char* name;
  const char* term;
  const char* lang;
  const char* colorterm;
  bool utf8;
  Depth depth;
};
// Names the case in the test listing instead of its bytes.
void PrintTo(const TerminalSetup& s, std::ostream* os) { *os << s.name; }

const TerminalSetup kSetups[] = {
    {"XtermTruecolourUtf8", "xterm-256color", "C.UTF-8", "truecolor", true, Depth::kTrue},
    {"Xterm256Utf8", "xterm-256color", "C.UTF-8", "", true, Depth::k256},
    {"XtermAscii", "xterm-256color", "C", "", false, Depth::k256},
    {"LinuxUtf8", "linux", "C.UTF-8", "", true, Depth::k8},
    {"LinuxAscii", "linux", "C", "", false, Depth::k8},
};

struct Rgb {
  int r, g, b;
};
// Indexed by PC colour number: bit 0 is blue, bit 1 green, bit 2 red, bit 3 bright. Colour 6 is
// red plus green, AA AA 00 by that rule, but VGA halves its green to 55, which makes it brown and
// not dark yellow.
constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// The xterm-256 cube index nearest to each VGA colour.
constexpr std::array<int, 16> kNearest256 = {16,  19,  34,  37,  124, 127, 130, 248,
                                             240, 63,  83,  87,  203, 207, 227, 231};
// ANSI index of each PC colour (bit order red-green-blue), bright + 8.
constexpr std::array<int, 16> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

SessionOptions Options(const TerminalSetup& setup) {
  SessionOptions options;
  options.program = "termdemo";
  options.term = setup.term;
  options.lang = setup.lang;
  options.colorterm = setup.colorterm;
  return options;
}

// Expects the colour PC colour pc should be shown as in this setup.
void ExpectColour(const e2e::CellColour& colour, int pc, const TerminalSetup& setup,
                  const std::string& where) {
  // pc indexes tables of sixteen entries without a check, so callers must keep it in 0 to 15. The
  // trace names the spot and the colour, as one test calls this dozens of times.
  SCOPED_TRACE(where + " colour " + std::to_string(pc));
  switch (setup.depth) {
    case Depth::kTrue:
      // The index is tested along with the RGB values: a colour sent as a palette entry has an
      // index of 0 or more and fails here, even if its shade is right.
      EXPECT_EQ(colour.index, -1);
      EXPECT_EQ(colour.r, kVga[pc].r);
      EXPECT_EQ(colour.g, kVga[pc].g);
      EXPECT_EQ(colour.b, kVga[pc].b);
      break;
    case Depth::k256:
      // Example: brown, colour 6, is AA 55 00. The nearest cube steps are 175, 95 and 0, steps 3,
      // 1 and 0, which gives 16 + 36*3 + 6*1 + 0 = 130. The two greys, 7 and 8, come closest on
      // the grey ramp instead, at 248 and 240.
      EXPECT_EQ(colour.index, kNearest256[pc]);
      break;
    case Depth::k8:
      // PC and ANSI numbering swap the red and blue bits. Bright blue is PC colour 9, blue 1 plus
      // bright 8; ANSI blue is 4, so 12 is expected.
      EXPECT_EQ(colour.index, kAnsi[pc]);
      break;
  }
}

// Takes blanks off the end only, so a text that starts in the wrong column still compares unequal.
// A row of nothing but blanks becomes the empty string.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Waits for the closing hint and then for row 21 to hold its word and nothing else, so a partly
// painted row does not count as ready. The second wait starts only when the first has succeeded;
// false means that one of them ran out of time.
bool WaitForDemo(VtermSession& s) {
  return s.WaitForText("q ends.", 10000) && s.WaitUntil([&] {
    return Trimmed(s.RowText(21)) == "Blinking";
  });
}

// Checks what the program wrote: its own escape sequences and glyphs only,
// never a raw control byte from the screen (and pure ASCII without UTF-8).
void ExpectOnlyGlyphsAndSequences(const std::string& output, bool utf8) {
  // Walks the output one character at a time, not byte by byte: a multi-byte character is checked
  // whole and then stepped over.
  for (size_t i = 0; i < output.size(); ++i) {
    auto byte = static_cast<unsigned char>(output[i]);
    // The escape byte is the one control byte let through. What follows it in a sequence must be
    // printable, so a carriage return, line feed or bell anywhere in the output fails.
    if (byte == 0x1B) continue;
    ASSERT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte " << int(byte) << " at " << i;
    if (byte < 0x80) continue;
    ASSERT_TRUE(utf8) << "8-bit byte at " << i;
    // The lead byte gives the length: E2 in E2 95 94 (U+2554) means three bytes. Stray
    // continuation bytes and the overlong leads C0 and C1 fall into the two-byte case here and are
    // refused by the next check.
    size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    ASSERT_TRUE(byte >= 0xC2 && byte <= 0xF4) << "bad UTF-8 lead at " << i;
    // Must come before the continuation bytes are read. A failed ASSERT leaves the function, so
    // output cut off inside a character is reported and not read past its end.
    ASSERT_LE(i + length, output.size());
    for (size_t k = 1; k < length; ++k) {
      ASSERT_EQ(static_cast<unsigned char>(output[i + k]) & 0xC0, 0x80) << "at " << i;
    }
    // C1 controls would be U+0080-U+009F: C2 80 .. C2 9F.
    ASSERT_FALSE(byte == 0xC2 && static_cast<unsigned char>(output[i + 1]) < 0xA0)
        << "C1 control at " << i;
    // The loop adds the last step itself: for a three-byte character at 10, i becomes 12 here and
    // 13 at the next round. Without this, continuation bytes would be taken for lead bytes.
    i += length - 1;
  }
}

// Adds nothing but the parameter type. Every test starts its own session, so no screen or terminal
// state passes from one to the next.
class TermdemoTest : public testing::TestWithParam<TerminalSetup> {};

TEST_P(TermdemoTest, ShowsBoxesShadeColoursAndGlyphs) {
  const TerminalSetup& setup = GetParam();
  VtermSession s;
  std::string error;
  ASSERT_TRUE(s.Start(Options(setup), error)) << error;
  ASSERT_TRUE(WaitForDemo(s)) << s.ScreenText();

  // One cell of the demo screen with the glyph expected under UTF-8 and the ASCII character that
  // replaces it elsewhere.
  struct GlyphCase {
    int row, column;
    char32_t unicode;
    char32_t ascii;
  };
  const GlyphCase glyphs[] = {
      {1, 1, U'\u2554', U'+'},  {1, 2, U'\u2550', U'='},  {1, 80, U'\u2557', U'+'},
      {2, 1, U'\u2551', U'|'},  {12, 1, U'\u255A', U'+'}, {12, 80, U'\u255D', U'+'},
      {3, 44, U'\u250C', U'+'}, {4, 44, U'\u2502', U'|'}, {3, 4, U'\u2591', U'.'},
      {18, 1, U' ', U' '},      {18, 2, U'\u263A', U'o'}, {18, 28, U'\u2190', U'<'},
      {18, 33, U'\u2302', U'^'}, {19, 1, U'\u00C7', U'C'}, {19, 49, U'\u2591', U'.'},
      {20, 12, U'\u2588', U'#'}, {20, 48, U'\u00A0', U' '},
  };
  for (const auto& g : glyphs) {
    EXPECT_EQ(s.Cell(g.row, g.column).glyph, setup.utf8 ? g.unicode : g.ascii)
        << "row " << g.row << " column " << g.column;
  }

  // The backdrop shade: light grey on brown.
  ScreenCell shade = s.Cell(3, 4);
  ExpectColour(shade.background, 6, setup, "shade background");
  ExpectColour(shade.foreground, 7, setup, "shade foreground");
  // All sixteen foregrounds, on black and on blue.
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int row : {13, 14}) {
      // The samples stand five columns apart: colour 0 in column 3, colour 15 in column 78. Each
      // is drawn as its own hex digit, so a shifted row is caught by the glyph even where the
      // colours happen to agree.
      ScreenCell cell = s.Cell(row, 3 + 5 * foreground);
      EXPECT_EQ(cell.glyph, static_cast<char32_t>("0123456789ABCDEF"[foreground]));
      ExpectColour(cell.foreground, foreground, setup, "row " + std::to_string(row));
      ExpectColour(cell.background, row == 13 ? 0 : 1, setup, "row " + std::to_string(row));
    }
  }
  // The row that must not blink matters as much as the one that must: a blink attribute left on
  // would pass the first check alone.
  EXPECT_TRUE(s.Cell(21, 1).blink);
  EXPECT_FALSE(s.Cell(24, 1).blink);
  ExpectOnlyGlyphsAndSequences(s.Output(), setup.utf8);
}

TEST_P(TermdemoTest, GivesTheTerminalBackAtTheEndAndOnSigterm) {
  const TerminalSetup& setup = GetParam();
  for (bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGTERM" : "q");
    VtermSession s;
    std::string error;
    ASSERT_TRUE(s.Start(Options(setup), error)) << error;
    ASSERT_TRUE(WaitForDemo(s)) << s.ScreenText();
    // Shows that the program did take the terminal. Without these two checks, the ones after the
    // exit would also pass for a program that never changed anything.
    EXPECT_TRUE(s.AltScreen());
    EXPECT_FALSE(s.EchoOn());
    if (by_signal) {
      s.Signal(SIGTERM);
    } else {
      s.SendKeys("q");
    }
    int status = 0;
    ASSERT_TRUE(s.WaitExit(10000, status));
    if (by_signal) {
      // The process has to die of the signal itself. Restoring the terminal and then exiting with
      // a code would hide the cause from whoever started the program.
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGTERM);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_FALSE(s.AltScreen());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_TRUE(s.EchoOn());
    // Nothing of the demo is left on the screen the operator returns to.
    EXPECT_EQ(s.ScreenText().find("q ends."), std::string::npos);
  }
}

// The name becomes the last part of the test's name, so GoogleTest needs it to be unique in the
// table and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Terminals, TermdemoTest, testing::ValuesIn(kSetups),
                         [](const auto& info) { return std::string(info.param.name); });

// A key as the terminal sends it and the text row 23 must then show. A plain key gives one code,
// as in KEY 13; an extended key gives a zero and its scan code, as on a PC, so F1 is KEY 0 59.
struct KeyCase {
  const char* bytes;
  const char* echo;
};

// Sends each key and waits for its PC code on row 23.
void ExpectKeys(VtermSession& s, const std::vector<KeyCase>& cases) {
  std::string last;
  for (const auto& key : cases) {
    SCOPED_TRACE(std::string("expecting ") + key.echo);
    // Row 23 keeps the last echo until the next key. With the same echo twice in a row, the wait
    // below would succeed on the old text before the second key had been handled.
    ASSERT_NE(last, key.echo) << "the table must not repeat an echo back to back";
    s.SendKeys(key.bytes);
    // Waiting after every key also keeps a lone Escape apart from the key behind it; sent together
    // they would read as an Alt combination. A wrong echo is noted and the table goes on, so one
    // run shows all the keys that fail.
    EXPECT_TRUE(s.WaitUntil([&] { return Trimmed(s.RowText(23)) == key.echo; }, 3000))
        << "row 23 shows '" << Trimmed(s.RowText(23)) << "'";
    last = key.echo;
  }
}

TEST(TermdemoKeys, XtermKeysGiveTheirPcCodes) {
  VtermSession s;
  std::string error;
  SessionOptions options;
  options.program = "termdemo";
  ASSERT_TRUE(s.Start(options, error)) << error;
  ASSERT_TRUE(WaitForDemo(s));
  // Literals such as "\x1b" "c" are split because a hex escape takes in every hex digit that
  // follows, and c and f are such digits. The two bytes C3 A9, an e with acute accent, must arrive
  // as one key, 130, its code in code page 437.
  ExpectKeys(s, {
      {"\r", "KEY 13"},         {"\t", "KEY 9"},         {"\x1b", "KEY 27"},
      {"\x7f", "KEY 8"},        {"\x1b[Z", "KEY 0 15"},  {"\x1bOP", "KEY 0 59"},
      {"\x1bOQ", "KEY 0 60"},   {"\x1bOR", "KEY 0 61"},  {"\x1bOS", "KEY 0 62"},
      {"\x1b[15~", "KEY 0 63"}, {"\x1b[17~", "KEY 0 64"}, {"\x1b[18~", "KEY 0 65"},
      {"\x1b[19~", "KEY 0 66"}, {"\x1b[20~", "KEY 0 67"}, {"\x1b[21~", "KEY 0 68"},
      {"\x1bOA", "KEY 0 72"},   {"\x1bOB", "KEY 0 80"},  {"\x1bOD", "KEY 0 75"},
      {"\x1bOC", "KEY 0 77"},   {"\x1bOH", "KEY 0 71"},  {"\x1bOF", "KEY 0 79"},
      {"\x1b[2~", "KEY 0 82"},  {"\x1b[3~", "KEY 0 83"}, {"\x1b[5~", "KEY 0 73"},
      {"\x1b[6~", "KEY 0 81"},  {"\x1b[1;5D", "KEY 0 115"}, {"\x1b[1;5C", "KEY 0 116"},
      {"\x1b[1;5F", "KEY 0 117"}, {"\x1b" "c", "KEY 0 46"}, {"\x1bu", "KEY 0 22"},
      {"\x1br", "KEY 0 19"},    {"\x1bs", "KEY 0 31"},   {"\x1b" "f", "KEY 0 33"},
      {"\x1bl", "KEY 0 38"},    {"\x01", "KEY 1"},       {"\x1a", "KEY 26"},
      {"\x08", "KEY 8"},        {"a", "KEY 97"},         {"\xc3\xa9", "KEY 130"},
      // Unknown sequences are dropped whole: the next key is what shows.
      {"\x1b[99~\x1b[<0;1;1M" "A", "KEY 65"},
  });
  // b sounds a tone: on a terminal other than the console, the bell.
  EXPECT_EQ(s.Bells(), 0);
  // No entry of the table is a bare b, so the count is still 0 and this key must raise it to
  // exactly 1.
  s.SendKeys("b");
  EXPECT_TRUE(s.WaitUntil([&] { return s.Bells() == 1; }));
  // Insert (pressed once in the table) gave the block cursor; pressed
  // again, the underline, and again the block.
  EXPECT_EQ(s.CursorShape(), 1);
  s.SendKeys("\x1b[2~");
  EXPECT_TRUE(s.WaitUntil([&] { return s.CursorShape() == 2; }));  // underline
  s.SendKeys("\x1b[2~");
  EXPECT_TRUE(s.WaitUntil([&] { return s.CursorShape() == 1; }));  // block
  s.SendKeys("q");
  int status = 0;
  ASSERT_TRUE(s.WaitExit(10000, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TermdemoKeys, LinuxConsoleKeysGiveTheirPcCodes) {
  VtermSession s;
  std::string error;
  SessionOptions options;
  options.program = "termdemo";
  options.term = "linux";
  ASSERT_TRUE(s.Start(options, error)) << error;
  ASSERT_TRUE(WaitForDemo(s));
  // The Linux console has its own dialect: F1 to F5 come with a double bracket, Home and End as 1~
  // and 4~. The last entry sends ESC [ G and b in one go and expects the code of b alone, 98.
  ExpectKeys(s, {
      {"\x1b[[A", "KEY 0 59"}, {"\x1b[[E", "KEY 0 63"}, {"\x1b[17~", "KEY 0 64"},
      {"\x1b[1~", "KEY 0 71"}, {"\x1b[4~", "KEY 0 79"}, {"\x1b[A", "KEY 0 72"},
      {"\x1b\t", "KEY 0 15"},  {"\x1b[G" "b", "KEY 98"},
  });
  s.SendKeys("q");
  int status = 0;
  ASSERT_TRUE(s.WaitExit(10000, status));
}

TEST(TermdemoTerminal, SmallTerminalShowsANoticeUntilEnlarged) {
  VtermSession s;
  std::string error;
  SessionOptions options;
  options.program = "termdemo";
  options.rows = 20;
  options.columns = 60;
  ASSERT_TRUE(s.Start(options, error)) << error;
  ASSERT_TRUE(s.WaitForText("Please enlarge the terminal to 80 x 25.")) << s.ScreenText();
  // Rows come first here, while the notice on the screen names the columns first.
  s.Resize(25, 80);
  ASSERT_TRUE(WaitForDemo(s)) << s.ScreenText();
  EXPECT_EQ(s.Cell(1, 1).glyph, U'\u2554');
  EXPECT_EQ(s.ScreenText().find("enlarge"), std::string::npos);
  s.SendKeys("q");
  int status = 0;
  ASSERT_TRUE(s.WaitExit(10000, status));
}

TEST(TermdemoTerminal, StopAndContinueGiveBackAndTakeTheTerminalAgain) {
  VtermSession s;
  std::string error;
  SessionOptions options;
  options.program = "termdemo";
  ASSERT_TRUE(s.Start(options, error)) << error;
  ASSERT_TRUE(WaitForDemo(s));
  s.Signal(SIGTSTP);
  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitUntil([&] { return s.AltScreen() && !s.EchoOn(); }));
  ASSERT_TRUE(WaitForDemo(s)) << s.ScreenText();
  EXPECT_EQ(s.Cell(1, 1).glyph, U'\u2554');
  // No key was sent before the stop, so this echo can only come from input read after the program
  // went on.
  s.SendKeys("\x1bOA");
  EXPECT_TRUE(s.WaitUntil([&] { return Trimmed(s.RowText(23)) == "KEY 0 72"; }));
  s.SendKeys("q");
  int status = 0;
  ASSERT_TRUE(s.WaitExit(10000, status));
  EXPECT_TRUE(s.EchoOn());
}

TEST(TermdemoTerminal, RefusesToRunWithoutATerminal) {
  std::string errors = testing::TempDir() + "/termdemo_errors.txt";
  // Run through the shell and not in a VtermSession, which would supply the very terminal that has
  // to be absent. Standard error goes to a file, so the message can be read afterwards.
  std::string command = VtermSession::DemoDirectory() + "/termdemo </dev/null >/dev/null 2>" +
                        errors;
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream in(errors);
  std::string line, rest;
  std::getline(in, line);
  EXPECT_EQ(line, "termdemo: standard input and output must be a terminal");
  // The second read must fail: the message is a single line with nothing after it.
  EXPECT_FALSE(std::getline(in, rest));
}

}  // namespace

namespace {

struct OtherTerminal {
  const char* term;
  const char* up;  // what its Up key sends in keypad mode
  // Differs between terminals even where the Up key agrees: rxvt sends ESC [ 11 ~ for F1, the
  // others in the table ESC O P.
  const char* f1;
};

TEST(TermdemoTerminal, OtherTerminalTypesAndOneTerminfoDoesNotKnow) {
  const OtherTerminal terminals[] = {
      {"tmux-256color", "\x1bOA", "\x1bOP"},
      {"screen", "\x1bOA", "\x1bOP"},
      {"rxvt-unicode", "\x1bOA", "\x1b[11~"},
      {"vte-256color", "\x1b[A", "\x1bOP"},  // no terminfo entry here: xterm's dialect
  };
  for (const auto& t : terminals) {
    SCOPED_TRACE(t.term);
    VtermSession s;
    std::string error;
    SessionOptions options;
    options.program = "termdemo";
    options.term = t.term;
    ASSERT_TRUE(s.Start(options, error)) << error;
    ASSERT_TRUE(WaitForDemo(s)) << s.ScreenText();
    EXPECT_EQ(s.Cell(1, 1).glyph, U'\u2554');
    EXPECT_TRUE(s.AltScreen());
    // The expected codes are the same for every terminal, whatever bytes it sends. Up and F1 have
    // different echoes, so neither wait can be met by the other key.
    s.SendKeys(t.up);
    EXPECT_TRUE(s.WaitUntil([&] { return Trimmed(s.RowText(23)) == "KEY 0 72"; }));
    s.SendKeys(t.f1);
    EXPECT_TRUE(s.WaitUntil([&] { return Trimmed(s.RowText(23)) == "KEY 0 59"; }));
    s.SendKeys("q");
    int status = 0;
    ASSERT_TRUE(s.WaitExit(10000, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(s.AltScreen());
    EXPECT_TRUE(s.EchoOn());
  }
}

TEST(TermdemoTerminal, TerminalThatCannotPlaceTheCursorIsRefusedUntouched) {
  VtermSession s;
  std::string error;
  SessionOptions options;
  options.program = "termdemo";
  options.term = "dumb";
  ASSERT_TRUE(s.Start(options, error)) << error;
  int status = 0;
  ASSERT_TRUE(s.WaitExit(10000, status));
  ASSERT_TRUE(WIFEXITED(status));
  // Status 1 is for a terminal that lacks an ability; a run with no terminal at all ends with 2.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(s.ScreenText().find("termdemo: the terminal type 'dumb' cannot place the cursor"),
            std::string::npos)
      << s.ScreenText();
  // The refusal must come before any escape sequence is written, since such a terminal would show
  // it as rubbish. Echo still being on tells the same of the input side.
  EXPECT_EQ(s.Output().find('\x1b'), std::string::npos);
  EXPECT_TRUE(s.EchoOn());
}

}  // namespace

namespace {

// Built with the address sanitizer, the program has its handler for the
// fault signals, installed before ours.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerTakesFaults = true;
#else
// Taken from how this test is compiled, so it is right for termdemo only when both are built with
// the same sanitizer setting.
constexpr bool kSanitizerTakesFaults = false;
#endif

TEST(TermdemoTerminal, EveryWayOutGivesTheTerminalBack) {
  // The fault signals are sent from outside, so their handlers run without a real fault. Each
  // signal ends its process and therefore gets a session of its own.
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
    SCOPED_TRACE(strsignal(sig));
    VtermSession s;
    std::string error;
    SessionOptions options;
    options.program = "termdemo";
    ASSERT_TRUE(s.Start(options, error)) << error;
    ASSERT_TRUE(WaitForDemo(s));
    s.Signal(sig);
    int status = 0;
    ASSERT_TRUE(s.WaitExit(10000, status));
    // SIGABRT is left out on purpose of this condition: with or without the sanitizer it must end
    // the process as a signal.
    if (kSanitizerTakesFaults && (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE)) {
      // The sanitizer's handler was there first: it is called after ours,
      // and its report is on the screen the terminal was given back with.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
      EXPECT_NE(s.ScreenText().find("AddressSanitizer"), std::string::npos) << s.ScreenText();
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    EXPECT_FALSE(s.AltScreen());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_TRUE(s.EchoOn());
  }
}

TEST(TermdemoTerminal, ResizeRepaintsInFull) {
  VtermSession s;
  std::string error;
  SessionOptions options;
  options.program = "termdemo";
  ASSERT_TRUE(s.Start(options, error)) << error;
  ASSERT_TRUE(WaitForDemo(s));
  // Marks the end of the output so far. The search below starts there, so a clear written when the
  // program started cannot be taken for the repaint.
  size_t before = s.Output().size();
  s.Resize(30, 100);
  // A full repaint starts by clearing the screen.
  ASSERT_TRUE(s.WaitUntil([&] {
    return s.Output().find("\x1b[2J", before) != std::string::npos;
  }));
  EXPECT_TRUE(WaitForDemo(s));
  EXPECT_EQ(s.Cell(1, 1).glyph, U'\u2554');
  // The demo stays 80 columns wide at the top left of the larger screen: its corner is still in
  // column 1, and the first column beyond it is blank.
  EXPECT_EQ(s.Cell(1, 81).glyph, U' ');
  s.SendKeys("q");
  int status = 0;
  ASSERT_TRUE(s.WaitExit(10000, status));
}

}  // namespace
