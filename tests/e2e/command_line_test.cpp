// The command line of tarvik, each option and each wrong use, with no
// terminal: which stream says what, and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/plain_run.h"
#include "tests/e2e/scratch.h"
#include "tests/e2e/vterm_session.h"

namespace {

// Each run in these tests starts the binary in the folder that VtermSession reports, the same
// folder the drive list test expects to find under F:.
std::string Tarvik() { return e2e::VtermSession::AppDirectory() + "/tarvik"; }

// Leaves the newline out: "a\nb" gives "a". Text without a newline comes back whole, because find
// then returns npos and substr takes everything.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Matched as a prefix, and the newline at its end means the first usage line must agree in full,
// with nothing after "[OPTION]...".
constexpr const char* kUsageStart = "Usage: tarvik [OPTION]...\n";

// Picks the checks for both streams. Usage and version belong on stdout with stderr empty; the two
// error kinds need stdout empty, and differ in whether the usage text follows the message on
// stderr.
enum class Says { kUsage, kVersion, kErrorAndUsage, kErrorOnly };

struct OptionCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::vector<std::string> args;
  int status;
  Says says;
  // Written without its newline. The usage and version cases never read it, so their rows hold "".
  const char* first_line;  // of stderr, for the wrong uses
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as OptionCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, StreamTextAndStatus) {
  const OptionCase& c = GetParam();
  e2e::PlainRun run = e2e::RunPlain(Tarvik(), c.args);
  EXPECT_EQ(run.status, c.status) << run.err;
  switch (c.says) {
    case Says::kUsage:
      // With a start position of 0, rfind can match only at the very beginning, which makes this a
      // starts-with test.
      EXPECT_EQ(run.out.rfind(kUsageStart, 0), 0u) << run.out;
      // These four are samples: the rest of the help text can change without touching this test.
      EXPECT_NE(run.out.find("--batch"), std::string::npos);
      EXPECT_NE(run.out.find("--config=FILE"), std::string::npos);
      EXPECT_NE(run.out.find("--update"), std::string::npos);
      EXPECT_NE(run.out.find("--dry-run"), std::string::npos);
      EXPECT_EQ(run.err, "");
      break;
    case Says::kVersion:
      // "tarvik 1.4", then the git description when the build knows one.
      EXPECT_TRUE(run.out == "tarvik 1.4\n" ||
                  (run.out.rfind("tarvik 1.4 (git ", 0) == 0 && run.out.back() == '\n' &&
                   run.out.find('\n') == run.out.size() - 1))
          << run.out;
      EXPECT_EQ(run.err, "");
      break;
    case Says::kErrorAndUsage:
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(FirstLine(run.err), c.first_line);
      // The expected usage comes from a second run with --help, so its text is not repeated here,
      // yet stderr must match that run's stdout byte for byte. If stderr had no newline, npos + 1
      // would wrap to 0 and the whole text would be compared, which fails too.
      EXPECT_EQ(run.err.substr(run.err.find('\n') + 1), e2e::RunPlain(Tarvik(), {"--help"}).out);
      break;
    case Says::kErrorOnly:
      EXPECT_EQ(run.out, "");
      // Comparing all of stderr also proves that no usage text follows the message.
      EXPECT_EQ(run.err, std::string(c.first_line) + "\n");
      break;
  }
}

