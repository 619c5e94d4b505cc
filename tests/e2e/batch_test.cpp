// The batch run end to end on the demo CD, with no terminal: what it prints
// on each stream, its exit status, and the files it writes, which are the
// files the screen run writes for the same settings.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/plain_run.h"
#include "tests/e2e/scratch.h"
#include "tests/e2e/vterm_session.h"
#include "tests/robustness/output_checks.h"
#include "tests/support/archive_maker.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using tarvik::testing::CrLf;

// Every file under BBS (the control file and the output listings), by path;
// the dot files that keep the demo's empty folders in git left out.
std::map<std::string, std::string> BbsFiles(const e2e::Scratch& scratch) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path() / "BBS")) {
    if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
    const std::string relative = fs::relative(entry.path(), scratch.path()).string();
    files[relative] = scratch.Read(relative);
  }
  return files;
}

e2e::PlainRun Batch(const e2e::Scratch& scratch, std::vector<std::string> args = {}) {
  args.insert(args.begin(), "--batch");
  return e2e::RunPlain((scratch.path() / "tarvik").string(), args, scratch.path().string());
}

// The demo's settings, accepted on the form as they stand, one CD-ROM.
void RunOnScreen(const e2e::Scratch& scratch) {
  e2e::VtermSession s;
  std::string error;
  ASSERT_TRUE(s.Start(scratch.Options(), error)) << error;
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  s.SendKeys(e2e::kF10);
  ASSERT_TRUE(s.WaitForText("wish to process another", 8000)) << s.ScreenText();
  s.SendKeys("n");
  e2e::ExpectNormalExit(s);
}

// The batch run's first line: the settings file it read, as DOS and the
// host name it.
std::string SettingsRead(const e2e::Scratch& scratch, const std::string& dos = "C:\\TARVIK.CFG",
                         const std::string& host = "TARVIK.CFG") {
  return "settings: " + dos + " (" + (scratch.path() / host).string() + ")\n";
}

constexpr const char* kDemoProgress =
    "D:\\\n"
    "Found FILES.BBS.  \n"
    "Transferring FILES.BBS to C:\\BBS\\FILES\\FILES100.BBS now.\n"
    "\n"
    "D:\\GAMES\n"
    "Found FILES.BBS.  \n"
    "Transferring FILES.BBS to C:\\BBS\\FILES\\FILES101.BBS now.\n"
    "\n"
    "D:\\GAMES\\ARCADE\n"
    "Found FILES.BBS.  \n"
    "Transferring FILES.BBS to C:\\BBS\\FILES\\FILES102.BBS now.\n"
    "\n"
    "D:\\PICTURES\n"
    "\n"
    "D:\\UTILS\n"
    "Found FILES.BBS.  \n"
    "Transferring FILES.BBS to C:\\BBS\\FILES\\FILES103.BBS now.\n"
    "\n"
    " 4 File(s) Found\n"
    "next area: 104\n";

TEST(BatchRun, WritesWhatTheScreenRunWritesAndPrintsTheScanLines) {
  e2e::Scratch screen("demo");
  RunOnScreen(screen);
  e2e::Scratch batch("demo");
  e2e::PlainRun run = Batch(batch);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, SettingsRead(batch) + kDemoProgress);
  EXPECT_EQ(run.err, "");
  const auto written = BbsFiles(batch);
  EXPECT_EQ(written, BbsFiles(screen));
  EXPECT_EQ(written.count("BBS/FILEAREA.CTL"), 1u);
  EXPECT_EQ(written.count("BBS/FILES/FILES103.BBS"), 1u);
}

// Started with standard output closed (a script's >&-), the run writes the
// same files, and none of its lines into them: a file opened then must not
// take the number of standard output. Enough folders that the progress
// lines fill the output buffer during the scan.
TEST(BatchRun, ClosedStandardOutputLeavesTheFilesAlone) {
  auto many_folders = [](const e2e::Scratch& scratch) {
    for (int i = 0; i < 150; ++i) scratch.Write("CD/MANY/F" + std::to_string(i) + "/FILES.BBS", "");
  };
  e2e::Scratch expected("demo");
  many_folders(expected);
  ASSERT_EQ(Batch(expected).status, 0);
  e2e::Scratch scratch("demo");
  many_folders(scratch);
  e2e::PlainRun run = e2e::RunPlain((scratch.path() / "tarvik").string(), {"--batch"},
                                    scratch.path().string(), true);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(BbsFiles(scratch), BbsFiles(expected));
}

