// The numbered text files over real files on a mapped drive.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/text_files.h"
#include "tests/platform/dos_test_folder.h"

namespace platform {
namespace {

using testing::TempFolder;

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
    files.Close(number);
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
      {"Ctrl-Z after text", "FILE1.ZIP  A file\r\n\r\n\x01\xb3 bytes\t\x7f\xff\r\nlast\x1agarbage\r\n",
       expected},
      {"empty", "", {}},
      {"only Ctrl-Z", "\x1a\r\nrest", {}},
      {"one empty line", "\r\n", {""}},
  };
  for (const Case& c : cases) {
    folder.Write("LIST.TXT", c.bytes);
    EXPECT_EQ(ReadAll("C:\\LIST.TXT"), c.lines) << c.label;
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

  // Append after a Ctrl-Z end: the new lines must not hide behind it.
  folder.Write("OUT.CTL", "old\r\n\x1a");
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
  ASSERT_EQ(files.Open(3, "C:\\FRESH.CTL", FileMode::kAppend), kOk);  // made when missing
  EXPECT_EQ(files.Close(3), kOk);
  EXPECT_TRUE(folder.Exists("FRESH.CTL"));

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

TEST_F(TextFilesTest, KillDeletesOnlyWhatIsNotOpen) {
  folder.Write("TEST.$$$", "");
  ASSERT_EQ(files.Open(1, "C:\\TEST.$$$", FileMode::kInput), kOk);
  EXPECT_EQ(files.Kill("C:\\TEST.$$$"), kAccessDenied);
  files.Close(1);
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

  // A full disk (a file size limit stands in for it).
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100000;
  setrlimit(RLIMIT_FSIZE, &small);
  ASSERT_EQ(files.Open(2, "C:\\FULL.BBS", FileMode::kOutput), kOk);
  int result = kOk;
  for (int i = 0; i < 20000 && result == kOk; ++i) result = files.WriteLine(2, "0123456789");
  int closed = files.Close(2);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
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
