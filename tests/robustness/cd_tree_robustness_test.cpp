// A CD tree and a BBS tree as they may be found: folder names no DOS would
// allow, a symbolic-link loop, unreadable folders and listings, a storage
// folder on a full file system. The scan ends with a clear message or
// completes; the control file holds whole blocks with DOS names only.
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/robustness/robustness_rig.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;

// One scan that a file error stops: its message box is kept, a key takes it
// away, then N to the another-CD question.
struct StoppedScan {
  std::string message;
  std::string question;
};
StoppedScan RunStoppedScan(RobustRig& rig, const std::string& settings_file) {
  StoppedScan out;
  rig.c_drive.Write("TARVIK.CFG", settings_file);
  rig.backend.Key(keys::kF10);
  rig.backend.After(kAfterScanTicks).Then([&] { out.message = rig.Dump(); }).Key("x");
  rig.backend.After(kAfterScanTicks).Then([&] { out.question = rig.Dump(); }).Key("n");
  EXPECT_EQ(RunProgram(rig.context), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  return out;
}

TEST(HostileFolderNames, ControlFileAndScreenGetDosNamesOnly) {
  RobustRig rig;
  const std::vector<std::string> names = {
      "my games",   "ctl\x01\x07x",   "\x1b[2J\x1b]0;owned\x07", "\x1b[31mred",
      "caf\xc3\xa9", "a.b.c",          "a long folder name",      "lower",
      "LOWER",      "tab\there",      "back\\slash",             "star*?",
  };
  for (const std::string& name : names) {
    rig.cd.Write(name + "/FILES.BBS", CrLf({ListingLine("X.ZIP", "in " + name)}));
    rig.cd.Write(name + "/X.ZIP", "");
  }
  ASSERT_EQ(rig.RunOneScan(GoodSettingsFile()), 0);
  const std::string count = " " + std::to_string(names.size()) + " File(s) Found";
  EXPECT_NE(rig.question_screen.find(count), std::string::npos) << rig.question_screen;
  std::vector<std::string> downloads;
  ASSERT_TRUE(WholeBlocks(rig.Control(), &downloads));
  ASSERT_EQ(downloads.size(), names.size());
  for (const std::string& path : downloads) EXPECT_TRUE(IsDosPath(path)) << path;
  // Each folder an area of its own, under its own name.
  std::sort(downloads.begin(), downloads.end());
  EXPECT_EQ(std::unique(downloads.begin(), downloads.end()), downloads.end());
  // No control byte of a host name reached the screen: the path lines of
  // the scan are DOS paths too.
  for (int row = 1; row <= 24; ++row) {
    std::string line = rig.Row(row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.rfind("D:\\", 0) == 0) {
      EXPECT_TRUE(IsDosPath(line)) << line;
    }
  }
  for (unsigned char c : rig.question_screen) {
    if (c == '\n') continue;
    EXPECT_FALSE(c == 0x1b || c == 0x07 || c == 0x01 || c == '\t') << static_cast<int>(c);
  }
}

// A link from deep in the tree back to the root: the root is walked once,
// and the link that leads back into it is one line.
TEST(SymbolicLinkLoop, WalkEndsWhereTheLoopMeetsTheRootAgain) {
  RobustRig rig;
  rig.cd.Write("FILES.BBS", CrLf({ListingLine("ROOT.ZIP", "at the root")}));
  rig.cd.Write("ROOT.ZIP", "");
  rig.cd.MakeFolder("LOOP");
  fs::create_directory_symlink("..", rig.cd / "LOOP/BACK");
  ASSERT_EQ(rig.RunOneScan(GoodSettingsFile()), 0);
  EXPECT_TRUE(rig.backend.Showed("D:\\LOOP\\BACK: walked already as D:\\"));
  EXPECT_FALSE(rig.backend.Showed("Too many levels"));
  EXPECT_NE(rig.question_screen.find(" 1 File(s) Found"), std::string::npos) << rig.question_screen;
  std::vector<std::string> downloads;
  ASSERT_TRUE(WholeBlocks(rig.Control(), &downloads));
  EXPECT_EQ(downloads, (std::vector<std::string>{"D:\\"}));
}

// A link to itself and a link to nothing are entries that cannot be
// followed: they are left out, and the rest of their folder is scanned (the
// failed stat of such a link once passed for a failed read of the folder).
TEST(SymbolicLinkLoop, BrokenLinksLeaveTheirFolderReadable) {
  RobustRig rig;
  rig.cd.Write("FILES.BBS", CrLf({ListingLine("ROOT.ZIP", "at the root")}));
  rig.cd.Write("ROOT.ZIP", "");
  rig.cd.Write("SUB/FILES.BBS", CrLf({ListingLine("SUB.ZIP", "below")}));
  rig.cd.Write("SUB/SUB.ZIP", "");
  fs::create_directory_symlink("SELF", rig.cd / "SELF");
  fs::create_directory_symlink("GONE", rig.cd / "SUB/DANGLING");
  ASSERT_EQ(rig.RunOneScan(GoodSettingsFile()), 0);
  EXPECT_NE(rig.question_screen.find(" 2 File(s) Found"), std::string::npos)
      << rig.question_screen;
  std::vector<std::string> downloads;
  ASSERT_TRUE(WholeBlocks(rig.Control(), &downloads));
  EXPECT_EQ(downloads, (std::vector<std::string>{"D:\\", "D:\\SUB"}));
}

// The BBS folder is taken away in the middle of a scan (a lost network
// share, an operator in another window): the next write names its file and
// the reason, and the scan ends instead of writing into nowhere.
TEST(FolderGone, StorageAndControlFileFolderRemovedDuringTheScan) {
  RobustRig rig;
  for (char folder = 'A'; folder <= 'D'; ++folder) {
    rig.cd.Write(std::string(1, folder) + "/FILES.BBS",
                 CrLf({ListingLine("X.ZIP", "in " + std::string(1, folder))}));
    rig.cd.Write(std::string(1, folder) + "/X.ZIP", "");
  }
  rig.c_drive.Write("TARVIK.CFG", GoodSettingsFile());
  std::string message, question;
  rig.backend.Key(keys::kF10);
  // A key pauses the scan after its first area; while it waits, the folder
  // goes; the next key lets the scan go on.
  rig.backend.Key("p");
  rig.backend.Then([&] { std::filesystem::remove_all(rig.c_drive / "MAX"); }).Key("r");
  rig.backend.After(kAfterScanTicks).Then([&] { message = rig.Dump(); }).Key("x");
  rig.backend.After(kAfterScanTicks).Then([&] { question = rig.Dump(); }).Key("n");
  EXPECT_EQ(RunProgram(rig.context), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_NE(message.find("C:\\MAX\\"), std::string::npos) << message;
  EXPECT_NE(message.find("(path not found)"), std::string::npos) << message;
  EXPECT_NE(message.find("The scan of this CD-ROM ends here."), std::string::npos) << message;
  EXPECT_NE(question.find("wish to process another (Y or N)?"), std::string::npos) << question;
  EXPECT_EQ(question.find("File(s) Found"), std::string::npos) << question;
}

// The CD taken out in the middle of a scan: the folders still to be walked
// are gone; the scan says where it stopped and why, and keeps what it made.
TEST(FolderGone, CdRemovedDuringTheScan) {
  RobustRig rig;
  for (char folder = 'A'; folder <= 'D'; ++folder) {
    rig.cd.Write(std::string(1, folder) + "/FILES.BBS",
                 CrLf({ListingLine("X.ZIP", "in " + std::string(1, folder))}));
    rig.cd.Write(std::string(1, folder) + "/X.ZIP", "");
  }
  rig.c_drive.Write("TARVIK.CFG", GoodSettingsFile());
  std::string message, question;
  rig.backend.Key(keys::kF10);
  rig.backend.Key("p");
  rig.backend.Then([&] {
    for (const char* folder : {"A", "B", "C", "D"}) std::filesystem::remove_all(rig.cd / folder);
  }).Key("r");
  rig.backend.After(kAfterScanTicks).Then([&] { message = rig.Dump(); }).Key("x");
  rig.backend.After(kAfterScanTicks).Then([&] { question = rig.Dump(); }).Key("n");
  EXPECT_EQ(RunProgram(rig.context), 0);
  EXPECT_TRUE(rig.backend.ScriptDone());
  // The folder being walked went with the rest: looking for its
  // subfolders is where the scan finds out.
  EXPECT_NE(message.find("The folder can not be searched:"), std::string::npos) << message;
  EXPECT_NE(message.find("D:\\A"), std::string::npos) << message;
  EXPECT_NE(message.find("(path not found)"), std::string::npos) << message;
  EXPECT_NE(message.find("The scan of this CD-ROM ends here."), std::string::npos) << message;
  EXPECT_NE(question.find("wish to process another (Y or N)?"), std::string::npos) << question;
  std::vector<std::string> downloads;
  ASSERT_TRUE(WholeBlocks(rig.Control(), &downloads));
  EXPECT_EQ(downloads, std::vector<std::string>{"D:\\A"});
  EXPECT_NE(rig.c_drive.Read("MAX/FILES/FILES12.BBS").find("X.ZIP"), std::string::npos);
}

// Root reads every folder whatever its permissions. Dropping the file-system
// user id (as setfsuid does for this thread only) makes them count again;
// for anybody else, who may not do so, they count anyway.
class AsNobody {
 public:
  AsNobody() : previous_(setfsuid(kNobody)) {}
  ~AsNobody() { setfsuid(previous_); }

 private:
  static constexpr uid_t kNobody = 65534;
  int previous_;
};

void OpenTo(const std::string& path, fs::perms perms) {
  fs::permissions(path, perms, fs::perm_options::replace);
}

struct UnreadableCase {
  const char* name;
  const char* locked;      // made unreadable, relative to the CD
  const char* message;     // the first line of the box
};

// Named in test output by its case name.
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class Unreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(Unreadable, ScanStopsWithAMessageNamingItAndKeepsWholeBlocks) {
  const UnreadableCase& c = GetParam();
  RobustRig rig;
  rig.cd.Write("A/FILES.BBS", CrLf({ListingLine("FIRST.ZIP", "before")}));
  rig.cd.Write("A/FIRST.ZIP", "");
  rig.cd.Write("B/SECRET/FILES.BBS", CrLf({ListingLine("HIDDEN.ZIP", "locked away")}));
  rig.cd.Write("B/SECRET/HIDDEN.ZIP", "");
  rig.cd.Write("B/FILES.BBS", CrLf({ListingLine("SECOND.ZIP", "beside")}));
  rig.cd.Write("B/SECOND.ZIP", "");
  rig.c_drive.Write("TARVIK.CFG", GoodSettingsFile());
  for (const std::string& p : {rig.cd.path(), rig.c_drive.path()}) {
    OpenTo(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
  }
  for (const char* p : {"MAX", "MAX/FILES", "MAX/UPLOAD"}) OpenTo(rig.c_drive / p, fs::perms::all);
  OpenTo(rig.cd / c.locked, fs::perms::none);

  AsNobody nobody;
  // access() asks with the real user id: open the thing to see.
  const int probe = open((rig.cd / c.locked).c_str(), O_RDONLY);
  if (probe >= 0) close(probe);
  if (probe >= 0) {
    GTEST_SKIP() << "permissions do not apply to this process, even with setfsuid";
  }
  StoppedScan scan = RunStoppedScan(rig, GoodSettingsFile());
  EXPECT_NE(scan.message.find(c.message), std::string::npos) << scan.message;
  EXPECT_NE(scan.message.find("(access denied)"), std::string::npos) << scan.message;
  EXPECT_NE(scan.message.find("The scan of this CD-ROM ends here."), std::string::npos);
  EXPECT_NE(scan.question.find("wish to process another (Y or N)?"), std::string::npos)
      << scan.question;
  std::vector<std::string> downloads;
  ASSERT_TRUE(WholeBlocks(rig.Control(), &downloads));
  ASSERT_FALSE(downloads.empty());
  EXPECT_EQ(downloads.front(), "D:\\A");
  EXPECT_NE(rig.c_drive.Read("MAX/FILES/FILES12.BBS").find("FIRST.ZIP"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unreadable,
    ::testing::Values(
        UnreadableCase{"Folder", "B/SECRET", "The folder can not be"},
        UnreadableCase{"Listing", "B/SECRET/FILES.BBS", "The listing can not be read:"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

// The BBS folder (storage and control file) on a small tmpfs.
class BbsOnTmpfs : public ::testing::Test {
 protected:
  void SetUp() override {
    rig_.c_drive.MakeFolder("MAX");
    mounted_ = mount("tarvik-full", (rig_.c_drive / "MAX").c_str(), "tmpfs", 0,
                     "size=8k,mode=0755") == 0;
    if (!mounted_) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    rig_.c_drive.MakeFolder("MAX/FILES");
    rig_.c_drive.MakeFolder("MAX/UPLOAD");
  }
  void TearDown() override {
    if (mounted_) umount2((rig_.c_drive / "MAX").c_str(), MNT_DETACH);
  }
  RobustRig rig_;
  bool mounted_ = false;
};

// Eight areas of 3 KB listings: each output listing takes one of the two
// 4 KB pages, so the second area's output listing finds the disk full.
void EightAreasOfThreeKilobytes(const TempFolder& cd) {
  std::string listing;
  std::vector<std::string> names;
  for (int i = 0; listing.size() < 3000; ++i) {
    names.push_back("F" + std::to_string(i) + ".ZIP");
    listing += CrLf({ListingLine(names.back(), "a file on the CD")});
  }
  for (char folder = 'A'; folder <= 'H'; ++folder) {
    cd.Write(std::string(1, folder) + "/FILES.BBS", listing);
    for (const std::string& name : names) cd.Write(std::string(1, folder) + "/" + name, "");
  }
}

// Output listings fill the disk: the scan names the file that could not be
// written and why; the control file keeps whole blocks.
TEST_F(BbsOnTmpfs, FullStorageStopsTheScanWithAClearMessage) {
  EightAreasOfThreeKilobytes(rig_.cd);
  StoppedScan scan = RunStoppedScan(rig_, GoodSettingsFile());
  EXPECT_NE(scan.message.find("The output listing can not be written:"), std::string::npos)
      << scan.message;
  EXPECT_NE(scan.message.find("(disk full)"), std::string::npos) << scan.message;
  EXPECT_NE(scan.message.find("The scan of this CD-ROM ends here."), std::string::npos);
  EXPECT_TRUE(WholeBlocks(rig_.Control()));
}

// The blocks of the areas made before the disk filled are kept: the control
// file's lines must not wait in a buffer until after the scan, whose write
// would then find the disk full with nobody to tell.
TEST_F(BbsOnTmpfs, BlocksOfAreasMadeBeforeTheDiskFilledAreKept) {
  EightAreasOfThreeKilobytes(rig_.cd);
  StoppedScan scan = RunStoppedScan(rig_, GoodSettingsFile());
  ASSERT_TRUE(rig_.c_drive.Exists("MAX/FILES/FILES12.BBS"));
  std::vector<std::string> downloads;
  EXPECT_TRUE(WholeBlocks(rig_.Control(), &downloads));
  ASSERT_FALSE(downloads.empty()) << scan.message;
  EXPECT_EQ(downloads.front(), "D:\\A");
}

// The control file itself reaches the end of the disk in the middle of a
// block: the scan says so (not " 60 File(s) Found"), and what is left is
// whole blocks only, not a block cut off after its Desc line.
TEST_F(BbsOnTmpfs, FullControlFileIsToldAndKeepsWholeBlocksOnly) {
  // Empty listings give empty output listings, which take no room: only the
  // control file grows, about 200 bytes an area, past its first 4 KB page.
  for (int i = 0; i < 60; ++i) {
    rig_.cd.Write("AREA" + std::to_string(i) + "/FILES.BBS", "");
  }
  // Take the second page, so that the control file cannot grow past its first.
  rig_.c_drive.Write("MAX/UPLOAD/FILLER", std::string(4096, 'f'));
  StoppedScan scan = RunStoppedScan(rig_, GoodSettingsFile());
  EXPECT_NE(scan.message.find("The control file can not be written:"), std::string::npos)
      << scan.message;
  EXPECT_NE(scan.message.find("(disk full)"), std::string::npos) << scan.message;
  std::vector<std::string> downloads;
  EXPECT_TRUE(WholeBlocks(rig_.Control(), &downloads));
  EXPECT_GT(downloads.size(), 10u);
  EXPECT_LT(downloads.size(), 60u);
}

// The BBS folder on a read-only file system: the settings check refuses the
// storage folder before any scan, and nothing is written anywhere.
TEST_F(BbsOnTmpfs, ReadOnlyStorageIsRefusedBeforeTheScan) {
  ASSERT_EQ(mount(nullptr, (rig_.c_drive / "MAX").c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                  nullptr),
            0);
  rig_.cd.Write("FILES.BBS", CrLf({ListingLine("X.ZIP", "a file")}));
  rig_.cd.Write("X.ZIP", "");
  rig_.c_drive.Write("TARVIK.CFG", GoodSettingsFile());
  rig_.backend.Key(keys::kF10);
  // Every refused setting shows its box; a key takes each away.
  std::string boxes;
  for (int i = 0; i < 3; ++i) rig_.backend.Then([&] { boxes += rig_.Dump(); }).Key("x");
  rig_.backend.Key(keys::kEsc).Key("y");
  EXPECT_EQ(RunProgram(rig_.context), 0);
  EXPECT_TRUE(rig_.backend.ScriptDone());
  // The probe file cannot be made: the folders get their own message, as a
  // missing one would, and the control file its.
  for (const char* text :
       {"Subdirectory does NOT EXIST or cannot be found.",
        "Please edit \"Location to place FILES###.BBS\" on Edit Screen.",
        "Please edit \"Default UPLOAD Subdirectory\" on Edit Screen.",
        "Subdirectory or file can not be created.",
        "Please edit \"Location and *.CTL name desired\" on Edit Screen."}) {
    EXPECT_NE(boxes.find(text), std::string::npos) << text << "\n" << boxes;
  }
  EXPECT_FALSE(rig_.backend.Showed("File(s) Found"));
  EXPECT_TRUE(std::filesystem::is_empty(rig_.c_drive / "MAX/FILES"));
  EXPECT_FALSE(rig_.c_drive.Exists("MAX/AREAS.CTL"));
}

}  // namespace
}  // namespace tarvik::testing