// Two CD-ROMs by two runs: the second starts at the number the first printed
// and adds to the first one's control file.
TEST(BatchRun, ASecondRunGoesOnWithTheNextAreaNumber) {
  e2e::Scratch scratch("demo");
  ASSERT_EQ(Batch(scratch).status, 0);
  scratch.Write("SECOND.CFG", scratch.Read("TARVIK.CFG") + "STARTAREA=104\r\n");
  e2e::PlainRun run = Batch(scratch, {"--config", "SECOND.CFG", "--append"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("FILES107.BBS now."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("next area: 108\n"), std::string::npos) << run.out;
  const std::string ctl = scratch.Read("BBS/FILEAREA.CTL");
  EXPECT_NE(ctl.find("FileArea 100\r\n"), std::string::npos);
  EXPECT_NE(ctl.find("FileArea 107\r\n"), std::string::npos);
}

TEST(BatchRun, FailedSettingsAreOneLineEachOnStderrAndMakeNoArea) {
  e2e::Scratch scratch("demo");
  scratch.AddSettings("TYPE=\r\nSTARTAREA=0\r\nLEFTMARGIN=99\r\n");
  e2e::PlainRun run = Batch(scratch);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, SettingsRead(scratch));
  EXPECT_EQ(run.err,
            "Please enter the TYPE of Filearea for this CD-ROM. Please edit the \"TYPE\" field on "
            "the Edit Screen.\n"
            "STARTING FILE AREA NUMBER must be greater than 0 Please edit \"STARTING Area "
            "Number\" on Edit Screen.\n"
            "The Left Margin setting has to be greater than 0 and less than 55. Please re-check "
            "the LEFT MARGIN value.\n");
  // No listing, and no control file: the one its test made was given
  // nothing and is taken away again.
  EXPECT_TRUE(BbsFiles(scratch).empty());
}

// What Maximus would misread is told on standard error, as the screen run's
// box tells it, and the scan goes on: every area is made.
TEST(BatchRun, MaximusWarningsGoToStderrAndTheScanGoesOn) {
  e2e::Scratch scratch("demo");
  scratch.AddSettings("TYPE=CD-ROM\r\nACCESS=NORMAL/1Z\r\n");
  e2e::PlainRun run = Batch(scratch);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "Maximus will not read these settings as meant:\n"
            "TYPE: Maximus knows no type CD-ROM; It gives the area no flags at all (CD is "
            "Slow, Staged and NoNew).\n"
            "ACCESS: Z is no key (keys are 1-8 and A-X); Maximus does not read the keys as "
            "meant.\n");
  EXPECT_NE(run.out.find("next area: 104"), std::string::npos) << run.out;
  EXPECT_NE(scratch.Read("BBS/FILEAREA.CTL").find("FileArea 103\r\n"), std::string::npos);
}

