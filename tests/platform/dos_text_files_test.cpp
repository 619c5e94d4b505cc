// The numbered text files over real files on a mapped drive.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "platform/text_files.h"
#include "tests/platform/dos_test_folder.h"
#include "tests/support/file_size_limit.h"

namespace platform {
namespace {

using tarvik::testing::FileSizeLimit;
using testing::TempFolder;

// The lines a DOS reader sees, byte by byte: CR LF, LF and CR each end a
// line, a Ctrl-Z ends the text, a last line may lack its end.
std::vector<std::string> SplitLikeDos(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\x1a'; ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

// A small fixed generator, so a failing file can be made again.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t Below(uint32_t n) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % n;
  }

 private:
  uint32_t state_;
};

class TextFilesTest : public ::testing::Test {
 protected:
  TextFilesTest() : files(dos) {
    dos.MapDrive('C', folder.path());
    dos.SelectDrive(2);
  }

  std::vector<std::string> ReadAll(const std::string& name) {
    std::vector<std::string> lines;
    int number = files.FreeFile();
    EXPECT_EQ(files.Open(number, name, FileMode::kInput), kOk) << name;
    std::string line;
    while (!files.AtEnd(number)) {
      if (!files.ReadLine(number, line)) break;
      lines.push_back(line);
    }
    EXPECT_FALSE(files.ReadLine(number, line));
    EXPECT_TRUE(files.AtEnd(number));
    EXPECT_EQ(files.LastResult(number), kOk);
    EXPECT_EQ(files.Close(number), kOk);
    return lines;
  }

  TempFolder folder;
  Dos dos;
  TextFiles files;
};

TEST_F(TextFilesTest, EveryLineEndReadsAsTheSameLines) {
  const std::vector<std::string> expected = {"FILE1.ZIP  A file", "", "\x01\xb3 bytes\t\x7f\xff",
                                             "last"};
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CR LF", "FILE1.ZIP  A file\r\n\r\n\x01\xb3 bytes\t\x7f\xff\r\nlast\r\n", expected},
      {"LF", "FILE1.ZIP  A file\n\n\x01\xb3 bytes\t\x7f\xff\nlast\n", expected},
      {"CR", "FILE1.ZIP  A file\r\r\x01\xb3 bytes\t\x7f\xff\rlast\r", expected},
      {"mixed, no end", "FILE1.ZIP  A file\r\n\n\x01\xb3 bytes\t\x7f\xff\rlast", expected},
      {"Ctrl-Z", "FILE1.ZIP  A file\r\n\r\n\x01\xb3 bytes\t\x7f\xff\r\nlast\r\n\x1a", expected},
      {"Ctrl-Z after text",
       "FILE1.ZIP  A file\r\n\r\n\x01\xb3 bytes\t\x7f\xff\r\nlast\x1agarbage\r\n", expected},
      {"empty", "", {}},
      {"only Ctrl-Z", "\x1a\r\nrest", {}},
      {"one empty line", "\r\n", {""}},
  };
  for (const Case& c : cases) {
    folder.Write("LIST.TXT", c.bytes);
    EXPECT_EQ(ReadAll("C:\\LIST.TXT"), c.lines) << c.label;
  }
}

