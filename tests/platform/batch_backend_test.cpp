// The batch run's back end: the console's printing as plain lines on one
// stream, each box as its paragraphs on the other, no keyboard, and waits
// that pass at once.
#include "platform/batch/batch_backend.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {
namespace {

// A stream whose bytes the test can read back.
class Caught {
 public:
  Caught() : file_(open_memstream(&data_, &size_)) {}
  ~Caught() {
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

TEST(BatchBackendTest, ConsolePrintingBecomesPlainLinesUnwrapped) {
  Caught out, err;
  BatchBackend backend(out.file(), err.file());
  Machine m(backend);
  m.console.PrintLine("D:\\GAMES");
  m.console.Print("Found FILES.BBS.  ");
  m.console.NewLine();
  // Longer than a screen row: one line all the same, not two.
  const std::string long_line = "Transferring FILES.BBS to " + std::string(70, 'X') + " now.";
  m.console.PrintLine(long_line);
  m.console.PrintLine("");
  EXPECT_EQ(out.Text(), "D:\\GAMES\nFound FILES.BBS.  \n" + long_line + "\n\n");
  EXPECT_EQ(err.Text(), "");
  // The screen is still kept, for the code that reads it back.
  EXPECT_EQ(m.console.ScreenCharacter(1, 1), 'D');
}

struct BoxCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> paragraphs;
};

// Names the case in the test listing instead of its bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class BoxParagraphsTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxParagraphsTest, OneLinePerParagraphWithoutTheKeyRequest) {
  EXPECT_EQ(BoxParagraphs(GetParam().lines), GetParam().paragraphs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxParagraphsTest,
    ::testing::Values(
        BoxCase{"FailedSetting",
                {"Invalid CD-ROM Drive entered.  Can not access the drive.",
                 "Please edit \"CD-ROM Drive to search\" on Edit Screen.", "", "",
                 "Press <ANY KEY> to continue."},
                {"Invalid CD-ROM Drive entered.  Can not access the drive. Please edit "
                 "\"CD-ROM Drive to search\" on Edit Screen."}},
        BoxCase{"ScanStopped",
                {"The listing can not be read:", "D:\\A\\FILES.BBS", "(access denied)", "",
                 "The scan of this CD-ROM ends here.", "", "Press <ANY KEY> to continue."},
                {"The listing can not be read: D:\\A\\FILES.BBS (access denied)",
                 "The scan of this CD-ROM ends here."}},
        BoxCase{"PaddedLinesAreTrimmed",
                {"  FileArea 100   ", "    Type  CD-ROM  ", "     "},
                {"FileArea 100 Type  CD-ROM"}},
        BoxCase{"OnlyTheKeyRequest", {"Press <ANY KEY> to continue."}, {}},
        BoxCase{"Empty", {""}, {}}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST(BatchBackendTest, BoxesGoToTheirStreamAfterWhatWasPrinted) {
  Caught out, err;
  BatchBackend backend(out.file(), err.file());
  Machine m(backend);
  m.console.PrintLine("D:\\");
  backend.BoxText({"Drive Q: can not be read.", "", "Press <ANY KEY> to continue."});
  // The printed line was sent before the box, so that a terminal showing
  // both streams shows them in their order.
  EXPECT_EQ(out.Text(), "D:\\\n");
  EXPECT_EQ(err.Text(), "Drive Q: can not be read.\n");
}

TEST(BatchBackendTest, NoKeyboardAndWaitsPassAtOnce) {
  Caught out, err;
  BatchBackend backend(out.file(), err.file());
  Machine m(backend);
  EXPECT_FALSE(backend.HasKeyboard());
  EXPECT_EQ(m.keyboard.ReadKey(), "");
  EXPECT_EQ(m.keyboard.ReadKey(), "");
  const uint32_t before = m.clock.Ticks();
  for (int i = 0; i < 18; ++i) m.clock.WaitNextTick();
  // A second of the PC's clock has gone by on the back end's own clock.
  EXPECT_EQ(m.clock.Ticks() - before, 18u);
}


// Printed lines that do not reach their reader: a full device, a pipe whose
// reader has gone (with SIGPIPE ignored, as the batch run has it). The first
// failed write is kept, whether it showed in a write or only when what the
// stream held back was flushed; a stream that takes everything reports none.
TEST(BatchBackendTest, AFailedWriteOfTheLinesIsKept) {
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &before), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);
  struct Case {
    const char* name;
    std::FILE* lines;
    int error;
  };
  Caught fine;
  const Case cases[] = {
      {"full device", std::fopen("/dev/full", "w"), ENOSPC},
      {"reader gone", fdopen(pipe_fds[1], "w"), EPIPE},
      {"all received", fine.file(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.lines, nullptr);
    Caught err;
    BatchBackend backend(c.lines, err.file());
    Machine m(backend);
    m.console.PrintLine("D:\\GAMES");
    // Held back in the stream's buffer: not seen yet without a flush.
    EXPECT_EQ(m.console.OutputError(), 0);
    EXPECT_EQ(m.console.OutputError(true), c.error);
    // More lines, enough to fill the buffer, do not change the error kept.
    for (int i = 0; i < 2000; ++i) m.console.PrintLine("Found FILES.BBS.  ");
    EXPECT_EQ(m.console.OutputError(), c.error);
    EXPECT_EQ(m.console.OutputError(true), c.error);
    if (c.lines != fine.file()) std::fclose(c.lines);
  }
  sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
}  // namespace platform