// Two folders of listings as CDs carry them: one a DIR of the folder, one
// with a title, a rule, prose and a file that is not there. Every entry
// Maximus reads names a file; what names none is text; each area tells what
// a caller would miss.
TEST(BatchRun, ListingsInDirFormAndWithHeadingsAreWrittenAsMaximusReadsThem) {
  e2e::Scratch scratch("demo");
  scratch.Write("CD/DIRDISK/FILES.BBS",
                CrLf({" Volume in drive A is PCSIG112", " Directory of A:\\", "",
                      ".            <DIR>      4-06-86  12:33p",
                      "..           <DIR>      4-06-86  12:33p",
                      "ANIMAL   BAS     12345   4-06-86  12:33p",
                      "VIDEO    EXE      4567   4-06-86  12:33p",
                      "COPYRIGH T         210   4-06-86  12:33p",
                      "README             99   4-06-86  12:33p",
                      "GAMES        <DIR>      4-06-86  12:33p",
                      "        4 File(s)     12345 bytes free"}));
  for (const char* name : {"ANIMAL.BAS", "VIDEO.EXE", "COPYRIGH.T", "README", "GAMES/PLAY.BAT"}) {
    scratch.Write(std::string("CD/DIRDISK/") + name, "x");
  }
  scratch.Write("CD/PCSIG/FILES.BBS",
                CrLf({"THE IBM PC SOFTWARE LIBRARY", "DISK NO 112  GAMES", std::string(50, '*'), "",
                      "PACMAN.ZIP    123456  01-02-95  The maze game with ghosts",
                      std::string(32, ' ') + "| and dots",
                      "TETRIS   ZIP   4567  11-30-94  Falling blocks",
                      "CHESS.ZIP       880  03-04-95  Chess",
                      "This disk holds games for the whole family; register",
                      "with the authors to get the full versions."}));
  for (const char* name : {"PACMAN.ZIP", "TETRIS.ZIP", "ORDER.TXT", "GO.BAT"}) {
    scratch.Write(std::string("CD/PCSIG/") + name, "x");
  }
  e2e::PlainRun run = Batch(scratch);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string bar = std::string(31, ' ') + "| ";
  // The size and date columns (14 to 31) go; DIR's time lies past them.
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES101.BBS"),
            CrLf({"ANIMAL.BAS     12:33p", "VIDEO.EXE      12:33p", "COPYRIGH.T     12:33p",
                  "README         12:33p", bar + "4 File(s)     12345 bytes free"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES104.BBS"),
            CrLf({" THE IBM PC SOFTWARE LIBRARY", " DISK NO 112  GAMES", " " + std::string(50, '*'),
                  bar, "PACMAN.ZIP     The maze game with ghosts", bar + "and dots",
                  "TETRIS.ZIP     Falling blocks", " CHESS.ZIP      Chess",
                  " This disk holds games for the whole family; register",
                  " with the authors to get the full versions."}));
  // Said below the area's lines, and once more on standard error.
  const std::string no_file = "Area 104: 6 lines of FILES.BBS name no file; written as text";
  const std::string unnamed = "Area 104: 2 files named by no entry: GO.BAT, ORDER.TXT";
  EXPECT_NE(run.out.find("Transferring FILES.BBS to C:\\BBS\\FILES\\FILES104.BBS now.\n" +
                         no_file + "\n" + unnamed + "\n\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err,
            "Maximus will not read these areas as meant:\n" + no_file + "\n" + unnamed + "\n");
}

// --add-files on the demo CD with a ZIP file of its own FILE_ID.DIZ that
// no listing names: it follows the listing of its folder, the pictures
// folder, which has no listing, becomes an area of its files, and both are
// told on standard output and on standard error.
TEST(BatchRun, AddFilesListsTheFilesNoListingNamesAndTheFoldersWithoutListing) {
  e2e::Scratch scratch("demo");
  ASSERT_TRUE(tarvik::testing::WriteArchive(
      (scratch.path() / "CD/UTILS/SHOW.ZIP").string(), "zip",
      {{"SHOW.EXE", "MZ"}, {"FILE_ID.DIZ", "SHOW 1.0 - shows pictures\r\n  GIF and PCX\r\n"}}));
  scratch.Write("CD/UTILS/BROKEN.ZIP", std::string("PK\x03\x04", 4) + std::string(30, '\0'));
  e2e::PlainRun run = Batch(scratch, {"--add-files"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string bar = std::string(31, ' ') + "| ";
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES103.BBS"), CrLf({"HARBOUR.GIF", "SUNSET.GIF"}));
  EXPECT_EQ(
      scratch.Read("BBS/FILES/FILES104.BBS"),
      CrLf({"PKZ204G.EXE    PKZIP 2.04g, the archiver every BBS needs",
            "LIST90.ZIP     Vernon Buerg's file viewer for text and binary files", "BROKEN.ZIP",
            "SHOW.ZIP       SHOW 1.0 - shows pictures", bar + "  GIF and PCX"}));
  const std::string pictures = "Area 103: 2 files added, 0 described from their archives";
  const std::string utils = "Area 104: 2 files added, 1 described from its archive";
  const std::string broken = "Area 104: 1 archive not read: 1 damaged";
  EXPECT_NE(run.out.find("D:\\PICTURES\n"
                         "Listing the folder's files in C:\\BBS\\FILES\\FILES103.BBS now.\n" +
                         pictures + "\n\n"
                         "D:\\UTILS\n"
                         "Found FILES.BBS.  \n"
                         "Transferring FILES.BBS to C:\\BBS\\FILES\\FILES104.BBS now.\n" +
                         utils + "\n" + broken + "\n\n 4 File(s) Found\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n 4 File(s) Found\nnext area: 105\n"), std::string::npos) << run.out;
  EXPECT_NE(scratch.Read("BBS/FILEAREA.CTL").find("FileArea 103\r\n    Type            CD\r\n"
                                                  "    ACS             NORMAL\r\n"
                                                  "    Desc            D:\\PICTURES\r\n"),
            std::string::npos);
  EXPECT_EQ(run.err, "Files added, and what Maximus will not read as meant:\n" + pictures + "\n" +
                         utils + "\n" + broken + "\n");
}

// A CD of folders of files and no listing at all, as the demo CD without
// its listings: with --add-files every folder that has files is an area.
TEST(BatchRun, AddFilesMakesAreasOfACdWithoutListings) {
  e2e::Scratch scratch("demo");
  for (const char* listing : {"CD/FILES.BBS", "CD/GAMES/FILES.BBS", "CD/GAMES/ARCADE/FILES.BBS",
                              "CD/UTILS/FILES.BBS"}) {
    fs::remove(scratch.path() / listing);
  }
  e2e::PlainRun run = Batch(scratch, {"--add-files"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES100.BBS"), CrLf({"CATALOG.TXT", "README.TXT"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES101.BBS"),
            CrLf({"CHESS.ZIP", "PACMAN.ZIP", "TETRIS.ZIP"}));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES104.BBS"), CrLf({"LIST90.ZIP", "PKZ204G.EXE"}));
  EXPECT_NE(run.out.find(" 0 File(s) Found\nnext area: 105\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("No listing"), std::string::npos) << run.err;
}

// An existing control file: refused without an option before anything is
// written, kept and added to with --append, started anew with --overwrite,
// and kept whole by --overwrite when a setting fails.
TEST(BatchRun, ExistingControlFileNeedsAppendOrOverwrite) {
  const std::string old_block = "FileArea 1\r\n    Type            OLD\r\nEnd FileArea\r\n\r\n";
  e2e::Scratch fresh("demo");
  ASSERT_EQ(Batch(fresh).status, 0);
  const std::string new_blocks = fresh.Read("BBS/FILEAREA.CTL");

  e2e::Scratch scratch("demo");
  scratch.Write("BBS/FILEAREA.CTL", old_block);
  e2e::PlainRun refused = Batch(scratch);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, SettingsRead(scratch));
  EXPECT_EQ(refused.err, "tarvik: C:\\BBS\\FILEAREA.CTL (" + scratch.path().string() +
                             "/BBS/FILEAREA.CTL) already exists: give --append to add the areas "
                             "to it, or --overwrite to start it anew\n");
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), old_block);
  EXPECT_FALSE(fs::exists(scratch.path() / "BBS/FILES/FILES100.BBS"));

  scratch.AddSettings("STARTAREA=0\r\n");
  EXPECT_EQ(Batch(scratch, {"--overwrite"}).status, 1);
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), old_block);
  // A file that ends in a Ctrl-Z keeps it too: it goes only with a write.
  for (const char* option : {"--overwrite", "--append"}) {
    SCOPED_TRACE(option);
    scratch.Write("BBS/FILEAREA.CTL", old_block + "\x1a");
    EXPECT_EQ(Batch(scratch, {option}).status, 1);
    EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), old_block + "\x1a");
  }
  scratch.Write("BBS/FILEAREA.CTL", old_block);
  scratch.AddSettings("STARTAREA=100\r\n");

  EXPECT_EQ(Batch(scratch, {"--append"}).status, 0);
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), old_block + new_blocks);
  e2e::PlainRun overwritten = Batch(scratch, {"--overwrite"});
  EXPECT_EQ(overwritten.status, 0) << overwritten.err;
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), new_blocks);
}