TEST_F(TextFilesTest, LimitedLinesAreCutAndTheRestReadPast) {
  // Lines about the limit, and longer than the read buffer, ended every way
  // a line ends; each is given up to the limit and the next line is whole.
  constexpr size_t kLimit = 100;
  const std::string buffer_and_more(64 * 1024 + 300, 'b');
  struct Case {
    const char* what;
    std::string line;
    std::string end;
  };
  const std::vector<Case> cases = {
      {"at the limit", std::string(kLimit, 'a'), "\r\n"},
      {"one past it", std::string(kLimit + 1, 'a'), "\r\n"},
      {"past it, LF", std::string(500, 'a'), "\n"},
      {"past it, CR", std::string(500, 'a'), "\r"},
      {"past the buffer, CR LF", buffer_and_more, "\r\n"},
      {"past the buffer, Ctrl-Z", buffer_and_more, "\x1a"},
      {"past the buffer, no end", buffer_and_more, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The long line after a first one, so that it crosses the buffer's edge
    // wherever its length puts it.
    folder.Write("LIST.TXT", "first\r\n" + c.line + c.end + (c.end.empty() ? "" : "next\r\n"));
    const int number = files.FreeFile();
    ASSERT_EQ(files.Open(number, "C:\\LIST.TXT", FileMode::kInput), kOk);
    files.LimitLines(number, kLimit);
    std::vector<std::string> lines;
    std::string spill;
    std::string_view line;
    while (files.ReadLineView(number, line, spill)) lines.emplace_back(line);
    EXPECT_EQ(files.LastResult(number), kOk);
    const bool cut = c.line.size() > kLimit;
    EXPECT_EQ(files.CutLines(number), cut ? 1 : 0);
    std::vector<std::string> expected = {"first", c.line.substr(0, kLimit)};
    // Ctrl-Z ends the text; with no end, the line is the file's last.
    if (c.end != "\x1a" && !c.end.empty()) expected.push_back("next");
    EXPECT_EQ(lines, expected);
    // What a line read past may take: the limit, not the line.
    EXPECT_LE(spill.capacity(), 4 * kLimit);
    EXPECT_EQ(files.Close(number), kOk);
  }
}

TEST_F(TextFilesTest, LinesOfAnyLengthAcrossBufferEdges) {
  // A 1 MB line, then lines whose CR LF straddles the read buffer's edge.
  std::string huge(1 << 20, 'x');
  std::string bytes = huge + "\r\n";
  std::vector<std::string> expected = {huge};
  for (int i = 0; i < 3; ++i) {
    std::string filler(65536 - (bytes.size() % 65536) - 1, 'a' + i);
    bytes += filler + "\r\n";  // the CR is the last byte of a buffer
    expected.push_back(filler);
  }
  folder.Write("BIG.TXT", bytes);
  EXPECT_EQ(ReadAll("C:\\BIG.TXT"), expected);
}

TEST_F(TextFilesTest, ViewsAndCopiesSplitAsADosReaderDoesAtEveryEdge) {
  // Lines of every length around the 16- and 64-byte steps of the search,
  // with bytes next to the line ends' own values, every kind of end, and
  // a first line that puts its end on the 64 KB buffer's edge, one byte
  // further each time.
  const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};
  const std::string others = std::string("ab \t\x0b\x0c\x0e\x1b\x1d\x8a\x8d\x9a\xff", 13) + '\0';
  const std::vector<size_t> lengths = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 300};
  for (uint32_t seed = 0; seed < 6; ++seed) {
    Random random(seed);
    std::string bytes(65535 - seed, 'x');
    bytes += ends[seed % ends.size()];
    while (bytes.size() < 150000) {
      size_t length = lengths[random.Below(static_cast<uint32_t>(lengths.size()))];
      if (random.Below(3) == 0) length = random.Below(200);
      for (size_t i = 0; i < length; ++i) {
        bytes += others[random.Below(static_cast<uint32_t>(others.size()))];
      }
      bytes += ends[random.Below(static_cast<uint32_t>(ends.size()))];
    }
    if (seed % 2 == 1) {
      // The text ends at a Ctrl-Z past the first buffer, in a line.
      bytes.insert(100000 + seed, "\x1a");
    } else if (seed == 4) {
      bytes += "no end";
    }
    const std::vector<std::string> expected = SplitLikeDos(bytes);
    const std::string name = "EDGES" + std::to_string(seed) + ".TXT";
    folder.Write(name, bytes);
    EXPECT_EQ(ReadAll("C:\\" + name), expected) << "seed " << seed;

    ASSERT_EQ(files.Open(1, "C:\\" + name, FileMode::kInput), kOk);
    std::vector<std::string> viewed;
    std::string_view line;
    std::string spill;
    while (files.ReadLineView(1, line, spill)) viewed.emplace_back(line);
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(files.LastResult(1), kOk);
    EXPECT_EQ(files.Close(1), kOk);
    EXPECT_EQ(viewed, expected) << "seed " << seed;
  }
}