// Rows with more than one possible complaint fix which one wins. "-h" ahead of "--nonsense" still
// gives help and status 0; "--dry-run --update" without --batch names --update; "--update
// --overwrite" is reported with --overwrite first, whatever the order typed. A bad --start-area
// value is reported even without --batch: 32768, one past the limit, gets the range message and
// not the one about the terminal.
INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    ::testing::Values(
        OptionCase{"Help", {"--help"}, 0, Says::kUsage, ""},
        OptionCase{"ShortHelp", {"-h"}, 0, Says::kUsage, ""},
        OptionCase{"HelpBeforeAWrongUse", {"-h", "--nonsense"}, 0, Says::kUsage, ""},
        OptionCase{"Version", {"--version"}, 0, Says::kVersion, ""},
        OptionCase{"UnknownLongOption", {"--nonsense"}, 2, Says::kErrorAndUsage,
                   "tarvik: unknown option '--nonsense'"},
        OptionCase{"UnknownShortOption", {"-x"}, 2, Says::kErrorAndUsage,
                   "tarvik: unknown option '-x'"},
        OptionCase{"StrayArgument", {"--batch", "D:"}, 2, Says::kErrorAndUsage,
                   "tarvik: unexpected argument 'D:'"},
        OptionCase{"ConfigWithoutFile", {"--config"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--config' needs a file name"},
        OptionCase{"ShortConfigWithoutFile", {"-c"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '-c' needs a file name"},
        OptionCase{"ConfigEmptyFile", {"--config="}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--config' needs a file name"},
        OptionCase{"AppendWithoutBatch", {"--append"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--append' is for a batch run (--batch)"},
        OptionCase{"OverwriteWithoutBatch", {"--overwrite"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--overwrite' is for a batch run (--batch)"},
        OptionCase{"NoPromptWithoutBatch", {"--no-prompt"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--no-prompt' is for a batch run (--batch)"},
        OptionCase{"AddFilesWithoutBatch", {"--add-files"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--add-files' is for a batch run (--batch)"},
        OptionCase{"AppendAndOverwrite", {"--batch", "--append", "--overwrite"}, 2,
                   Says::kErrorAndUsage,
                   "tarvik: options '--append' and '--overwrite' exclude each other"},
        OptionCase{"UpdateWithoutBatch", {"--update"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--update' is for a batch run (--batch)"},
        OptionCase{"DryRunWithoutBatch", {"--dry-run"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--dry-run' is for a batch run (--batch)"},
        OptionCase{"DryRunWithoutBatchWithItsAnswer", {"--dry-run", "--update"}, 2,
                   Says::kErrorAndUsage,
                   "tarvik: option '--update' is for a batch run (--batch)"},
        OptionCase{"UpdateAndOverwrite", {"--batch", "--update", "--overwrite"}, 2,
                   Says::kErrorAndUsage,
                   "tarvik: options '--overwrite' and '--update' exclude each other"},
        OptionCase{"AppendAndUpdate", {"--batch", "--dry-run", "--append", "--update"}, 2,
                   Says::kErrorAndUsage,
                   "tarvik: options '--append' and '--update' exclude each other"},
        OptionCase{"UpdateTakesNoValue", {"--batch", "--update=yes"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--update' takes no value"},
        OptionCase{"HelpTakesNoValue", {"--help=1"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--help' takes no value"},
        OptionCase{"StartAreaWithoutValue", {"--batch", "--start-area"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--start-area' needs a number or 'next'"},
        OptionCase{"StartAreaZero", {"--batch", "--start-area=0"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--start-area' needs a number from 1 to 32767 or 'next', "
                   "not '0'"},
        OptionCase{"StartAreaTooHigh", {"--start-area", "32768"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--start-area' needs a number from 1 to 32767 or 'next', "
                   "not '32768'"},
        OptionCase{"StartAreaWord", {"--batch", "--start-area", "last"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--start-area' needs a number from 1 to 32767 or 'next', "
                   "not 'last'"},
        OptionCase{"StartAreaNegative", {"--start-area=-5"}, 2, Says::kErrorAndUsage,
                   "tarvik: option '--start-area' needs a number from 1 to 32767 or 'next', "
                   "not '-5'"},
        // Taken for the screen's first form as well: what stops it here is
        // only the missing terminal.
        OptionCase{"StartAreaForTheScreen", {"--start-area", "next"}, 2, Says::kErrorOnly,
                   "tarvik: standard input and output must be a terminal"},
        OptionCase{"MissingConfigFile", {"--batch", "-c", "/nonexistent/TARVIK.CFG"}, 2,
                   Says::kErrorOnly,
                   "tarvik: cannot read the settings file /nonexistent/TARVIK.CFG: No such "
                   "file or directory"},
        OptionCase{"ConfigIsAFolder", {"--config", "/"}, 2, Says::kErrorOnly,
                   "tarvik: cannot read the settings file /: Is a directory"},
        OptionCase{"NoOptionsNeedATerminal", {}, 2, Says::kErrorOnly,
                   "tarvik: standard input and output must be a terminal"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

// --list-drives shows the drive map as a run would have it, from the DRIVE
// lines of the settings file, and starts nothing (no terminal is needed).
TEST(ListDrives, ShowsTheDrivesOfTheSettingsFile) {
  e2e::Scratch scratch("");
  // Gives drive D a folder to point at. Nothing creates GONE, so drive E shows how a missing
  // folder is listed.
  scratch.Write("CD/FILES.BBS", "");
  scratch.Write("ONE.CFG", "DRIVE C = .\r\nDRIVE D = CD\r\nDRIVE E = GONE\r\n");
  e2e::PlainRun run =
      e2e::RunPlain(Tarvik(), {"--list-drives", "--config", "ONE.CFG"}, scratch.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The list shows full paths, so "." for drive C must come out as this folder itself and CD as a
  // folder below it.
  const std::string root = scratch.path().string();
  // The program's own folder, under no drive here, gets the next letter.
  const std::vector<std::string> starts = {"C: " + root + " (", "D: " + root + "/CD (",
                                           "E: " + root + "/GONE (No such file or directory)\n",
                                           "F: " + e2e::VtermSession::AppDirectory() + " ("};
  // Offset where the current output line begins. Each expected text must match exactly there, so
  // the order of the drives is checked as well.
  size_t at = 0;
  for (const std::string& start : starts) {
    EXPECT_EQ(run.out.compare(at, start.size(), start), 0) << run.out;
    // Steps past the newline: one found at offset 30 makes the next line start at 31. If none is
    // left, npos + 1 wraps to 0, so the offset never goes beyond the end of the output, where
    // compare would throw.
    at = run.out.find('\n', at) + 1;
  }
  // The newline and "D: " tie the read-write mark to the line just before drive D, which is drive
  // C's.
  EXPECT_NE(run.out.find(", read-write)\nD: "), std::string::npos) << run.out;
  // Holds only if the fourth line ends in a newline and nothing follows it; a fifth drive or a
  // missing last newline fails here.
  EXPECT_EQ(at, run.out.size()) << run.out;
}

// A settings file that is there but may not be read: a clear message, before
// any terminal is asked for.
TEST(ConfigOption, UnreadableFileIsRefused) {
  // Permission bits do not stop root from reading, so the refusal expected below could not happen.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  e2e::Scratch scratch("");
  scratch.Write("SECRET.CFG", "CDROM=D\r\n");
  // Comes after the write, since mode 0 takes away the owner's access too.
  chmod((scratch.path() / "SECRET.CFG").c_str(), 0);
  e2e::PlainRun run = e2e::RunPlain(Tarvik(), {"--config", "SECRET.CFG"}, scratch.path());
  EXPECT_EQ(run.status, 2);
  // A missing terminal also ends with status 2, so only this text shows that the settings file was
  // checked first.
  EXPECT_EQ(run.err, "tarvik: cannot read the settings file SECRET.CFG: Permission denied\n");
}

// A named pipe is no settings file: refused at once, not waited on.
TEST(ConfigOption, NamedPipeIsRefused) {
  e2e::Scratch scratch("");
  // Mode 0600 lets the owner read the pipe, so the refusal must come from the file's type. Nothing
  // here opens the other end, and a plain blocking open for reading would wait for a writer
  // forever.
  ASSERT_EQ(mkfifo((scratch.path() / "PIPE.CFG").c_str(), 0600), 0);
  e2e::PlainRun run = e2e::RunPlain(Tarvik(), {"--batch", "--config=PIPE.CFG"}, scratch.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tarvik: cannot read the settings file PIPE.CFG: not a regular file\n");
}

}  // namespace
