// The batch run's --update and --dry-run end to end on the demo CD: the
// control file updated in place byte for byte, and a dry run that leaves
// every file of the tree as it was and ends as the real run would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/plain_run.h"
#include "tests/e2e/scratch.h"
#include "tests/e2e/vterm_session.h"

namespace {

namespace fs = std::filesystem;

e2e::PlainRun Batch(const e2e::Scratch& scratch, std::vector<std::string> args = {}) {
  args.insert(args.begin(), "--batch");
  return e2e::RunPlain((scratch.path() / "tarvik").string(), args, scratch.path().string());
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string DemoBlock(int area, const std::string& type, const std::string& folder) {
  const std::string n = std::to_string(area);
  return "FileArea " + n + "\r\n    Type            " + type +
         "\r\n    ACS             NORMAL\r\n    Desc            " + folder +
         "\r\n    Download        " + folder +
         "\r\n    Upload          C:\\BBS\\UPLOAD\\\r\n    FileList        C:\\BBS\\FILES\\FILES" +
         n + ".BBS\r\nEnd FileArea\r\n\r\n";
}

// A control file as a sysop keeps it: a heading, the demo CD's four areas
// (one without the empty line after it, in lower case), another CD's area
// between them, and a last comment line with no line end.
const std::string kHeading = "% Areas of the BBS, kept by hand\r\n\r\n";
const std::string kOtherCd =
    "FileArea 150\r\n    Type            Slow\r\n    Download        E:\\OTHER\r\nEnd "
    "FileArea\r\n\r\n";
const std::string kTail = "% end of the areas";

std::string KeptFile(const std::string& type) {
  std::string root = DemoBlock(100, type, "D:\\");
  root = Replaced(Replaced(root, "End FileArea\r\n\r\n", "end filearea\r\n"), "FileArea 100",
                  "fileArea 100");
  return kHeading + root + DemoBlock(101, type, "D:\\GAMES") + kOtherCd +
         DemoBlock(102, type, "D:\\GAMES\\ARCADE") + "% the utilities\r\n" +
         DemoBlock(103, type, "D:\\UTILS") + kTail;
}

// A changed setting (the Type, and the listings' left margin) and a new
// folder on the CD: each of the CD's blocks is replaced where it stands and
// its listing written again, the new folder gets the number after the
// highest of the file (the other CD's 150), and every other byte is as it
// was. The file is a new one, renamed over the old.
TEST(UpdateRun, ChangedSettingReplacesTheBlocksWhereTheyStand) {
  e2e::Scratch scratch("demo");
  ASSERT_EQ(Batch(scratch).status, 0);
  const std::string old_listing = scratch.Read("BBS/FILES/FILES101.BBS");
  scratch.Write("BBS/FILEAREA.CTL", KeptFile("CD"));
  scratch.Write("CD/NEWDIR/FILES.BBS", "");
  scratch.AddSettings("TYPE=CD FREE\r\nLEFTMARGIN=20\r\n");
  struct stat before {};
  ASSERT_EQ(stat((scratch.path() / "BBS/FILEAREA.CTL").c_str(), &before), 0);

  e2e::PlainRun run = Batch(scratch, {"--update"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("D:\\GAMES\nFound FILES.BBS.  \nTransferring FILES.BBS to "
                         "C:\\BBS\\FILES\\FILES101.BBS now.\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("D:\\NEWDIR\nFound FILES.BBS.  \nTransferring FILES.BBS to "
                         "C:\\BBS\\FILES\\FILES151.BBS now.\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("D:\\UTILS\nFound FILES.BBS.  \nTransferring FILES.BBS to "
                         "C:\\BBS\\FILES\\FILES103.BBS now.\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("next area: 152\n"), std::string::npos) << run.out;

  std::string expected = KeptFile("CD FREE");
  // The blocks are written as this program writes them: the one in lower
  // case is replaced by its own, keeping the absence of its empty line.
  expected = Replaced(expected, "fileArea 100", "FileArea 100");
  expected = Replaced(expected, "end filearea\r\n", "End FileArea\r\n");
  expected += "\r\n" + DemoBlock(151, "CD FREE", "D:\\NEWDIR");
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), expected);
  struct stat after {};
  ASSERT_EQ(stat((scratch.path() / "BBS/FILEAREA.CTL").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_FALSE(fs::exists(scratch.path() / "BBS/.FILEAREA.CTL.tarvik-new"));

  // The listings were written again with the new margin.
  EXPECT_NE(scratch.Read("BBS/FILES/FILES101.BBS"), old_listing);
  e2e::Scratch fresh("demo");
  fresh.AddSettings("TYPE=CD FREE\r\nLEFTMARGIN=20\r\n");
  ASSERT_EQ(Batch(fresh).status, 0);
  for (const char* listing : {"FILES100.BBS", "FILES101.BBS", "FILES102.BBS", "FILES103.BBS"}) {
    EXPECT_EQ(scratch.Read(std::string("BBS/FILES/") + listing),
              fresh.Read(std::string("BBS/FILES/") + listing))
        << listing;
  }

  // Run again with nothing changed: the same bytes.
  const std::string updated = scratch.Read("BBS/FILEAREA.CTL");
  e2e::PlainRun again = Batch(scratch, {"--update"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("FILES151.BBS now."), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("next area: 152\n"), std::string::npos) << again.out;
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), updated);
}

// With no control file, or one that has no area of this CD, --update is an
// ordinary run: the areas from STARTAREA on (or after the highest number in
// use), added after the file's last line.
TEST(UpdateRun, FileWithoutAreasOfThisCdGetsItsAreasAdded) {
  e2e::Scratch fresh("demo");
  ASSERT_EQ(Batch(fresh).status, 0);
  e2e::Scratch scratch("demo");
  e2e::PlainRun made = Batch(scratch, {"--update"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), fresh.Read("BBS/FILEAREA.CTL"));

  // A listing no block accounts for (FILES151.BBS) is passed over too.
  scratch.Write("BBS/FILEAREA.CTL", kOtherCd + "\x1a");
  scratch.Write("BBS/FILES/FILES151.BBS", "an orphan\r\n");
  e2e::PlainRun added = Batch(scratch, {"--update"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.out.find("FILES152.BBS now."), std::string::npos) << added.out;
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"),
            kOtherCd + DemoBlock(152, "CD", "D:\\") + DemoBlock(153, "CD", "D:\\GAMES") +
                DemoBlock(154, "CD", "D:\\GAMES\\ARCADE") + DemoBlock(155, "CD", "D:\\UTILS"));
  EXPECT_EQ(scratch.Read("BBS/FILES/FILES151.BBS"), "an orphan\r\n");
}

// On the screen, a control file with areas of this CD: after the add
// question, the update question in its red box; Y makes the CD's areas
// again under their numbers (the file's other bytes kept), and the form of
// the next CD goes on after the highest.
TEST(UpdateOnScreen, QuestionAfterTheAddQuestionUpdatesTheAreas) {
  e2e::Scratch scratch("demo");
  ASSERT_EQ(Batch(scratch).status, 0);
  scratch.Write("BBS/FILEAREA.CTL", KeptFile("CD"));
  scratch.AddSettings("TYPE=CD FREE\r\n");
  e2e::VtermSession s;
  std::string error;
  ASSERT_TRUE(s.Start(scratch.Options(), error)) << error;
  ASSERT_TRUE(s.WaitForText("<F10> to accept settings", 8000)) << s.ScreenText();
  s.SendKeys("\x1b[21~");
  ASSERT_TRUE(s.WaitForText("already exists.  Should we add")) << s.ScreenText();
  s.SendKeys("y");
  ASSERT_TRUE(s.WaitForText("4 folders of this CD are areas 100-103 already.")) << s.ScreenText();
  const int row = e2e::RowOf(s, "4 folders of this CD are areas 100-103 already.");
  EXPECT_GT(e2e::RowOf(s, "Update them (Y) or add new areas (N)?"), row) << s.ScreenText();
  // Only Y and N answer it.
  s.SendKeys("x\r");
  s.SendKeys("y");
  ASSERT_TRUE(s.WaitForText("This CD-ROM has been processed.  Do you", 8000)) << s.ScreenText();
  EXPECT_EQ(e2e::RowOf(s, "FILES104.BBS"), 0) << s.ScreenText();
  EXPECT_GT(e2e::RowOf(s, " 4 File(s) Found"), 0) << s.ScreenText();
  s.SendKeys("n");
  e2e::ExpectNormalExit(s);
  std::string expected = KeptFile("CD FREE");
  expected = Replaced(Replaced(expected, "fileArea 100", "FileArea 100"), "end filearea\r\n",
                      "End FileArea\r\n");
  EXPECT_EQ(scratch.Read("BBS/FILEAREA.CTL"), expected);
}

// Every file and folder under the scratch folder: kind, size, bytes and
// change times, which a file made and taken away again (a probe) changes
// for its folder.
std::map<std::string, std::string> Tree(const e2e::Scratch& scratch) {
  std::map<std::string, std::string> tree;
  std::vector<fs::path> paths = {scratch.path()};
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
    paths.push_back(entry.path());
  }
  for (const fs::path& path : paths) {
    struct stat st {};
    lstat(path.c_str(), &st);
    std::string& seen = tree[fs::relative(path, scratch.path()).string()];
    seen = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
    if (S_ISREG(st.st_mode)) seen += " " + scratch.Read(path.string());
  }
  return tree;
}

// The blocks a dry run printed, taken out of its lines, and the lines left.
struct DryOutput {
  std::string blocks;  // each line ended by CR LF, as the file has them
  std::string rest;
};

DryOutput SplitBlocks(const std::string& out) {
  DryOutput split;
  int block_lines = 0;
  for (size_t at = 0, end; at < out.size(); at = end + 1) {
    end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    if (line.rfind("FileArea ", 0) == 0) block_lines = 9;
    if (block_lines > 0) {
      --block_lines;
      split.blocks += line + "\r\n";
    } else {
      split.rest += line + "\n";
    }
  }
  return split;
}

struct DryCase {
  const char* name;
  std::string control_file;  // "" for none
  std::vector<std::string> options;
  std::string settings;  // added to the demo's
  int status;
};

void PrintTo(const DryCase& c, std::ostream* os) { *os << c.name; }

class DryRun : public ::testing::TestWithParam<DryCase> {};

// Each way a run can go: the dry run changes nothing in the tree (no probe,
// no control file, no listing, no file beside), ends with the real run's
// status and messages, prints the real run's lines, and between them the
// blocks the real run writes.
TEST_P(DryRun, WritesNothingAndEndsAsTheRealRun) {
  const DryCase& c = GetParam();
  auto prepare = [&c](const e2e::Scratch& scratch) {
    if (!c.control_file.empty()) scratch.Write("BBS/FILEAREA.CTL", c.control_file);
    scratch.Write("CD/NEWDIR/FILES.BBS", "");
    scratch.AddSettings(c.settings);
  };
  e2e::Scratch dry("demo");
  prepare(dry);
  const auto before = Tree(dry);
  std::vector<std::string> options = c.options;
  options.push_back("--dry-run");
  e2e::PlainRun dry_run = Batch(dry, options);
  EXPECT_EQ(Tree(dry), before);

  e2e::Scratch real("demo");
  prepare(real);
  e2e::PlainRun real_run = Batch(real, c.options);
  EXPECT_EQ(real_run.status, c.status) << real_run.err;
  EXPECT_EQ(dry_run.status, c.status) << dry_run.err;
  // The host paths the runs name, each in its own scratch folder, the same.
  const auto in_scratch = [](const std::string& text, const e2e::Scratch& scratch) {
    return Replaced(text, scratch.path().string(), "SCRATCH");
  };
  EXPECT_EQ(in_scratch(dry_run.err, dry), in_scratch(real_run.err, real));
  const DryOutput split = SplitBlocks(dry_run.out);
  EXPECT_EQ(in_scratch(split.rest, dry), in_scratch(real_run.out, real));
  // The blocks written, in the order written: those added after the file's
  // old bytes, or the whole of a file started anew.
  const std::string written = real.Read("BBS/FILEAREA.CTL");
  if (c.status == 0 && c.options != std::vector<std::string>{"--update"}) {
    ASSERT_GE(written.size(), split.blocks.size());
    EXPECT_EQ(written.substr(written.size() - split.blocks.size()), split.blocks);
    EXPECT_GT(split.blocks.size(), 0u);
  }
  // An update's blocks each stand in the file, where the old ones stood.
  if (c.status == 0 && c.options == std::vector<std::string>{"--update"}) {
    EXPECT_NE(split.blocks.find("FileArea 103\r\n"), std::string::npos) << split.blocks;
    for (size_t at = 0, end; at < split.blocks.size(); at = end + 4) {
      end = split.blocks.find("\r\n\r\n", at);
      ASSERT_NE(end, std::string::npos);
      const std::string block = split.blocks.substr(at, end - at);
      EXPECT_NE(written.find(block), std::string::npos) << block;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DryRun,
    ::testing::Values(DryCase{"NewControlFile", "", {}, "", 0},
                      DryCase{"Append", KeptFile("CD"), {"--append"}, "STARTAREA=200\r\n", 0},
                      DryCase{"Overwrite", KeptFile("CD"), {"--overwrite"}, "", 0},
                      DryCase{"Update", KeptFile("CD"), {"--update"}, "TYPE=CD FREE\r\n", 0},
                      DryCase{"UpdateOfAFileWithoutBlocks", kTail, {"--update"}, "", 0},
                      DryCase{"ExistingFileWithoutAnAnswer", KeptFile("CD"), {}, "", 2},
                      DryCase{"AppendOverNumbersInUse", KeptFile("CD"), {"--append"}, "", 2},
                      DryCase{"AppendAtTheNextNumber", KeptFile("CD"),
                              {"--append", "--start-area", "next"}, "", 0},
                      DryCase{"NoListing", "", {}, "FILESBBS=NONE.BBS\r\n", 1},
                      DryCase{"FailedSetting", "", {}, "STARTAREA=0\r\n", 1},
                      DryCase{"StorageMissing", "", {}, "STORAGE=C:\\BBS\\NOWHERE\\\r\n", 1},
                      DryCase{"ControlFileFolderMissing", "", {},
                              "CTLFILE=C:\\BBS\\NOWHERE\\AREAS.CTL\r\n", 1}),
    [](const ::testing::TestParamInfo<DryCase>& info) { return info.param.name; });

}  // namespace