// A file is read to its end as it is when the end is reached: lines added
// after the first read are read too, and a file that has gone since the
// folder was read is reported as missing when opened.
TEST_F(TextFilesTest, ReadsOnPastWhatTheFileHeldAtTheFirstRead) {
  folder.Write("GROWS.TXT", "one\r\n");
  ASSERT_EQ(files.Open(1, "C:\\GROWS.TXT", FileMode::kInput), kOk);
  std::string line;
  ASSERT_TRUE(files.ReadLine(1, line));
  EXPECT_EQ(line, "one");
  folder.Write("GROWS.TXT", "one\r\ntwo\r\n");
  ASSERT_TRUE(files.ReadLine(1, line));
  EXPECT_EQ(line, "two");
  // Each read brought a few bytes: the line ends found in the last ones
  // must not be taken for those of the next.
  folder.Write("GROWS.TXT", "one\r\ntwo\r\nthe third is longer\r\n");
  ASSERT_TRUE(files.ReadLine(1, line));
  EXPECT_EQ(line, "the third is longer");
  EXPECT_FALSE(files.ReadLine(1, line));
  EXPECT_EQ(files.Close(1), kOk);

  folder.Write("GONE.TXT", "x\r\n");
  ASSERT_EQ(files.Open(1, "C:\\GONE.TXT", FileMode::kInput), kOk);  // now in the cache
  EXPECT_EQ(files.Close(1), kOk);
  std::filesystem::remove(folder / "GONE.TXT");
  EXPECT_EQ(files.Open(1, "C:\\GONE.TXT", FileMode::kInput), kFileNotFound);
  EXPECT_FALSE(files.IsOpen(1));
}

TEST_F(TextFilesTest, OutputAppendAndNumbers) {
  EXPECT_EQ(files.FreeFile(), 1);
  ASSERT_EQ(files.Open(1, "C:\\OUT.CTL", FileMode::kOutput), kOk);
  EXPECT_EQ(files.FreeFile(), 2);
  EXPECT_EQ(files.Open(1, "C:\\OTHER.TXT", FileMode::kOutput), kAccessDenied);  // already open
  EXPECT_EQ(files.WriteLine(1, "FileArea 1"), kOk);
  EXPECT_EQ(files.WriteLine(1, ""), kOk);
  std::string line;
  EXPECT_FALSE(files.ReadLine(1, line));  // not open for input
  EXPECT_EQ(files.Close(1), kOk);
  EXPECT_EQ(folder.Read("OUT.CTL"), "FileArea 1\r\n\r\n");

  // Append after a Ctrl-Z end: the new lines must not hide behind it. The
  // Ctrl-Z goes with the first write: opened and closed unwritten, the file
  // keeps every byte.
  folder.Write("OUT.CTL", "old\r\n\x1a");
  ASSERT_EQ(files.Open(3, "c:\\out.ctl", FileMode::kAppend), kOk);
  EXPECT_EQ(files.Close(3), kOk);
  EXPECT_EQ(folder.Read("OUT.CTL"), "old\r\n\x1a");
  ASSERT_EQ(files.Open(3, "c:\\out.ctl", FileMode::kAppend), kOk);
  EXPECT_EQ(files.WriteLine(3, "new"), kOk);
  EXPECT_EQ(files.Close(3), kOk);
  EXPECT_EQ(folder.Read("OUT.CTL"), "old\r\nnew\r\n");
  // Append after a last line without its end: the new line starts a line of its own.
  folder.Write("OPEN.CTL", "no end");
  ASSERT_EQ(files.Open(3, "C:\\OPEN.CTL", FileMode::kAppend), kOk);
  EXPECT_EQ(files.WriteLine(3, "next"), kOk);
  EXPECT_EQ(files.Close(3), kOk);
  EXPECT_EQ(folder.Read("OPEN.CTL"), "no end\r\nnext\r\n");
  // Made when missing, and taken away again when closed with nothing written.
  ASSERT_EQ(files.Open(3, "C:\\FRESH.CTL", FileMode::kAppend), kOk);
  EXPECT_TRUE(folder.Exists("FRESH.CTL"));
  EXPECT_EQ(files.Close(3), kOk);
  EXPECT_FALSE(folder.Exists("FRESH.CTL"));
  ASSERT_EQ(files.Open(3, "C:\\FRESH.CTL", FileMode::kAppend), kOk);
  EXPECT_EQ(files.WriteLine(3, "kept"), kOk);
  EXPECT_EQ(files.Close(3), kOk);
  EXPECT_EQ(folder.Read("FRESH.CTL"), "kept\r\n");

  // Output truncates.
  ASSERT_EQ(files.Open(2, "C:\\OUT.CTL", FileMode::kOutput), kOk);
  EXPECT_EQ(files.Close(2), kOk);
  EXPECT_EQ(folder.Read("OUT.CTL"), "");

  EXPECT_EQ(files.Open(0, "C:\\X.TXT", FileMode::kOutput), kInvalidHandle);
  EXPECT_EQ(files.Open(256, "C:\\X.TXT", FileMode::kOutput), kInvalidHandle);
  EXPECT_EQ(files.Open(4, "C:\\MISSING.TXT", FileMode::kInput), kFileNotFound);
  EXPECT_EQ(files.Open(4, "C:\\NO\\X.TXT", FileMode::kOutput), kPathNotFound);
  EXPECT_FALSE(files.IsOpen(4));
  for (int n = 1; n <= 255; ++n) ASSERT_EQ(files.Open(n, "C:\\OUT.CTL", FileMode::kInput), kOk);
  EXPECT_EQ(files.FreeFile(), 0);
  files.CloseAll();
  EXPECT_EQ(files.FreeFile(), 1);
}