// A CD-ROM with no listing at all makes no area: said on stderr, status 1,
// and the control file --overwrite would have started anew is left as it
// was, which is said too.
TEST(BatchRun, CdWithoutListingsIsToldAndLeavesTheControlFile) {
  e2e::Scratch scratch("demo");
  fs::remove_all(scratch.path() / "CD");
  scratch.Write("CD/EMPTY/README.TXT", "no listing here");
  const std::string old_ctl = "FileArea 1\r\nEnd FileArea\r\n\r\n";
  scratch.Write("BBS/FILEAREA.CTL", old_ctl);
  e2e::PlainRun run = Batch(scratch, {"--overwrite"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            SettingsRead(scratch) + "D:\\\n\nD:\\EMPTY\n\n 0 File(s) Found\nnext area: 100\n");
  const std::string root = scratch.path().string();
  EXPECT_EQ(run.err, "No listing (FILES.BBS) was found on D:\\ (" + root +
                         "/CD), so no area was made.\n"
                         "C:\\BBS\\FILEAREA.CTL (" +
                         root + "/BBS/FILEAREA.CTL) is left as it was.\n");
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), old_ctl);
}

// A folder too deep to be scanned is named in the progress lines and on
// stderr with its host path; every other area is made, the status is 1.
TEST(BatchRun, FolderTooDeepIsNamedAndTheStatusIsOne) {
  e2e::Scratch scratch("demo");
  scratch.Write("CD/A/B/C/D/E/F/G/H/I/FILES.BBS", "DEEP.ZIP  too deep\r\n");
  e2e::PlainRun run = Batch(scratch);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\nToo many levels: D:\\A\\B\\C\\D\\E\\F\\G\\H\\I is not scanned\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("next area: 104\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "No area was made of D:\\A\\B\\C\\D\\E\\F\\G\\H\\I (" +
                         scratch.path().string() +
                         "/CD/A/B/C/D/E/F/G/H/I): more than 8 levels below the root\n");
  EXPECT_NE(scratch.Read("BBS/FILEAREA.CTL").find("FileArea 103\r\n"), std::string::npos);
}

// Adding to a control file whose numbers the scan would take again is
// refused before anything is written, however the settings file writes the
// key; --start-area next starts above them, a number of one's own is taken
// when it is free.
TEST(BatchRun, CollidingAreaNumbersAreRefusedUnlessStartAreaSaysOtherwise) {
  e2e::Scratch fresh("demo");
  ASSERT_EQ(Batch(fresh).status, 0);
  const std::string areas_100_to_103 = fresh.Read("BBS/FILEAREA.CTL");
  for (const char* key : {"STARTAREA=100\r\n", "  StartArea = 100\r\n"}) {
    SCOPED_TRACE(key);
    e2e::Scratch scratch("demo");
    scratch.AddSettings(key);
    scratch.Write("BBS/FILEAREA.CTL", areas_100_to_103);
    const std::string root = scratch.path().string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--append"}, {"--append", "--start-area", "101"}}) {
      e2e::PlainRun refused = Batch(scratch, args);
      EXPECT_EQ(refused.status, 2);
      EXPECT_EQ(refused.out, SettingsRead(scratch));
      EXPECT_EQ(refused.err, "tarvik: C:\\BBS\\FILEAREA.CTL (" + root +
                                 "/BBS/FILEAREA.CTL) already has areas up to 103: give "
                                 "--start-area next to start this CD at 104\n");
      EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), areas_100_to_103);
      EXPECT_FALSE(fs::exists(scratch.path() / "BBS/FILES/FILES100.BBS"));
    }
    e2e::PlainRun next = Batch(scratch, {"--append", "--start-area=next"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("FILES104.BBS now.\n"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("next area: 108\n"), std::string::npos) << next.out;
    e2e::PlainRun own = Batch(scratch, {"--append", "--start-area", "200"});
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_NE(own.out.find("next area: 204\n"), std::string::npos) << own.out;
  }

  // An output listing that no area of the file accounts for: another
  // control file's, or one whose block was taken out by hand.
  e2e::Scratch scratch("demo");
  const std::string one_area = "FileArea 1\r\nEnd FileArea\r\n\r\n";
  scratch.Write("BBS/FILEAREA.CTL", one_area);
  scratch.Write("BBS/FILES/FILES102.BBS", "another CD\r\n");
  const std::string root = scratch.path().string();
  e2e::PlainRun refused = Batch(scratch, {"--append"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "tarvik: C:\\BBS\\FILES\\FILES102.BBS (" + root +
                "/BBS/FILES/FILES102.BBS) belongs to no area of C:\\BBS\\FILEAREA.CTL (" + root +
                "/BBS/FILEAREA.CTL): give --start-area next to start this CD "
                "at 103\n");
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), one_area);
  e2e::PlainRun next = Batch(scratch, {"--append", "--start-area", "next"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_NE(scratch.Read("BBS/FILEAREA.CTL").find("FileArea 103\r\n"), std::string::npos);
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES102.BBS"), "another CD\r\n");
}

// The manual page's way with many CDs: --overwrite for the first, --append
// for the rest, --start-area next for all; every number is given once.
TEST(BatchRun, StartAreaNextOverThreeCds) {
  e2e::Scratch scratch("demo");
  for (const char* cd : {"CD2", "CD3"}) {
    fs::copy(scratch.path() / "CD", scratch.path() / cd, fs::copy_options::recursive);
  }
  const std::string settings = scratch.Read("TARVIK.CFG");
  int run_number = 0;
  for (const char* cd : {"CD", "CD2", "CD3"}) {
    SCOPED_TRACE(cd);
    scratch.Write("THIS.CFG", settings + "DRIVE D = " + cd + "\r\nSTARTAREA=100\r\n");
    e2e::PlainRun run = Batch(scratch, {"--config", "THIS.CFG", "--start-area", "next",
                                        run_number == 0 ? "--overwrite" : "--append"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("next area: " + std::to_string(104 + 4 * run_number) + "\n"),
              std::string::npos)
        << run.out;
    ++run_number;
  }
  const std::string ctl = scratch.Read("BBS/FILEAREA.CTL");
  for (int area = 100; area < 112; ++area) {
    const std::string head = "FileArea " + std::to_string(area) + "\r\n";
    const size_t at = ctl.find(head);
    EXPECT_NE(at, std::string::npos) << area;
    EXPECT_EQ(ctl.find(head, at + 1), std::string::npos) << area << " twice";
    EXPECT_TRUE(fs::exists(scratch.path() / ("BBS/FILES/FILES" + std::to_string(area) + ".BBS")));
  }
  EXPECT_NE(ctl.find("    Download        D:\\GAMES\r\n"), std::string::npos);
}

// A disk that fills up with a short listing: the area's listing is written
// before its block, so the control file keeps the areas before it whole and
// no block of it; `next area` is the area to make again, and a run from
// there writes what one run on a roomy disk writes.
TEST(BatchRun, FullDiskLeavesNoBlockOverAShortListing) {
  std::string games;
  for (int i = 0; i < 60; ++i) {
    games += "GAME" + std::to_string(i) + ".ZIP" + std::string(i < 10 ? 4 : 3, ' ') +
             "  1234  01-02-95  a game of the short listing\r\n";
  }
  e2e::Scratch roomy("demo");
  roomy.Write("CD/GAMES/FILES.BBS", games);
  ASSERT_EQ(Batch(roomy).status, 0);

  e2e::Scratch scratch("demo");
  scratch.Write("CD/GAMES/FILES.BBS", games);
  e2e::PlainRun full;
  {
    // Room for the first area's listing and block, not for the second's
    // listing of 4 KB, which goes to the disk as one piece.
    tarvik::testing::FileSizeLimit limit(2048);
    full = Batch(scratch);
  }
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_NE(full.err.find("The output listing can not be written:"), std::string::npos)
      << full.err;
  EXPECT_NE(full.err.find("C:\\BBS\\FILES\\FILES101.BBS (" + scratch.path().string() +
                          "/BBS/FILES/FILES101.BBS) (disk full)"),
            std::string::npos)
      << full.err;
  EXPECT_NE(full.out.find("next area: 101\n"), std::string::npos) << full.out;
  const std::string roomy_control = roomy.Read("BBS/FILEAREA.CTL");
  const std::string first_block = roomy_control.substr(0, roomy_control.find("FileArea 101"));
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), first_block);
  EXPECT_FALSE(fs::exists(scratch.path() / "BBS/FILES/FILES101.BBS"));

  // The CD again from `next area` on: each number has one block.
  scratch.AddSettings("STARTAREA=101\r\n");
  e2e::PlainRun resumed = Batch(scratch, {"--append"});
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  const std::string control = scratch.Read("BBS/FILEAREA.CTL");
  for (int area = 100; area <= 105; ++area) {
    const std::string head = "FileArea " + std::to_string(area) + "\r\n";
    const size_t at = control.find(head);
    EXPECT_EQ(at != std::string::npos, area < 105) << area;
    EXPECT_TRUE(at == std::string::npos || control.find(head, at + 1) == std::string::npos)
        << area;
  }
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES102.BBS"), roomy.Read("BBS/FILES/FILES101.BBS"));
}

