// The PC on the scripted back end: console printing and scrolling, the
// keyboard's buffer, insert flag and sleeping poll, the tick clock, the
// speaker, and the script's own timing rules.
#include "platform/machine.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scripted/scripted_backend.h"

namespace platform {
namespace {

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() : machine(backend), screen(machine) {}

  // Rows 1-25 each start with their own letter: 'A' on row 1 ... 'Y' on row 25.
  void LabelRows() {
    for (int row = 1; row <= kRows; ++row) {
      machine.console.Locate(row, 1);
      machine.console.Print(std::string(1, static_cast<char>('A' + row - 1)));
    }
  }

  ScriptedBackend backend;
  Machine machine;
  ScreenReader screen;
};

TEST_F(MachineTest, PrintWrapsPastColumn80AndShowsEveryByteAsItsGlyph) {
  machine.console.SetColour(15, 1);
  machine.console.Locate(3, 75);
  machine.console.Print(std::string("abc\r\n\0\x07xyz", 10));
  // Control bytes are glyphs: nothing moved the cursor but the printing.
  EXPECT_EQ(screen.Text(3, 75, 6), std::string("abc\r\n\0", 6));
  EXPECT_EQ(screen.Text(4, 1, 4), "\x07xyz");
  EXPECT_EQ(screen.Attr(4, 4), 0x1F);
  EXPECT_EQ(machine.console.CursorRow(), 4);
  EXPECT_EQ(machine.console.CursorColumn(), 5);
}

TEST_F(MachineTest, SetColourPacksLikeTheAttributeByte) {
  struct Case { int fg, bg; uint8_t attribute; };
  for (const Case c : {Case{14, 1, 0x1E}, Case{31, 4, 0xCF}, Case{7, 9, 0x17}, Case{63, 0, 0x8F}}) {
    machine.console.SetColour(c.fg, c.bg);
    EXPECT_EQ(machine.console.PrintAttribute(), c.attribute) << c.fg << "," << c.bg;
  }
}

TEST_F(MachineTest, ClearScreenBlanksAllRowsInThePrintColourAndHomesTheCursor) {
  LabelRows();
  machine.console.SetColour(15, 1);
  machine.console.ClearScreen();
  for (int row : {1, 13, 25}) {
    EXPECT_EQ(screen.Row(row), std::string(80, ' '));
    EXPECT_EQ(screen.Attr(row, 80), 0x1F);
  }
  EXPECT_EQ(machine.console.CursorRow(), 1);
  EXPECT_EQ(machine.console.CursorColumn(), 1);
}

TEST_F(MachineTest, LeavingRow24ScrollsRows1To24AndKeepsRow25) {
  LabelRows();
  machine.console.SetColour(15, 1);
  machine.console.Locate(24, 1);
  machine.console.PrintLine("last");
  EXPECT_EQ(screen.Char(1, 1), 'B');        // row 1 went
  EXPECT_EQ(screen.Text(23, 1, 4), "last");  // row 24 moved up
  EXPECT_EQ(screen.Row(24), std::string(80, ' '));
  EXPECT_EQ(screen.Attr(24, 1), 0x1F);       // new row blank in the print colour
  EXPECT_EQ(screen.Char(25, 1), 'Y');        // row 25 stays
  EXPECT_EQ(machine.console.CursorRow(), 24);
  EXPECT_EQ(machine.console.CursorColumn(), 1);

  // Wrapping off row 24 scrolls the same way.
  machine.console.Locate(24, 79);
  machine.console.Print("xyz");
  EXPECT_EQ(screen.Text(23, 79, 2), "xy");
  EXPECT_EQ(screen.Char(24, 1), 'z');
  EXPECT_EQ(screen.Char(25, 1), 'Y');
}

TEST_F(MachineTest, AFullLineEndsWithOneLineAdvanceNotAnEmptyLine) {
  machine.console.Locate(5, 1);
  machine.console.PrintLine(std::string(80, '#'));
  machine.console.PrintLine("next");
  EXPECT_EQ(screen.Row(5), std::string(80, '#'));
  EXPECT_EQ(screen.Text(6, 1, 4), "next");
  EXPECT_EQ(machine.console.CursorRow(), 7);

  // On row 24 it scrolls once, not twice.
  LabelRows();
  machine.console.Locate(24, 1);
  machine.console.PrintLine(std::string(80, '='));
  EXPECT_EQ(screen.Row(23), std::string(80, '='));
  EXPECT_EQ(screen.Char(22, 1), 'W');
}

TEST_F(MachineTest, ALongPrintWrapsAndScrollsRowByRow) {
  LabelRows();
  machine.console.Locate(23, 41);
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
  machine.console.PrintLine(text);
  // 40 bytes end row 23, 80 fill row 24, which scrolls up, and the last 80
  // fill the new row 24, which scrolls up too; the line end adds nothing.
  EXPECT_EQ(screen.Text(21, 41, 40), text.substr(0, 40));
  EXPECT_EQ(screen.Row(22), text.substr(40, 80));
  EXPECT_EQ(screen.Row(23), text.substr(120, 80));
  EXPECT_EQ(screen.Row(24), std::string(80, ' '));
  EXPECT_EQ(screen.Char(20, 1), 'V');
  EXPECT_EQ(screen.Char(25, 1), 'Y');
  EXPECT_EQ(machine.console.CursorRow(), 24);
  EXPECT_EQ(machine.console.CursorColumn(), 1);
}

TEST_F(MachineTest, PrintingWhatIsShownAlreadyChangesNothing) {
  machine.console.Locate(5, 70);
  machine.console.Print("the same text, over two rows");
  machine.console.Locate(5, 70);
  const uint64_t generation = machine.video.generation();
  machine.console.Print("the same text, over two rows");
  machine.console.Locate(5, 70);
  EXPECT_EQ(machine.video.generation(), generation);
  machine.console.Print("the same text, over two rowz");
  EXPECT_EQ(machine.video.generation(), generation + 1);  // one cell changed
  EXPECT_EQ(screen.Text(6, 1, 17), "xt, over two rowz");
}

TEST_F(MachineTest, ScrolledRowsReadInScreenOrderEveryWay) {
  LabelRows();
  machine.console.Locate(24, 1);
  for (int i = 0; i < 3; ++i) machine.console.NewLine();
  EXPECT_EQ(screen.Char(1, 1), 'D');
  EXPECT_EQ(screen.Char(21, 1), 'X');
  EXPECT_EQ(screen.Char(25, 1), 'Y');
  // A write after the scrolls lands where it is shown, by cell, by block
  // and in the whole screen's cells.
  machine.video.Write(0, 0x0751);
  machine.video.FillCells(22 * kColumns + 78, 4, 0x0752);  // rows 23 and 24
  machine.video.MoveCells(5, 0, 1);
  const std::array<uint16_t, kCells>& cells = machine.video.cells();
  EXPECT_EQ(cells[0], 0x0751);
  EXPECT_EQ(cells[5], 0x0751);
  EXPECT_EQ(cells[20 * kColumns] & 0xFF, 'X');
  EXPECT_EQ(cells[22 * kColumns + 79], 0x0752);
  EXPECT_EQ(cells[23 * kColumns + 1], 0x0752);
  EXPECT_EQ(cells[24 * kColumns] & 0xFF, 'Y');
  // Scrolled a whole screen's height and more: all of rows 1-24 blank.
  for (int i = 0; i < 30; ++i) machine.console.NewLine();
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(machine.video.cells()[24 * kColumns] & 0xFF, 'Y');
}

TEST_F(MachineTest, AScrollCountsAsTheRowsMoveAndTheBlankRowChangeCells) {
  machine.console.SetColour(7, 0);
  machine.console.ClearScreen();
  machine.console.Locate(24, 1);
  uint64_t generation = machine.video.generation();
  machine.console.NewLine();  // a blank screen: no cell changes
  EXPECT_EQ(machine.video.generation(), generation);
  machine.console.Print("x");
  generation = machine.video.generation();
  machine.console.NewLine();  // the rows move and row 24 is blanked
  EXPECT_EQ(machine.video.generation(), generation + 2);
  generation = machine.video.generation();
  machine.console.NewLine();  // the rows move; row 24 was blank already
  EXPECT_EQ(machine.video.generation(), generation + 1);
}

TEST_F(MachineTest, Row25NeverScrollsAndStopsAtColumn80) {
  LabelRows();
  machine.console.Locate(25, 78);
  machine.console.Print("12345");
  machine.console.Print("6");
  EXPECT_EQ(screen.Text(25, 78, 3), "123");
  EXPECT_EQ(machine.console.CursorColumn(), 80);
  machine.console.NewLine();
  EXPECT_EQ(machine.console.CursorRow(), 25);
  EXPECT_EQ(machine.console.CursorColumn(), 1);
  EXPECT_EQ(screen.Char(1, 1), 'A');  // nothing scrolled
  EXPECT_EQ(screen.Char(24, 1), 'X');
}

TEST_F(MachineTest, LocateClampsAndCursorChangesBumpTheScreenGeneration) {
  machine.console.Locate(0, 200);
  EXPECT_EQ(machine.console.CursorRow(), 1);
  EXPECT_EQ(machine.console.CursorColumn(), 80);
  uint64_t generation = machine.ScreenGeneration();
  machine.console.SetCursorShape(1, 14);
  EXPECT_GT(machine.ScreenGeneration(), generation);
  generation = machine.ScreenGeneration();
  machine.console.SetCursorShape(1, 14);  // unchanged
  machine.video.Write(0, machine.video.Read(0));
  machine.console.Locate(1, 80);
  EXPECT_EQ(machine.ScreenGeneration(), generation);
  machine.console.ShowCursor(false);
  EXPECT_GT(machine.ScreenGeneration(), generation);
}

TEST_F(MachineTest, VideoMemoryDropsWritesOutsideTheScreen) {
  machine.video.Write(-1, 0x1741);
  machine.video.Write(kCells, 0x1741);
  EXPECT_EQ(machine.video.Read(-1), 0);
  EXPECT_EQ(machine.video.Read(kCells), 0);
  EXPECT_EQ(machine.video.generation(), 0u);
}

TEST_F(MachineTest, InsertTogglesWhenTheKeyArrivesAndIsStillReadAsAKey) {
  backend.Key(keys::kIns).Key("a").Key(keys::kIns);
  EXPECT_EQ(machine.keyboard.ShiftFlags() & 0x80, 0);
  ASSERT_TRUE(machine.keyboard.KeyWaiting());
  EXPECT_EQ(machine.keyboard.ShiftFlags() & 0x80, 0x80);  // before the program reads it
  EXPECT_EQ(machine.keyboard.ReadKey(), keys::kIns);
  EXPECT_EQ(machine.keyboard.ReadKey(), "a");
  EXPECT_EQ(machine.keyboard.ShiftFlags() & 0x80, 0x80);
  EXPECT_EQ(machine.keyboard.ReadKey(), keys::kIns);
  EXPECT_EQ(machine.keyboard.ShiftFlags() & 0x80, 0);
}

// Text of n characters, a b c ... z a b ...
std::string Letters(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  for (const char c : text) keys.emplace_back(1, c);
  return keys;
}

// Bursts of keys, pasted or typed, and what the program does with them:
// `r` reads one key, `*` reads every key there is, `c` empties the buffer
// (a full field), `p` drops the rest of the paste of the key read last (a
// refused character). The keys read, and the short high tones heard.
struct BurstCase {
  const char* name;
  std::function<void(ScriptedBackend&)> script;
  std::string program;
  std::string read;
  int tones;
};

class KeyboardBursts : public testing::TestWithParam<BurstCase> {};

TEST_P(KeyboardBursts, NothingIsLostWhileTheProgramReadsAndARefusedPasteGoesWhole) {
  const BurstCase& c = GetParam();
  ScriptedBackend backend;
  Machine machine(backend);
  c.script(backend);
  std::string read;
  for (const char step : c.program) {
    switch (step) {
      case 'r': read += machine.keyboard.ReadKey(); break;
      case '*':
        for (std::string key; !(key = machine.keyboard.ReadKey()).empty();) read += key;
        break;
      case 'c': machine.keyboard.Clear(); break;
      case 'p': machine.keyboard.ClearPaste(); break;
    }
  }
  EXPECT_EQ(read, c.read);
  const std::vector<std::pair<int, int>> tones(static_cast<size_t>(c.tones), {1760, 55});
  EXPECT_EQ(backend.Tones(), tones);
}

const BurstCase kBursts[] = {
    // A line pasted, with the terminal's marks or from one that has none,
    // reaches the program whole: 255 keys fit.
    {"PasteOf255", [](ScriptedBackend& b) { b.Paste(Letters(255)); }, "*", Letters(255), 0},
    {"UnmarkedPasteOf255", [](ScriptedBackend& b) { b.TypeAhead(KeysOf(Letters(255))); }, "*",
     Letters(255), 0},
    // A paste in pieces: the keys of each, in order.
    {"PasteInPieces",
     [](ScriptedBackend& b) {
       b.TypeAhead({keys::kPasteStart, "a", "b"}).TypeAhead({"c", keys::kPasteEnd});
     },
     "*", "abc", 0},
    // Longer: the rest is lost, and one tone says so when the program
    // reaches the place; the Escape pressed after it comes next.
    {"PasteOf2000ReadToTheEnd",
     [](ScriptedBackend& b) { b.Paste(Letters(2000)).Key(keys::kEsc); }, "*",
     Letters(255) + keys::kEsc, 1},
    {"TwoLongPastesAToneEach",
     [](ScriptedBackend& b) { b.Paste(Letters(300)).Paste(Letters(300)); }, "*",
     Letters(255) + Letters(255), 2},
    // A full field empties the buffer: its own tone is the only one.
    {"PasteOf2000IntoAFullField",
     [](ScriptedBackend& b) { b.Paste(Letters(2000)).Key(keys::kEsc); },
     std::string(60, 'r') + "c*", Letters(60) + keys::kEsc, 0},
    // A refused character ends the paste it came in, however it came; keys
    // typed after it stay.
    {"RefusedPaste", [](ScriptedBackend& b) { b.Paste(Letters(2000)).Key(keys::kEsc); },
     "rp*", std::string("a") + keys::kEsc, 0},
    {"RefusedUnmarkedPaste",
     [](ScriptedBackend& b) { b.TypeAhead(KeysOf(Letters(2000))).Key(keys::kEsc); }, "rp*",
     std::string("a") + keys::kEsc, 0},
    {"RefusedPasteStillBeingSent",
     [](ScriptedBackend& b) {
       b.TypeAhead({keys::kPasteStart, "a", "b"}).TypeAhead({"c", "d"}).TypeAhead(
           {"e", keys::kPasteEnd, "f"});
     },
     "rp*", "af", 0},
    {"TypedKeysAfterAPasteInTheSameRead",
     [](ScriptedBackend& b) {
       std::vector<std::string> keys{keys::kPasteStart, "a", "b", keys::kPasteEnd, "x", "y"};
       b.TypeAhead(keys);
     },
     "rp*", "axy", 0},
    // Typed ahead (as many as a PC holds): a refused key takes no other.
    {"TypedAhead", [](ScriptedBackend& b) { b.TypeAhead(KeysOf(Letters(15))); }, "rp*",
     Letters(15), 0},
};

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyboardBursts, testing::ValuesIn(kBursts),
                         [](const testing::TestParamInfo<BurstCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(MachineTest, AKeyPressedDuringABurstTogglesInsertWhetherOrNotItFindsRoom) {
  std::vector<std::string> paste = KeysOf(Letters(300));
  paste[280] = keys::kIns;  // lost, but pressed
  backend.TypeAhead(paste);
  EXPECT_EQ(machine.keyboard.ReadKey(), "a");
  EXPECT_EQ(machine.keyboard.ShiftFlags() & 0x80, 0x80);
}

TEST_F(MachineTest, ShiftFlagsTakeOnlyTheLockBitsFromTheBackEnd) {
  backend.SetLockFlags(0xFF);
  EXPECT_EQ(machine.keyboard.ShiftFlags(), 0x70);
  backend.SetLockFlags(0x40);
  EXPECT_EQ(machine.keyboard.ShiftFlags(), 0x40);
}

TEST_F(MachineTest, ClearEmptiesTheBufferAndDropsTerminalInput) {
  backend.TypeAhead({"a", "b", "c"}).Key("d");
  ASSERT_TRUE(machine.keyboard.KeyWaiting());
  machine.keyboard.Clear();
  EXPECT_EQ(backend.DropInputCalls(), 1);
  EXPECT_EQ(machine.keyboard.ReadKey(), "d");  // only what came later
}

TEST_F(MachineTest, OneEmptyCheckCostsNoTimeButAPollingLoopSleeps) {
  backend.After(3).Key("k");
  EXPECT_EQ(machine.keyboard.ReadKey(), "");
  EXPECT_EQ(backend.VirtualMicros(), 0u);  // a single check never waits

  // Work in between (the screen changed): the next check does not wait.
  machine.console.Print("x");
  EXPECT_EQ(machine.keyboard.ReadKey(), "");
  EXPECT_EQ(backend.VirtualMicros(), 0u);

  // Polling with nothing changed sleeps a tick at a time until the key.
  std::string key;
  int polls = 0;
  while ((key = machine.keyboard.ReadKey()).empty()) ASSERT_LT(++polls, 100);
  EXPECT_EQ(key, "k");
  EXPECT_LE(polls, 4);
  EXPECT_GE(backend.VirtualMicros(), 3u * 54925u);
  EXPECT_LT(backend.VirtualMicros(), 4u * 54926u);
  EXPECT_GE(backend.Presents(), 1);  // the screen was shown before sleeping
}

TEST_F(MachineTest, ClockCountsTicksAndWaitNextTickSleepsToTheBoundary) {
  struct Case { uint64_t micros; uint32_t ticks; };
  // 18.2065 ticks a second: one tick is 54,925.4 microseconds.
  for (const Case c : {Case{0, 0}, Case{54925, 0}, Case{54926, 1}, Case{1000000, 18},
                       Case{3600000000ULL, 65543}}) {
    backend.SleepMicros(c.micros - backend.VirtualMicros());
    EXPECT_EQ(machine.clock.Ticks(), c.ticks) << c.micros;
  }
  backend.SleepMicros(10);
  const uint32_t before = machine.clock.Ticks();
  const int presents = backend.Presents();
  machine.clock.WaitNextTick();
  EXPECT_EQ(machine.clock.Ticks(), before + 1);
  EXPECT_EQ(backend.Presents(), presents + 1);
  // It stopped at the boundary, not a tick later.
  backend.SleepMicros(54000);
  EXPECT_EQ(machine.clock.Ticks(), before + 1);
}

TEST_F(MachineTest, SpeakerPlaysTheDivisorsToneForItsTicks) {
  machine.speaker.Sound(4760, 1);
  machine.speaker.Sound(32162, 18);
  machine.speaker.Sound(0, 0);  // the timer counts a divisor of 0 as 65,536
  const std::vector<std::pair<int, int>> expected = {{250, 55}, {37, 989}, {18, 0}};
  EXPECT_EQ(backend.Tones(), expected);
}

TEST_F(MachineTest, PresentSendsCellsAndCursor) {
  machine.console.Locate(7, 9);
  machine.console.SetCursorShape(1, 14);
  machine.console.Print("Q");
  machine.Present();
  const Frame& frame = backend.LastFrame();
  EXPECT_EQ(frame.cells[6 * 80 + 8] & 0xFF, 'Q');
  EXPECT_EQ(frame.cursor_row, 7);
  EXPECT_EQ(frame.cursor_column, 10);
  EXPECT_EQ(frame.cursor_start, 1);
  EXPECT_EQ(frame.cursor_stop, 14);

  // During work a frame goes out at most every 16 ms.
  const int presents = backend.Presents();
  machine.PresentSometimes();
  EXPECT_EQ(backend.Presents(), presents);
  backend.SleepMicros(16000);
  machine.PresentSometimes();
  EXPECT_EQ(backend.Presents(), presents + 1);
}

// --- The script ---------------------------------------------------------------

class ScriptTest : public ::testing::Test {
 protected:
  std::vector<std::string> Read(int timeout_ms) {
    std::vector<std::string> keys;
    backend.ReadKeys(keys, timeout_ms);
    return keys;
  }
  ScriptedBackend backend;
};

TEST_F(ScriptTest, OneKeyStepPerReadAndTypeAheadArrivesTogether) {
  backend.Type("ab").TypeAhead({"x", keys::kF10}).Key(keys::kEnter);
  EXPECT_EQ(Read(0), std::vector<std::string>{"a"});
  EXPECT_EQ(Read(0), std::vector<std::string>{"b"});
  EXPECT_EQ(Read(0), (std::vector<std::string>{"x", std::string("\0D", 2)}));
  EXPECT_EQ(Read(0), std::vector<std::string>{"\r"});
  EXPECT_TRUE(backend.ScriptDone());
  EXPECT_TRUE(Read(0).empty());
}

TEST_F(ScriptTest, ThenRunsBeforeTheNextKeyIsHandedOver) {
  std::vector<std::string> log;
  backend.Key("a").Then([&] { log.push_back("check"); }).Key("b");
  EXPECT_EQ(Read(0), std::vector<std::string>{"a"});
  EXPECT_TRUE(log.empty());  // the program has not yet dealt with "a"
  EXPECT_EQ(Read(0), std::vector<std::string>{"b"});
  EXPECT_EQ(log, std::vector<std::string>{"check"});
}

TEST_F(ScriptTest, AfterHoldsTheKeyBackOnTheVirtualClock) {
  backend.Key("a").After(2).Key("b");
  EXPECT_EQ(Read(0), std::vector<std::string>{"a"});
  EXPECT_TRUE(Read(0).empty());   // not due, and a check does not wait
  EXPECT_EQ(backend.VirtualMicros(), 0u);
  EXPECT_TRUE(Read(55).empty());  // one tick of waiting is not enough
  EXPECT_EQ(backend.VirtualMicros(), 55000u);
  EXPECT_EQ(Read(1000), std::vector<std::string>{"b"});  // the wait ends at the due time
  EXPECT_EQ(backend.VirtualMicros(), 109851u);
}

TEST_F(ScriptTest, WaitingAVirtualHourOnAnEmptyScriptThrows) {
  backend.Key("a");
  EXPECT_EQ(Read(55), std::vector<std::string>{"a"});
  for (int i = 0; i < 1000; ++i) Read(0);  // checks never exhaust the script
  EXPECT_EQ(backend.VirtualMicros(), 0u);
  EXPECT_THROW(
      {
        for (int i = 0; i < 100000; ++i) Read(55);
      },
      ScriptExhausted);
  EXPECT_GE(backend.VirtualMicros(), 3599000000ULL);
}

TEST_F(ScriptTest, ScreenReaderReadsRowsFromOne) {
  Machine machine(backend);
  ScreenReader screen(machine);
  machine.video.Write(80 + 4, 0x4E00 | 'Z');  // row 2, column 5
  EXPECT_EQ(screen.Char(2, 5), 'Z');
  EXPECT_EQ(screen.Attr(2, 5), 0x4E);
  EXPECT_EQ(screen.Row(2).size(), 80u);
  EXPECT_EQ(screen.Row(2)[4], 'Z');
  const std::string dump = screen.Dump();
  EXPECT_EQ(dump.size(), 25u * 81u);
  EXPECT_EQ(dump[81 + 4], 'Z');
  EXPECT_EQ(dump[0], ' ');  // NUL cells show blank
}

}  // namespace
}  // namespace platform