// A held file takes the lowest free number and gives it back on every way
// out: closed early (with the result of its last write), or when its owner
// goes; a failed opening holds nothing.
TEST_F(TextFilesTest, AHeldFileIsClosedByItsOwner) {
  ASSERT_EQ(files.Open(1, "C:\\FIRST.TXT", FileMode::kOutput), kOk);
  {
    HeldTextFile missing(files);
    EXPECT_EQ(missing.Open("C:\\MISSING.TXT", FileMode::kInput), kFileNotFound);
    EXPECT_EQ(missing.number(), 0);
    EXPECT_EQ(files.FreeFile(), 2);
    HeldTextFile output(files);
    ASSERT_EQ(output.Open("C:\\HELD.TXT", FileMode::kOutput), kOk);
    EXPECT_EQ(output.number(), 2);
    EXPECT_EQ(files.WriteLine(output.number(), "held"), kOk);
    HeldTextFile input(files);
    ASSERT_EQ(input.Open("C:\\FIRST.TXT", FileMode::kInput), kOk);
    EXPECT_EQ(input.number(), 3);
    EXPECT_EQ(output.Close(), kOk);
    EXPECT_EQ(output.number(), 0);
    EXPECT_EQ(output.Close(), kOk);  // closing twice is no fault
    EXPECT_FALSE(files.IsOpen(2));
    EXPECT_EQ(folder.Read("HELD.TXT"), "held\r\n");
  }
  EXPECT_FALSE(files.IsOpen(3));
  EXPECT_TRUE(files.IsOpen(1));
  {
    HeldTextFile nowhere(files);
    ASSERT_EQ(nowhere.OpenDiscarding(), kOk);
    EXPECT_EQ(nowhere.number(), 2);
    EXPECT_EQ(nowhere.OpenDiscarding(), kAccessDenied);  // it holds one already
    EXPECT_EQ(files.WriteLine(nowhere.number(), "kept nowhere"), kOk);
  }
  EXPECT_FALSE(files.IsOpen(2));
  files.CloseAll();
  for (int n = 1; n <= 255; ++n) ASSERT_EQ(files.Open(n, "C:\\HELD.TXT", FileMode::kInput), kOk);
  HeldTextFile none(files);
  EXPECT_EQ(none.Open("C:\\HELD.TXT", FileMode::kInput), kTooManyOpenFiles);
  files.CloseAll();
}

