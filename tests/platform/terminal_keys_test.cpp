// The key parser: what each terminal type sends, turned into PC key texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/terminal/key_parser.h"

namespace platform {
namespace {

// Checks how the key parser turns terminal bytes into key texts, where a plain key is one byte and
// an extended PC key is a zero byte followed by its scan code. Bytes go in through Feed with a
// time in microseconds, finished keys are appended to the caller's vector, and Expire settles what
// is still held back once its wait is over. Since the tests supply the times themselves, none of
// them has to sleep. Two tables drive the parameterized tests, one of byte sequences by terminal
// and one of Escape presses with their times; the other tests cover waiting, timeouts, 8-bit input
// and per-parser settings.
std::string Ext(int scan_code) { return std::string(1, '\0') + static_cast<char>(scan_code); }
// Codes above 0x7F, such as 0x82, become one raw CP437 byte and not a UTF-8 sequence.
std::string Ch(int code) { return std::string(1, static_cast<char>(code)); }

// Feeds the bytes at once and lets any Escape wait run out.
std::vector<std::string> Parse(const std::string& bytes, KeyParser parser = KeyParser()) {
  // The parser was taken by value, so one configured parser can serve many calls without bytes
  // held over from one call reaching the next.
  std::vector<std::string> keys;
  parser.Feed(bytes, 1000, keys);
  // This is the exact deadline for bytes fed at 1000. Reaching it must already count as run out,
  // or the lone Escape row of the table would give no key.
  parser.Expire(1000 + KeyParser::kEscapeMicros, keys);
  return keys;
}

struct KeyCase {
  const char* terminal;
  std::string bytes;
  std::vector<std::string> keys;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.terminal << " ";
  for (unsigned char b : c.bytes)
    *os << (b == 0x1B ? std::string("ESC") : std::string(1, b)) << ' ';
}

class KeySequences : public testing::TestWithParam<KeyCase> {};

TEST_P(KeySequences, GiveThePcKey) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(Parse(c.bytes), c.keys);
}

const KeyCase kSequences[] = {
    // xterm-256color (and VTE, which sends the same): SS3 cursor keys in
    // keypad mode, CSI with modifiers.
    {"xterm", "\x1bOA", {Ext(72)}},
    {"xterm", "\x1bOB", {Ext(80)}},
    {"xterm", "\x1bOD", {Ext(75)}},
    {"xterm", "\x1bOC", {Ext(77)}},
    {"xterm", "\x1bOH", {Ext(71)}},
    {"xterm", "\x1bOF", {Ext(79)}},
    {"xterm", "\x1b[A", {Ext(72)}},
    {"xterm", "\x1b[H", {Ext(71)}},
    {"xterm", "\x1b[2~", {Ext(82)}},
    {"xterm", "\x1b[3~", {Ext(83)}},
    {"xterm", "\x1b[5~", {Ext(73)}},
    {"xterm", "\x1b[6~", {Ext(81)}},
    {"xterm", "\x1bOP", {Ext(59)}},
    {"xterm", "\x1bOS", {Ext(62)}},
    {"xterm", "\x1b[15~", {Ext(63)}},
    {"xterm", "\x1b[21~", {Ext(68)}},
    {"xterm", "\x1b[Z", {Ext(15)}},
    {"xterm", "\x1b[1;5D", {Ext(115)}},
    {"xterm", "\x1b[1;5C", {Ext(116)}},
    {"xterm", "\x1b[1;5F", {Ext(117)}},
    {"xterm", "\x1b[1;5H", {Ext(119)}},
    {"xterm", "\x1b[1;2A", {Ext(72)}},
    {"xterm", "\x1b[1;2P", {Ext(84)}},
    {"xterm", "\x1b[15;5~", {Ext(98)}},
    {"xterm", "\x1b[6;5~", {Ext(118)}},
    {"xterm", "\x1b[1;3D", {Ext(155)}},
    {"xterm", "\x1bOM", {Ch(13)}},
    // tmux-256color and screen: Home and End as CSI 1~ and 4~.
    {"tmux", "\x1b[1~", {Ext(71)}},
    {"tmux", "\x1b[4~", {Ext(79)}},
    {"tmux", "\x1b[1;5D", {Ext(115)}},
    {"screen", "\x1b[1~", {Ext(71)}},
    {"screen", "\x1b[4~", {Ext(79)}},
    {"screen", "\x1bOP", {Ext(59)}},
    // vte: CSI cursor keys outside keypad mode.
    {"vte", "\x1b[F", {Ext(79)}},
    {"vte", "\x1b[1;5F", {Ext(117)}},
    // rxvt: old F-keys, 7~ and 8~, shifted and controlled forms.
    {"rxvt", "\x1b[11~", {Ext(59)}},
    {"rxvt", "\x1b[14~", {Ext(62)}},
    {"rxvt", "\x1b[7~", {Ext(71)}},
    {"rxvt", "\x1b[8~", {Ext(79)}},
    {"rxvt", "\x1bOd", {Ext(115)}},
    {"rxvt", "\x1bOc", {Ext(116)}},
    {"rxvt", "\x1b[8^", {Ext(117)}},
    {"rxvt", "\x1b[a", {Ext(72)}},
    {"rxvt", "\x1b[7$", {Ext(71)}},
    {"rxvt", "\x1b[7^", {Ext(119)}},
    // The Linux console.
    {"linux", "\x1b[[A", {Ext(59)}},
    {"linux", "\x1b[[E", {Ext(63)}},
    {"linux", "\x1b[17~", {Ext(64)}},
    {"linux", "\x1b[1~", {Ext(71)}},
    {"linux", "\x1b\t", {Ext(15)}},
    {"linux", "\x7f", {Ch(8)}},
    // Plain keys.
    {"any", "\r", {Ch(13)}},
    {"any", "\t", {Ch(9)}},
    {"any", "\x08", {Ch(8)}},
    {"any", "\x7f", {Ch(8)}},
    {"any", "\x01", {Ch(1)}},
    {"any", "\x1a", {Ch(26)}},
    {"any", "\x03", {Ch(3)}},
    {"any", std::string(1, '\0'), {Ext(3)}},
    {"any", "aZ", {"a", "Z"}},
    // Alt+letter, either case, as ESC-prefixed letters.
    {"any",
     "\x1b"
     "c",
     {Ext(46)}},
    {"any", "\x1bu", {Ext(22)}},
    {"any", "\x1bR", {Ext(19)}},
    {"any", "\x1bs", {Ext(31)}},
    {"any",
     "\x1b"
     "f",
     {Ext(33)}},
    {"any", "\x1bl", {Ext(38)}},
    {"any", "\x1bq", {Ext(16)}},
    {"any", "\x1bm", {Ext(50)}},
    {"any",
     "\x1b"
     "1",
     {Ext(120)}},
    // Unknown sequences are dropped whole, never turned into stray keys.
    {"any", "\x1b[99~x", {"x"}},
    {"any", "\x1b[<0;12;5Mx", {"x"}},
    {"any", "\x1b[Ix", {"x"}},
    {"any", "\x1b[?1;2cx", {"x"}},
    {"any", "\x1b]11;rgb:0000/0000/0000\x07x", {"x"}},
    {"any", "\x1b]11;rgb:0/0/0\x1b\\x", {"x"}},
    {"any", "\x1b[201~x", {"x"}},
    {"any", "\x1b!x", {"x"}},
    {"any", "\x1b[12\rx", {Ch(13), "x"}},
    // Numbers: leading zeros, an empty one is 1, four digits at most (a
    // longer one drops the sequence); CSI takes its modifier from the
    // second number, SS3 from the last, however many there are.
    {"bounds", "\x1b[0003~", {Ext(83)}},
    {"bounds", "\x1b[;5A", {Ext(141)}},
    {"bounds", "\x1b[3;~", {Ext(83)}},
    {"bounds", "\x1b[1;9999A", {Ext(141)}},
    {"bounds", "\x1b[10000~x", {"x"}},
    {"bounds", "\x1b[1;10000Ax", {"x"}},
    {"bounds", "\x1b[9999~x", {"x"}},
    {"bounds", "\x1b[1;5;1;1;1;1;1;1;1;1;1;1;1;1A", {Ext(141)}},
    {"bounds", "\x1bO1;1;1;1;1;1;1;1;1;1;1;1;1;5A", {Ext(141)}},
    // The longest sequence: 30 bytes between introducer and final. One
    // byte more and what came is dropped as noise, the rest read as typed.
    {"bounds", "\x1b[" + std::string(29, '0') + "3~", {Ext(83)}},
    {"bounds", "\x1b[" + std::string(30, '0') + "3~x", {"~", "x"}},
    // A command string ends by 128 bytes at most; past that its BEL is a key.
    {"bounds", "\x1b]" + std::string(126, 'a') + "\x07x", {"x"}},
    {"bounds", "\x1b]" + std::string(127, 'a') + "\x07x", {Ch(7), "x"}},
    // Malformed: a sub-parameter, an intermediate, a private mark after a
    // number, an 8-bit byte inside, an unknown Linux function key, an
    // unfinished sequence; none gives a key, what follows is its own.
    {"malformed", "\x1b[1:5Ax", {"x"}},
    {"malformed", "\x1b[1 Ax", {"x"}},
    {"malformed", "\x1b[1?Ax", {"x"}},
    {"malformed", "\x1b[1\xc3\xa9", {Ch(0x82)}},
    {"malformed", "\x1b[[Fx", {"x"}},
    {"malformed", "\x1b[1;5", {}},
    {"malformed", "\x1bO5", {}},
    {"malformed", "\x1b[$Ax", {"x"}},
    // Only the exact marks open and close a paste.
    {"malformed", "\x1b[0200~ab", {"a", "b"}},
    // A lone Escape is the Escape key.
    {"any", "\x1b", {Ch(27)}},
    // UTF-8: the CP437 byte where there is one, else nothing.
    {"utf8", "\xc3\xa9", {Ch(0x82)}},
    {"utf8", "\xe2\x96\x91", {Ch(0xB0)}},
    {"utf8",
     "\xe2\x82\xac"
     "a",
     {"a"}},
    {"utf8",
     "\xff"
     "a",
     {"a"}},
    {"utf8",
     "\xc3"
     "A",
     {"A"}},
    {"utf8", "\xe2\x98\xba", {}},
    // A bracketed paste: its text as typed characters between the marks,
    // control characters as their keys; a sequence or an Escape inside it
    // is no key (an Escape would leave the form), nor is a second start.
    {"paste",
     "\x1b[200~C:\\BBS\x1b[201~",
     {keys::kPasteStart, "C", ":", "\\", "B", "B", "S", keys::kPasteEnd}},
    {"paste",
     "\x1b[200~a\rb\t\x7f\x1b[201~",
     {keys::kPasteStart, "a", Ch(13), "b", Ch(9), Ch(8), keys::kPasteEnd}},
    {"paste",
     "\x1b[200~a\x1b[Ab\x1b\x1b[200~c\x1b[201~x",
     {keys::kPasteStart, "a", "b", "c", keys::kPasteEnd, "x"}},
    {"paste",
     "\x1b[200~\xc3\xa9\x1b[201~\x1b[A",
     {keys::kPasteStart, Ch(0x82), keys::kPasteEnd, Ext(72)}},
};

// No name generator is given, so cases are named by index, and a row put in the middle renumbers
// the ones after it.
INSTANTIATE_TEST_SUITE_P(Terminals, KeySequences, testing::ValuesIn(kSequences));

TEST(KeyParser, AltWithEveryLetterGivesItsPcScanCode) {
  // Keyboard order, row by row, so the scan codes below run in three unbroken stretches: 16-25,
  // 30-38 and 44-50. Both lists are read by the same index and must stay equally long.
  const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  const int codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                       33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (size_t i = 0; i < letters.size(); ++i) {
    // Setting bit 0x20 gives the lower-case letter. This also keeps Alt-O apart from ESC O, which
    // opens the SS3 sequences.
    char lower = static_cast<char>(letters[i] | 0x20);
    EXPECT_EQ(Parse(std::string("\x1b") + lower), (std::vector<std::string>{Ext(codes[i])}))
        << "Alt-" << letters[i];
    // Ctrl with the letter is its number 1-26.
    EXPECT_EQ(Parse(std::string(1, static_cast<char>(letters[i] - '@'))),
              (std::vector<std::string>{Ch(letters[i] - '@')}));
  }
}

TEST(KeyParser, EscapeWaitsBrieflyForTheRestOfASequence) {
  KeyParser parser;
  std::vector<std::string> keys;
  parser.Feed("\x1b", 0, keys);
  // Half the wait is too early to decide: the Escape must neither come out as a key nor be
  // forgotten.
  parser.Expire(KeyParser::kEscapeMicros / 2, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(parser.Waiting());
  // The deadline is an absolute time, the time of the feed plus the wait; the two look equal here
  // because the Escape was fed at 0.
  EXPECT_EQ(parser.Deadline(), KeyParser::kEscapeMicros);
  parser.Feed("[", 5000, keys);  // a sequence split across reads
  parser.Feed("B", 9000, keys);
  EXPECT_EQ(keys, (std::vector<std::string>{Ext(80)}));
  EXPECT_FALSE(parser.Waiting());
}

TEST(KeyParser, EscapeAloneForLongIsTheKeyAndWhatFollowsIsItsOwn) {
  KeyParser parser;
  std::vector<std::string> keys;
  parser.Feed("\x1b", 0, keys);
  parser.Expire(KeyParser::kEscapeMicros, keys);
  EXPECT_EQ(keys, (std::vector<std::string>{Ch(27)}));
  keys.clear();
  // An Escape, then a letter well after the wait: not Alt+letter.
  parser.Feed("\x1b", 100000, keys);
  // No Expire comes in between, so Feed has to notice from its own time that the old Escape is
  // overdue. Otherwise the two bytes would join into Alt+X, Ext(45).
  parser.Feed("x", 100000 + 2 * KeyParser::kEscapeMicros, keys);
  EXPECT_EQ(keys, (std::vector<std::string>{Ch(27), "x"}));
}

// Escapes pressed one after the other, the way they reach us: together in
// one read when the program was busy, or a few milliseconds apart.
struct EscapeRun {
  const char* name;
  // At least one read is needed, since the test takes the time of the last one, and the times must
  // rise as a real clock would.
  std::vector<std::pair<std::string, uint64_t>> reads;  // bytes, at microseconds
  std::vector<std::string> keys;
};
void PrintTo(const EscapeRun& c, std::ostream* os) { *os << c.name; }

class EscapeRuns : public testing::TestWithParam<EscapeRun> {};

TEST_P(EscapeRuns, GiveAnEscapeKeyForEachEscapePressed) {
  const EscapeRun& c = GetParam();
  KeyParser parser;
  std::vector<std::string> keys;
  // One parser and one vector serve the whole run, so a partial sequence carries over from read to
  // read and the keys collect in order.
  for (const auto& [bytes, at] : c.reads) parser.Feed(bytes, at, keys);
  parser.Expire(c.reads.back().second + KeyParser::kEscapeMicros, keys);
  EXPECT_EQ(keys, c.keys);
  EXPECT_FALSE(parser.Waiting());
}

// A std::string, so that + can join it with literals. It must stay above the table, which is
// initialized after it and copies from it.
const std::string kE = "\x1b";
// Only the last Escape of a run can join what follows; those before it are keys by themselves. ESC
// ESC x therefore gives 27 and then Alt+X, Ext(45), whether it comes in one read or two. An Escape
// inside an unfinished sequence drops that sequence and starts afresh, so ESC [ 1 ; ESC ESC gives
// two Escape keys and nothing for the first part.
const EscapeRun kEscapeRuns[] = {
    {"TwoInOneRead", {{kE + kE, 0}}, {Ch(27), Ch(27)}},
    {"ThreeInOneRead", {{kE + kE + kE, 0}}, {Ch(27), Ch(27), Ch(27)}},
    {"FourInOneRead", {{kE + kE + kE + kE, 0}}, {Ch(27), Ch(27), Ch(27), Ch(27)}},
    {"TwoThenLetterInOneRead", {{kE + kE + "x", 0}}, {Ch(27), Ext(45)}},
    {"ThreeThenArrowInOneRead", {{kE + kE + kE + "[B", 0}}, {Ch(27), Ch(27), Ext(80)}},
    {"ThreeTenMillisecondsApart", {{kE, 0}, {kE, 10000}, {kE, 20000}},
     {Ch(27), Ch(27), Ch(27)}},
    {"OneThenTwoAtOnce", {{kE, 0}, {kE + kE, 5000}}, {Ch(27), Ch(27), Ch(27)}},
    {"TwoThenLetterInTheNextRead", {{kE + kE, 0}, {"x", 5000}}, {Ch(27), Ext(45)}},
    {"TwoThenASequenceSplitUp", {{kE, 0}, {kE + "[", 5000}, {"A", 9000}}, {Ch(27), Ext(72)}},
    {"AfterAnUnfinishedSequence", {{kE + "[1;" + kE + kE, 0}}, {Ch(27), Ch(27)}},
    // rxvt's Alt+arrow looks just like Escape pressed before the arrow.
    {"RxvtAltArrow", {{kE + kE + "[D", 0}}, {Ch(27), Ext(75)}},
    {"ThenALetterTooLate", {{kE + kE, 0}, {"x", 2 * KeyParser::kEscapeMicros}},
     {Ch(27), Ch(27), "x"}},
};

INSTANTIATE_TEST_SUITE_P(Keyboard, EscapeRuns, testing::ValuesIn(kEscapeRuns),
                         [](const testing::TestParamInfo<EscapeRun>& info) {
                           // GoogleTest accepts only unique names made of letters, digits and
                           // underscores here, which is why the table's names have no spaces.
                           return std::string(info.param.name);
                         });

TEST(KeyParser, UnfinishedSequenceIsDroppedWholeWhenItsTimeRunsOut) {
  KeyParser parser;
  std::vector<std::string> keys;
  // Ctrl+arrow without its final letter. Unlike a lone Escape, it gives no key at all on timeout,
  // not even an Escape.
  parser.Feed("\x1b[1;5", 0, keys);
  parser.Expire(KeyParser::kEscapeMicros, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(parser.Waiting());
  parser.Feed("\xe2\x96", 100000, keys);  // half a UTF-8 character
  parser.Expire(100000 + KeyParser::kEscapeMicros, keys);
  parser.Feed("k", 200000, keys);
  // The vector was never cleared, so this also shows that the half character left nothing behind,
  // either as a key or as a prefix to the k.
  EXPECT_EQ(keys, (std::vector<std::string>{"k"}));
}

// A paste comes in pieces, however the terminal writes it: an Escape inside
// it waits for the rest of its sequence as long as the paste may, and what
// is dropped of it (refused, or emptied with the buffer) is dropped up to
// its end mark, after which keys are keys again. A paste whose end mark
// never comes ends when its time runs out.
TEST(KeyParser, APasteInPiecesItsRestDroppedAndItsEndLost) {
  using Keys = std::vector<std::string>;
  KeyParser parser;
  Keys keys;
  parser.Feed("\x1b[200~ab", 0, keys);
  EXPECT_EQ(keys, (Keys{keys::kPasteStart, "a", "b"}));
  EXPECT_TRUE(parser.Waiting());
  keys.clear();
  parser.Feed("c\x1b[20", 500000, keys);
  parser.Expire(500000 + KeyParser::kEscapeMicros, keys);
  parser.Feed("1~d", 600000, keys);
  EXPECT_EQ(keys, (Keys{"c", keys::kPasteEnd, "d"}));

  for (const bool emptied : {false, true}) {
    SCOPED_TRACE(emptied ? "emptied" : "refused");
    keys.clear();
    parser.Feed("\x1b[200~ab\x1b[2", 1000000, keys);
    if (emptied) {
      parser.Reset();
    } else {
      parser.DropPaste();
    }
    parser.Feed("01~", 1100000, keys);  // the end mark may have begun already
    parser.Feed("\x1b[200~cd", 1200000, keys);
    parser.DropPaste();
    parser.Feed("ef\x1b[201~g\x1b[A", 1300000, keys);
    EXPECT_EQ(keys, (Keys{keys::kPasteStart, "a", "b", keys::kPasteEnd, keys::kPasteStart, "c",
                          "d", keys::kPasteEnd, "g", Ext(72)}));
  }

  keys.clear();
  parser.Feed("\x1b[200~a\x1b", 2000000, keys);
  parser.Expire(2000000 + KeyParser::kPasteIdleMicros - 1, keys);
  EXPECT_EQ(keys, (Keys{keys::kPasteStart, "a"}));
  parser.Expire(2000000 + KeyParser::kPasteIdleMicros, keys);
  EXPECT_FALSE(parser.Waiting());
  parser.Feed("\x1b[A", 4000000, keys);
  EXPECT_EQ(keys, (Keys{keys::kPasteStart, "a", keys::kPasteEnd, Ext(72)}));
}

TEST(KeyParser, EightBitTerminalTakesLatin1) {
  EXPECT_EQ(Parse("\xe9", KeyParser(false)), (std::vector<std::string>{Ch(0x82)}));
  // The byte 0x9B is dropped by itself. If it opened a sequence as ESC [ does, the a would be its
  // final byte and the result would be Ext(72).
  EXPECT_EQ(Parse("\x9b" "a", KeyParser(false)), (std::vector<std::string>{"a"}));
}

TEST(KeyParser, LinuxConsoleModifiersTellCtrlAndShiftApart) {
  int held = 0;
  KeyParser parser;
  // The lambda refers to the local variable, so the copies of the parser that Parse makes all see
  // the value set for the current case. The variable must outlive every one of them.
  parser.SetModifierQuery([&held] { return held; });
  struct {
    int held;
    const char* bytes;
    std::string key;
  } cases[] = {
      {kCtrlHeld, "\x1b[D", Ext(115)}, {kCtrlHeld, "\x1b[C", Ext(116)},
      {kCtrlHeld, "\x1b[4~", Ext(117)}, {kShiftHeld, "\t", Ext(15)},
      {0, "\t", Ch(9)},                {0, "\x1b[D", Ext(75)},
      {kShiftHeld, "\x1b[D", Ext(75)}, {kCtrlHeld, "\x1b[[A", Ext(94)},
  };
  for (const auto& c : cases) {
    held = c.held;
    // Adding 1 skips the ESC byte in the failure message; for the Tab cases that leaves an empty
    // text.
    EXPECT_EQ(Parse(c.bytes, parser), (std::vector<std::string>{c.key})) << c.bytes + 1;
  }
}

TEST(KeyParser, TerminfoStringsComeBeforeTheGeneralRules) {
  KeyParser parser;
  parser.AddKeyString("\x1b[25~", Ext(68));  // a terminal whose F10 is odd
  // A registered string of one printable character must have no effect, or typing x would give
  // Ext(1) in the result below.
  parser.AddKeyString("x", Ext(1));          // never a plain character
  EXPECT_EQ(Parse("\x1b[25~x", parser), (std::vector<std::string>{Ext(68), "x"}));
}

}  // namespace
}  // namespace platform