// For Maximus for UNIX, a CD folder whose host name would write statements
// into the block gets no area; the run says so on standard error, makes the
// other areas and ends with status 1, for not every area was made.
TEST(BatchRun, UnixNameThatWouldWriteIntoTheBlockIsSkipped) {
  e2e::Scratch scratch("demo");
  scratch.AddSettings("MAXIMUS=UNIX\r\n");
  scratch.Write("CD/GAMES\nACS Transient\nType Free/FILES.BBS", "OPEN.ZIP     to all\r\n");
  e2e::PlainRun run = Batch(scratch);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("Area skipped: D:\\GAMES_~1 has a name Maximus for UNIX cannot read\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("Area skipped: D:\\GAMES_~1 has a name Maximus for UNIX cannot read"),
            std::string::npos)
      << run.err;
  const std::string control = scratch.Read("BBS/FILEAREA.CTL");
  EXPECT_EQ(control.find("Transient"), std::string::npos) << control;
  EXPECT_EQ(control.find("Free"), std::string::npos) << control;
  // The demo's four areas; the skipped folder's number (after D:\GAMES
  // and D:\GAMES\ARCADE) is used up.
  EXPECT_NE(control.find("FileArea 104\n"), std::string::npos) << control;
  EXPECT_EQ(control.find("FileArea 103\n"), std::string::npos) << control;
  EXPECT_FALSE(fs::exists(scratch.path() / "BBS/FILES/FILES103.BBS"));
  EXPECT_NE(run.out.find("next area: 105\n"), std::string::npos) << run.out;
}