// Opened to replace: the old file keeps every byte until it is closed; the
// new lines go to a new file beside it, which then takes its name (and its
// permissions). Closed with nothing written, the old file stays.
TEST_F(TextFilesTest, ReplaceWritesBesideTheOldFileAndRenamesItOverWhenClosed) {
  const std::string old_bytes = "FileArea 1\r\n\x1a";
  const std::string beside = ".AREAS.CTL.tarvik-new";
  folder.Write("AREAS.CTL", old_bytes);
  ASSERT_EQ(chmod((folder / "AREAS.CTL").c_str(), 0640), 0);
  ASSERT_EQ(files.Open(1, "C:\\AREAS.CTL", FileMode::kReplace), kOk);
  EXPECT_EQ(files.Flush(1), kOk);  // nothing to write: nothing changes
  EXPECT_EQ(files.Close(1), kOk);
  EXPECT_EQ(folder.Read("AREAS.CTL"), old_bytes);
  EXPECT_FALSE(folder.Exists(beside));

  ASSERT_EQ(files.Open(1, "C:\\AREAS.CTL", FileMode::kReplace), kOk);
  EXPECT_EQ(files.WriteLine(1, "FileArea 7"), kOk);
  EXPECT_EQ(files.Flush(1), kOk);
  EXPECT_EQ(folder.Read(beside), "FileArea 7\r\n");
  EXPECT_EQ(folder.Read("AREAS.CTL"), old_bytes);
  EXPECT_EQ(files.WriteText(1, "FileArea 8\r\n"), kOk);
  EXPECT_EQ(files.Close(1), kOk);
  EXPECT_EQ(folder.Read("AREAS.CTL"), "FileArea 7\r\nFileArea 8\r\n");
  EXPECT_FALSE(folder.Exists(beside));
  struct stat st {};
  ASSERT_EQ(stat((folder / "AREAS.CTL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The kernel's view knows the new file's size.
  DosSearch search;
  FindEntry entry;
  ASSERT_EQ(dos.FindFirst("C:\\AREAS.CTL", kMaskFiles, search, entry), kOk);
  EXPECT_EQ(entry.size, 24);

  // A longer file than what replaces it leaves nothing of its own behind.
  folder.Write("LONG.CTL", std::string(200000, 'x'));
  ASSERT_EQ(files.Open(2, "C:\\LONG.CTL", FileMode::kReplace), kOk);
  EXPECT_EQ(files.WriteLine(2, "short"), kOk);
  EXPECT_EQ(files.Close(2), kOk);
  EXPECT_EQ(folder.Read("LONG.CTL"), "short\r\n");
  // A missing file is made, and taken away again when given nothing; an
  // empty one is written in place.
  ASSERT_EQ(files.Open(2, "C:\\NEW.CTL", FileMode::kReplace), kOk);
  EXPECT_EQ(files.Close(2), kOk);
  EXPECT_FALSE(folder.Exists("NEW.CTL"));
  folder.Write("EMPTY.CTL", "");
  ASSERT_EQ(files.Open(2, "C:\\EMPTY.CTL", FileMode::kReplace), kOk);
  EXPECT_EQ(files.WriteLine(2, "in place"), kOk);
  EXPECT_EQ(files.Flush(2), kOk);
  EXPECT_EQ(folder.Read("EMPTY.CTL"), "in place\r\n");
  EXPECT_EQ(files.Close(2), kOk);
  EXPECT_FALSE(folder.Exists(".EMPTY.CTL.tarvik-new"));
}

TEST_F(TextFilesTest, NamesMadeOnTheHostInAFolderWeKeepWritingInto) {
  // The output folder is written into all the time, so a new name there is
  // not looked up on the host before it is made: the create itself asks.
  folder.MakeFolder("OUT");
  ASSERT_EQ(files.Open(1, "C:\\OUT\\FILES1.BBS", FileMode::kOutput), kOk);
  EXPECT_EQ(files.Close(1), kOk);
  folder.Write("OUT/FILES2.BBS", "somebody else's");
  folder.MakeFolder("OUT/FILES3.BBS");
  ASSERT_EQ(files.Open(1, "C:\\OUT\\FILES2.BBS", FileMode::kOutput), kOk);
  EXPECT_EQ(files.WriteLine(1, "ours"), kOk);
  EXPECT_EQ(files.Close(1), kOk);
  EXPECT_EQ(folder.Read("OUT/FILES2.BBS"), "ours\r\n");
  ASSERT_EQ(files.Open(1, "C:\\OUT\\FILES2.BBS", FileMode::kAppend), kOk);
  EXPECT_EQ(files.WriteLine(1, "more"), kOk);
  EXPECT_EQ(files.Close(1), kOk);
  EXPECT_EQ(folder.Read("OUT/FILES2.BBS"), "ours\r\nmore\r\n");
  EXPECT_EQ(files.Open(1, "C:\\OUT\\FILES3.BBS", FileMode::kOutput), kAccessDenied);
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "OUT/FILES3.BBS"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "OUT"),
                          std::filesystem::directory_iterator()),
            3);
}

TEST_F(TextFilesTest, ClosingAFilePutsTheOthersOnTheDisk) {
  // The control file's block waits in its buffer until the area's listing
  // is closed; then it is on the disk, whole.
  ASSERT_EQ(files.Open(1, "C:\\AREAS.CTL", FileMode::kOutput), kOk);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(files.WriteLine(1, "block line"), kOk);
  ASSERT_EQ(files.Open(2, "C:\\FILES1.BBS", FileMode::kOutput), kOk);
  EXPECT_EQ(files.WriteLine(2, "listing"), kOk);
  EXPECT_EQ(files.Close(2), kOk);
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "block line\r\n";
  EXPECT_EQ(folder.Read("AREAS.CTL"), nine);

  // The next block finds the disk full when the next listing is closed: the
  // block is taken back whole, and the control file's next write says so.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = nine.size() + 50;
  setrlimit(RLIMIT_FSIZE, &small);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(files.WriteLine(1, "block line"), kOk);
  ASSERT_EQ(files.Open(2, "C:\\FILES2.BBS", FileMode::kOutput), kOk);
  int listing = files.Close(2);
  int control = files.WriteLine(1, "next block");
  int closed = files.Close(1);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(listing, kOk);
  EXPECT_EQ(control, kDiskFull);
  EXPECT_EQ(closed, kDiskFull);
  EXPECT_EQ(folder.Read("AREAS.CTL"), nine);
  EXPECT_EQ(files.Flush(1), kInvalidHandle);
}

TEST_F(TextFilesTest, LinesMadeInTheBufferReachTheDiskAsIfWrittenOneByOne) {
  // The same lines, in batches, one by one, as text and made in the file's
  // buffer: after every batch the three files are as long on the disk, so
  // each flushed after the same line. A few lines are longer than the
  // buffer, a few batches fill it several times over; the first ones reach
  // 64 KB exactly at a line's end and one byte short of it. The same with
  // lines ended by LF alone, as a Unix reader has them.
  for (const std::string end : {"\r\n", "\n"}) {
  SCOPED_TRACE(end.size() == 2 ? "CR LF" : "LF");
  files.SetLineEnd(end);
  ASSERT_EQ(files.Open(1, "C:\\BYLINE.BBS", FileMode::kOutput), kOk);
  ASSERT_EQ(files.Open(2, "C:\\BYTEXT.BBS", FileMode::kOutput), kOk);
  ASSERT_EQ(files.Open(3, "C:\\INPLACE.BBS", FileMode::kOutput), kOk);
  Random random(7);
  const std::vector<std::vector<size_t>> first_batches = {{65534}, {65533, 0}, {65534, 80}};
  const std::vector<size_t> lengths = {0,  1,  60, 80, 80,   80,    80,
                                       80, 80, 80, 80, 5000, 65534, 150000};
  auto size_on_disk = [&](const char* name) { return std::filesystem::file_size(folder / name); };
  std::string all;
  size_t flushes_seen = 0;
  uintmax_t on_disk = 0;
  for (int batch = 0; batch < 60; ++batch) {
    std::string text;
    std::vector<size_t> batch_lengths;
    if (static_cast<size_t>(batch) < first_batches.size()) {
      batch_lengths = first_batches[batch];
    } else {
      const uint32_t count = 1 + random.Below(batch % 8 == 0 ? 30 : 4);
      for (uint32_t i = 0; i < count; ++i) {
        batch_lengths.push_back(lengths[random.Below(static_cast<uint32_t>(lengths.size()))]);
      }
    }
    std::string* buffer = files.TextBuffer(3);
    ASSERT_NE(buffer, nullptr);
    for (const size_t length : batch_lengths) {
      const std::string line(length, static_cast<char>('a' + batch % 26));
      EXPECT_EQ(files.WriteLine(1, line), kOk);
      text += line + end;
      *buffer += line + end;
    }
    EXPECT_EQ(files.WriteText(2, text), kOk);
    EXPECT_EQ(files.TextWritten(3), kOk);
    all += text;
    const uintmax_t by_line = size_on_disk("BYLINE.BBS");
    EXPECT_EQ(size_on_disk("BYTEXT.BBS"), by_line) << "batch " << batch;
    ASSERT_EQ(size_on_disk("INPLACE.BBS"), by_line) << "batch " << batch;
    if (by_line != on_disk) ++flushes_seen;
    on_disk = by_line;
  }
  EXPECT_GT(flushes_seen, 10u);
  files.CloseAll();
  for (const char* name : {"BYLINE.BBS", "BYTEXT.BBS", "INPLACE.BBS"}) {
    EXPECT_TRUE(folder.Read(name) == all) << name;
  }
  }
}