TEST(BatchRun, DescriptionPromptNeedsNoPrompt) {
  e2e::Scratch scratch("demo");
  scratch.AddSettings("GETDESCRIPTION=TRUE\r\n");
  e2e::PlainRun refused = Batch(scratch);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "tarvik: GETDESCRIPTION is on, and a batch run cannot ask for descriptions: give "
            "--no-prompt to take the folder paths\n");
  EXPECT_TRUE(BbsFiles(scratch).empty());

  e2e::PlainRun run = Batch(scratch, {"--no-prompt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, SettingsRead(scratch) + kDemoProgress);
  EXPECT_NE(scratch.Read("BBS/FILEAREA.CTL").find("    Desc            D:\\GAMES\\ARCADE\r\n"),
            std::string::npos);
}

// --config names a settings file in another folder: its DRIVE lines are
// taken from that folder, whatever folder the run starts in.
TEST(BatchRun, ConfigFileElsewhereTakesItsDrivesFromItsFolder) {
  e2e::Scratch scratch("demo");
  const fs::path elsewhere = scratch.path() / "SOMEWHERE" / "ELSE";
  fs::create_directories(elsewhere);
  fs::rename(scratch.path() / "TARVIK.CFG", scratch.path() / "simtel-96.cfg");
  e2e::PlainRun run = e2e::RunPlain((scratch.path() / "tarvik").string(),
                                    {"--batch", "--config", "../../simtel-96.cfg"},
                                    elsewhere.string());
  EXPECT_EQ(run.status, 0) << run.err;
  // A name that is no DOS name is shown by its alias.
  EXPECT_EQ(run.out, SettingsRead(scratch, "C:\\SIMTEL~1.CFG", "simtel-96.cfg") + kDemoProgress);
  EXPECT_EQ(BbsFiles(scratch).size(), 5u);
}

// An installed tarvik (no TARVIK.CFG beside it) started in the folder of a
// TARVIK.CFG: the settings come from the file the drives come from.
TEST(BatchRun, InstalledProgramTakesTheSettingsOfTheStartFolder) {
  e2e::Scratch scratch("demo");
  fs::create_directories(scratch.path() / "usr/bin");
  fs::rename(scratch.path() / "tarvik", scratch.path() / "usr/bin/tarvik");
  e2e::PlainRun run = e2e::RunPlain((scratch.path() / "usr/bin/tarvik").string(), {"--batch"},
                                    scratch.path().string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, SettingsRead(scratch) + kDemoProgress);
}

// With no TARVIK.CFG beside the program nor in the start folder, the run
// says where it looked; the empty settings then fail.
TEST(BatchRun, NoSettingsFileIsToldWithWhereItWasLookedFor) {
  e2e::Scratch scratch("demo");
  fs::create_directories(scratch.path() / "usr/bin");
  fs::create_directories(scratch.path() / "EMPTY");
  fs::rename(scratch.path() / "tarvik", scratch.path() / "usr/bin/tarvik");
  e2e::PlainRun run = e2e::RunPlain((scratch.path() / "usr/bin/tarvik").string(), {"--batch"},
                                    (scratch.path() / "EMPTY").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "settings: none; no TARVIK.CFG beside the program (" +
                         scratch.path().string() + "/usr/bin) or in the current folder (" +
                         scratch.path().string() + "/EMPTY)\n");
}

// A host path for STORAGE, UPLOAD or CTLFILE is taken as the DOS path of
// the drive whose folder holds it, as the host spells it; one under no
// drive is refused with the DRIVE line that would serve it.
TEST(BatchRun, HostPathsInTheSettingsAreTakenThroughTheDrives) {
  e2e::Scratch scratch("demo");
  const std::string root = scratch.path().string();
  fs::rename(scratch.path() / "BBS/FILES", scratch.path() / "BBS/Files");
  scratch.AddSettings("STORAGE=" + root + "/BBS/Files/\r\nCTLFILE = " + root +
                      "/BBS/areas.ctl\r\n");
  e2e::PlainRun run = Batch(scratch);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Transferring FILES.BBS to C:\\BBS\\FILES\\FILES100.BBS now.\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(fs::exists(scratch.path() / "BBS/Files/FILES100.BBS"));
  EXPECT_NE(scratch.Read("BBS/AREAS.CTL").find("FileArea 103\r\n"), std::string::npos);

  e2e::Scratch elsewhere("");
  scratch.AddSettings("UPLOAD=" + elsewhere.path().string() + "/Upload/\r\n");
  e2e::PlainRun refused = Batch(scratch, {"--append"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, elsewhere.path().string() + "/Upload/ is on no drive. A line DRIVE E = " +
                             elsewhere.path().string() +
                             "/Upload in the settings file would serve it. Please edit \"Default "
                             "UPLOAD Subdirectory\" on Edit Screen.\n");
}

// The storage folder on a small tmpfs: the second output listing finds the
// disk full. The scan says so on stderr, the status is 1, and the control
// file keeps every whole block.
TEST(BatchRun, FullDiskMidScanIsToldAndKeepsWholeBlocks) {
  e2e::Scratch scratch("demo");
  const fs::path storage = scratch.path() / "BBS" / "FILES";
  if (mount("tarvik-full", storage.c_str(), "tmpfs", 0, "size=4k,mode=0755") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
  }
  // One 4 KB page: the first output listing takes it.
  std::string listing;
  for (int i = 0; listing.size() < 3000; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    listing += name + "      1000  01-01-96  a file on the CD\r\n";
    scratch.Write("CD/" + name, "");
    scratch.Write("CD/GAMES/" + name, "");
  }
  scratch.Write("CD/FILES.BBS", listing);
  scratch.Write("CD/GAMES/FILES.BBS", listing);
  e2e::PlainRun run = Batch(scratch);
  const std::string ctl = scratch.Read("BBS/FILEAREA.CTL");
  umount2(storage.c_str(), MNT_DETACH);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "The output listing can not be written: C:\\BBS\\FILES\\FILES101.BBS (" +
                         storage.string() + "/FILES101.BBS) (disk full)\n"
                         "The scan of this CD-ROM ends here.\n"
                         // The demo's own files of the root, which this listing does
                         // not name.
                         "Maximus will not read these areas as meant:\n"
                         "Area 100: 2 files named by no entry: CATALOG.TXT, README.TXT\n");
  EXPECT_EQ(run.out.find(" File(s) Found"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("next area: 101\n"), std::string::npos) << run.out;
  EXPECT_EQ(ctl.rfind("End FileArea\r\n\r\n"), ctl.size() - 16) << ctl;
  EXPECT_NE(ctl.find("FileArea 100\r\n"), std::string::npos);
  // No block over the listing that did not fit.
  EXPECT_EQ(ctl.find("FileArea 101\r\n"), std::string::npos) << ctl;
}


// The batch run under a shell, as a script would run it: status is the
// run's own, whatever the command after a pipe does.
e2e::PlainRun BatchInShell(const e2e::Scratch& scratch, const std::string& command) {
  return e2e::RunPlain("/bin/bash", {"-c", command + "; exit ${PIPESTATUS[0]}"},
                       scratch.path().string());
}

// The number a failed run gives on standard error to go on with, or -1.
int NextAreaTold(const std::string& err) {
  const size_t at = err.rfind("; next area: ");
  return at == std::string::npos ? -1 : std::atoi(err.c_str() + at + 13);
}

// The highest area number of the control file's blocks, or 0.
int LastArea(const std::string& ctl) {
  const size_t at = ctl.rfind("FileArea ");
  return at == std::string::npos ? 0 : std::atoi(ctl.c_str() + at + 9);
}

// The reader of standard output goes away (`| head -1`): the run is not
// killed by SIGPIPE without a word, but ends as on a file error before the
// next folder: status 1, the reason and the next area number on standard
// error, whole blocks only in the control file, the next area one past its
// last block. Enough folders that the lines outgrow what the pipe holds.
TEST(BatchRun, ReaderOfStandardOutputGoneEndsTheRunAsAFileError) {
  e2e::Scratch scratch("demo");
  for (int i = 0; i < 1500; ++i) scratch.Write("CD/MANY/F" + std::to_string(i) + "/FILES.BBS", "");
  e2e::PlainRun run = BatchInShell(scratch, "./tarvik --batch | head -1");
  EXPECT_EQ(run.status, 1) << run.err;
  // The first line: the settings file read.
  EXPECT_EQ(run.out, SettingsRead(scratch));
  EXPECT_EQ(run.err.rfind("tarvik: cannot write to standard output: Broken pipe; next area: ", 0),
            0u)
      << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  const std::string ctl = scratch.Read("BBS/FILEAREA.CTL");
  EXPECT_TRUE(robustness::WholeBlocks(ctl));
  EXPECT_EQ(NextAreaTold(run.err), LastArea(ctl) + 1) << run.err;
  // The whole CD would end at area 1603 (1504 listings from area 100).
  EXPECT_LT(LastArea(ctl), 1603) << "the scan went on to its end";
}

// Standard output on a full device: the lines are lost, and so would be the
// next area number; the run says so and fails, its areas all made.
TEST(BatchRun, StandardOutputOnAFullDeviceFailsTheRunAndTellsTheNextArea) {
  e2e::Scratch expected("demo");
  ASSERT_EQ(Batch(expected).status, 0);
  e2e::Scratch scratch("demo");
  e2e::PlainRun run = BatchInShell(scratch, "./tarvik --batch >/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tarvik: cannot write to standard output: No space left on device; next area: 104\n");
  EXPECT_EQ(BbsFiles(scratch), BbsFiles(expected));
}

// A settings file larger than 1 MiB is refused whole before anything is
// written, its DRIVE lines with its settings, named by --config or found
// beside the program: status 2 and one line on standard error.
TEST(BatchRun, SettingsFileLargerThanAMegabyteIsRefused) {
  e2e::Scratch scratch("demo");
  const std::string padding = "% " + std::string(1024 * 1024, 'x') + "\r\n";
  scratch.Write("BIG.CFG", scratch.Read("TARVIK.CFG") + padding);
  e2e::PlainRun named = Batch(scratch, {"--config", "BIG.CFG"});
  EXPECT_EQ(named.status, 2);
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(named.err, "tarvik: cannot read the settings file BIG.CFG: larger than 1 MiB\n");

  // Beside the program, its DRIVE lines past the first MiB: the drives are
  // not taken from the first MiB alone, nor the settings.
  scratch.Write("TARVIK.CFG", padding + scratch.Read("TARVIK.CFG"));
  e2e::PlainRun beside = Batch(scratch);
  EXPECT_EQ(beside.status, 2);
  EXPECT_EQ(beside.out, "");
  EXPECT_EQ(beside.err.rfind("tarvik: cannot read the settings file C:\\", 0), 0u) << beside.err;
  const std::string end = "\\TARVIK.CFG: larger than 1 MiB\n";
  ASSERT_GE(beside.err.size(), end.size());
  EXPECT_EQ(beside.err.substr(beside.err.size() - end.size()), end) << beside.err;
  EXPECT_TRUE(BbsFiles(scratch).empty());
}

// The demo CD with links of the kind a stranger's CD may hold: a listing
// that leads to a file outside the CD, a folder that leads to another tree,
// a loop back to the root, a second way into a folder, and thirty links to
// one folder. Nothing outside is read, every folder is walked once, and the
// run is over at once.
TEST(BatchRun, LinksOutOfTheCdAreNotReadAndEachFolderIsWalkedOnce) {
  e2e::Scratch scratch("demo");
  scratch.Write("SECRET.TXT", "root:x:0:0 secret\r\n");
  scratch.Write("OTHER/FILES.BBS", "OTHER.ZIP  another tree's secret\r\n");
  const fs::path cd = scratch.path() / "CD";
  fs::create_directories(cd / "AAA");
  fs::create_symlink("../../SECRET.TXT", cd / "AAA/FILES.BBS");
  fs::create_directory_symlink("../OTHER", cd / "ETC");
  fs::create_directory_symlink("../..", cd / "GAMES/ARCADE/UP");
  fs::create_directory_symlink("ARCADE", cd / "GAMES/ZZZ");
  std::string fan;
  for (int i = 10; i < 40; ++i) {
    fs::create_directory_symlink(".", cd / ("UTILS/L" + std::to_string(i)));
    fan += "D:\\UTILS\\L" + std::to_string(i) + ": walked already as D:\\UTILS\n";
  }
  e2e::PlainRun run = Batch(scratch);
  // Not every area was made: a script is told so.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out,
            SettingsRead(scratch) +
            "D:\\\n"
            "Found FILES.BBS.  \n"
            "Transferring FILES.BBS to C:\\BBS\\FILES\\FILES100.BBS now.\n"
            "\n"
            "D:\\AAA\n"
            "Found FILES.BBS.  \n"
            "Area skipped: D:\\AAA\\FILES.BBS is a link out of drive D:\n"
            "\n"
            "D:\\ETC: a link out of drive D:, not walked\n"
            "D:\\GAMES\n"
            "Found FILES.BBS.  \n"
            "Transferring FILES.BBS to C:\\BBS\\FILES\\FILES102.BBS now.\n"
            "\n"
            "D:\\GAMES\\ARCADE\n"
            "Found FILES.BBS.  \n"
            "Transferring FILES.BBS to C:\\BBS\\FILES\\FILES103.BBS now.\n"
            "\n"
            "D:\\GAMES\\ARCADE\\UP: walked already as D:\\\n"
            "D:\\GAMES\\ZZZ: walked already as D:\\GAMES\\ARCADE\n"
            "D:\\PICTURES\n"
            "\n"
            "D:\\UTILS\n"
            "Found FILES.BBS.  \n"
            "Transferring FILES.BBS to C:\\BBS\\FILES\\FILES104.BBS now.\n"
            "\n" +
                fan +
                " 5 File(s) Found\n"
                "next area: 105\n");
  EXPECT_EQ(run.err,
            "Maximus will not read these areas as meant:\n"
            "Area skipped: D:\\AAA\\FILES.BBS is a link out of drive D:\n");
  const auto written = BbsFiles(scratch);
  EXPECT_EQ(written.count("BBS/FILES/FILES101.BBS"), 0u);
  for (const auto& [name, bytes] : written) {
    EXPECT_EQ(bytes.find("secret"), std::string::npos) << name;
    EXPECT_EQ(bytes.find("OTHER"), std::string::npos) << name;
  }
}

}  // namespace