TEST_F(TextFilesTest, TheLineEndIsGivenToEveryFileWrittenAfterwards) {
  EXPECT_EQ(files.LineEnd(), "\r\n");
  ASSERT_EQ(files.Open(1, "C:\\DOS.CTL", FileMode::kOutput), kOk);
  EXPECT_EQ(files.WriteLine(1, "dos"), kOk);
  files.SetLineEnd("\n");
  EXPECT_EQ(files.LineEnd(), "\n");
  EXPECT_EQ(files.WriteLine(1, "unix"), kOk);
  // A last line without its end gets the line end of the time it is opened.
  folder.Write("OPEN.CTL", "no end");
  ASSERT_EQ(files.Open(2, "C:\\OPEN.CTL", FileMode::kAppend), kOk);
  EXPECT_EQ(files.WriteLine(2, "next"), kOk);
  files.CloseAll();
  EXPECT_EQ(folder.Read("DOS.CTL"), "dos\r\nunix\n");
  EXPECT_EQ(folder.Read("OPEN.CTL"), "no end\nnext\n");
}

TEST_F(TextFilesTest, TheBufferHoldsWhatTheFileWasGivenBefore) {
  // A closed file leaves its grown buffer for the next: what a file has
  // pending (its own lines, the line end an append owes) must stay first.
  ASSERT_EQ(files.Open(1, "C:\\BIG.BBS", FileMode::kOutput), kOk);
  EXPECT_EQ(files.WriteText(1, std::string(100000, 'b') + "\r\n"), kOk);
  EXPECT_EQ(files.Close(1), kOk);
  folder.Write("OPEN.CTL", "no end");
  ASSERT_EQ(files.Open(2, "C:\\OPEN.CTL", FileMode::kAppend), kOk);
  ASSERT_EQ(files.Open(3, "C:\\MIXED.BBS", FileMode::kOutput), kOk);
  EXPECT_EQ(files.WriteLine(3, "first"), kOk);
  for (const int number : {2, 3}) {
    std::string* buffer = files.TextBuffer(number);
    ASSERT_NE(buffer, nullptr);
    *buffer += "made here\r\n";
    EXPECT_EQ(files.TextWritten(number), kOk);
  }
  EXPECT_EQ(files.WriteLine(3, "last"), kOk);
  files.CloseAll();
  EXPECT_EQ(folder.Read("OPEN.CTL"), "no end\r\nmade here\r\n");
  EXPECT_EQ(folder.Read("MIXED.BBS"), "first\r\nmade here\r\nlast\r\n");
}

TEST_F(TextFilesTest, ABufferIsGivenOnlyToAFileThatTakesWrites) {
  folder.Write("LIST.TXT", "x\r\n");
  ASSERT_EQ(files.Open(1, "C:\\LIST.TXT", FileMode::kInput), kOk);
  EXPECT_EQ(files.TextBuffer(1), nullptr);
  EXPECT_EQ(files.TextWritten(1), kAccessDenied);
  EXPECT_EQ(files.TextBuffer(2), nullptr);
  EXPECT_EQ(files.TextWritten(2), kInvalidHandle);
  EXPECT_EQ(files.TextBuffer(0), nullptr);
  EXPECT_EQ(files.TextBuffer(256), nullptr);
  std::string_view line = "stale";
  std::string spill;
  EXPECT_FALSE(files.ReadLineView(2, line, spill));  // not open
  EXPECT_TRUE(line.empty());
  files.CloseAll();
}

// Each way of writing meets a full disk: the error comes back from the
// write that met it and from every one after, and the file holds only
// whole lines.
TEST_F(TextFilesTest, AFullDiskStopsEveryWayOfWritingAtAWholeLine) {
  struct Way {
    const char* label;
    std::function<int(TextFiles&, const std::string&)> write;  // lines ending in CR LF
  };
  const std::vector<Way> ways = {
      {"as text", [](TextFiles& f, const std::string& text) { return f.WriteText(1, text); }},
      {"made in the buffer",
       [](TextFiles& f, const std::string& text) {
         std::string* buffer = f.TextBuffer(1);
         if (buffer == nullptr) return f.WriteText(1, text);  // says why
         *buffer += text;
         return f.TextWritten(1);
       }},
  };
  std::string batch;
  for (int i = 0; i < 100; ++i) batch += "0123456789\r\n";
  for (const Way& way : ways) {
    int result = kOk;
    int batches = 0;
    int again = kOk;
    bool given = true;
    int closed = kOk;
    {
      const FileSizeLimit limit(100000);
      ASSERT_EQ(files.Open(1, "C:\\FULL.BBS", FileMode::kOutput), kOk);
      for (; batches < 200 && result == kOk; ++batches) result = way.write(files, batch);
      again = way.write(files, batch);
      given = files.TextBuffer(1) != nullptr;
      closed = files.Close(1);
    }
    EXPECT_EQ(result, kDiskFull) << way.label;
    EXPECT_LT(batches, 200) << way.label;
    EXPECT_EQ(again, kDiskFull) << way.label;
    EXPECT_FALSE(given) << way.label;
    EXPECT_EQ(closed, kDiskFull) << way.label;
    const std::string full = folder.Read("FULL.BBS");
    EXPECT_GT(full.size(), 0u) << way.label;
    EXPECT_LE(full.size(), 100000u) << way.label;
    EXPECT_EQ(full.size() % 12, 0u) << way.label;
  }
}

TEST_F(TextFilesTest, KillDeletesOnlyWhatIsNotOpen) {
  folder.Write("TEST.$$$", "");
  ASSERT_EQ(files.Open(1, "C:\\TEST.$$$", FileMode::kInput), kOk);
  EXPECT_EQ(files.Kill("C:\\TEST.$$$"), kAccessDenied);
  EXPECT_EQ(files.Close(1), kOk);
  EXPECT_EQ(files.Kill("C:\\TEST.$$$"), kOk);
  EXPECT_FALSE(folder.Exists("TEST.$$$"));
  EXPECT_EQ(files.Kill("C:\\TEST.$$$"), kFileNotFound);
}

TEST_F(TextFilesTest, FailedWritesAreReportedNeverLost) {
  // A folder deleted while its file is open: the lines have nowhere to go.
  folder.MakeFolder("STORE");
  ASSERT_EQ(files.Open(1, "C:\\STORE\\FILES001.BBS", FileMode::kOutput), kOk);
  EXPECT_EQ(files.WriteLine(1, "a line"), kOk);
  std::filesystem::remove_all(folder / "STORE");
  EXPECT_EQ(files.Close(1), kPathNotFound);

  // A full disk.
  int result = kOk;
  int closed = kOk;
  {
    const FileSizeLimit limit(100000);
    ASSERT_EQ(files.Open(2, "C:\\FULL.BBS", FileMode::kOutput), kOk);
    for (int i = 0; i < 20000 && result == kOk; ++i) result = files.WriteLine(2, "0123456789");
    closed = files.Close(2);
  }
  EXPECT_EQ(result, kDiskFull);
  EXPECT_EQ(closed, kDiskFull);
  EXPECT_EQ(DescribeDosResult(closed), "disk full");
  // What did not fit was taken back whole: no line cut off.
  std::string full = folder.Read("FULL.BBS");
  EXPECT_GT(full.size(), 0u);
  EXPECT_EQ(full.size() % 12, 0u);

  // A short write that fits still lands whole.
  ASSERT_EQ(files.Open(2, "C:\\SMALL.BBS", FileMode::kOutput), kOk);
  EXPECT_EQ(files.WriteLine(2, "ok"), kOk);
  EXPECT_EQ(files.Close(2), kOk);
  EXPECT_EQ(folder.Read("SMALL.BBS"), "ok\r\n");
}

}  // namespace
}  // namespace platform
