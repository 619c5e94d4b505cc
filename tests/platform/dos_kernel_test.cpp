// The DOS kernel over real temporary folders mapped as drives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/directory_cache.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/text_files.h"
#include "tests/platform/dos_test_folder.h"
#include "tests/support/fault_host.h"

namespace platform {
namespace {

using testing::TempFolder;

// Opens a name for reading: the kernel's result, and the host file it opened.
int OpenToRead(Dos& dos, const std::string& name, std::string& host) {
  DosFile file;
  const int result = dos.Open(name, FileMode::kInput, file);
  host = result == kOk ? file.HostPath() : std::string();
  return result;
}

// Writes text to a name through the kernel, as a listing is written.
void WriteThroughKernel(Dos& dos, const std::string& name, std::string_view text) {
  DosFile file;
  ASSERT_EQ(dos.Open(name, FileMode::kOutput, file), kOk) << name;
  size_t done = 0;
  ASSERT_EQ(file.Write(text, done), kOk);
  ASSERT_EQ(file.Close(), kOk);
}

class DosKernelTest : public ::testing::Test {
 protected:
  DosKernelTest() {
    dos.MapDrive('D', folder.path());
    dos.SelectDrive(3);
  }

  // Every name a search gives, in its order.
  std::vector<std::string> Names(const std::string& pattern, uint8_t mask) {
    std::vector<std::string> names;
    DosSearch search;
    FindEntry entry;
    for (int r = dos.FindFirst(pattern, mask, search, entry); r == kOk;
         r = dos.FindNext(search, entry)) {
      names.push_back(entry.name);
    }
    return names;
  }

  FindEntry Entry(const std::string& name, uint8_t mask = kMaskAnything) {
    DosSearch search;
    FindEntry entry;
    EXPECT_EQ(dos.FindFirst(name, mask, search, entry), kOk) << name;
    return entry;
  }

  TempFolder folder;
  Dos dos;
};

TEST_F(DosKernelTest, HostNamesShowAsValidDosNamesThatLeadBack) {
  struct Case {
    std::string host;
    std::string dos;
  };
  const std::vector<Case> cases = {
      {"README.txt", "README.TXT"},        {"Long Name Folder", "LONGNA~1"},
      {"a+b.txt", "A_B~1.TXT"},            {"two.dots.txt", "TWODOT~1.TXT"},
      {std::string("ctl\x01x"), "CTL_X~1"}, {".profile", "PROFIL~1"},
      {"toolongname.text", "TOOLON~1.TEX"}, {"sp ace.t x", "SPACE~1.TX"},
      {"readme.TXT", "README~1.TXT"},      {"FILE~1.TXT", "FILE~1.TXT"},
      {"file 1.txt", "FILE1~1.TXT"},
  };
  for (const Case& c : cases) folder.Write(c.host, "content of " + c.host);

  std::set<std::string> seen;
  for (const std::string& name : Names("D:\\*.*", kMaskAnything)) {
    EXPECT_TRUE(IsValidDosName(name)) << name;
    for (unsigned char ch : name) EXPECT_GE(ch, 0x20) << name;
    seen.insert(name);
  }
  EXPECT_EQ(seen.size(), cases.size());
  TextFiles files(dos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(seen.count(c.dos), 1u);
    std::string host;
    ASSERT_EQ(dos.Resolve("D:\\" + c.dos, false, host), kOk);
    EXPECT_EQ(host, folder / c.host);
    ASSERT_EQ(files.Open(1, "d:\\" + c.dos, FileMode::kInput), kOk);
    std::string line;
    EXPECT_TRUE(files.ReadLine(1, line));
    EXPECT_EQ(line, "content of " + c.host);
    EXPECT_EQ(files.Close(1), kOk);
  }
}

TEST_F(DosKernelTest, FileAndFolderDifferingInCaseAreBothReachable) {
  folder.Write("DOCS", "the file");
  folder.Write("Docs/inside.txt", "inner");
  folder.Write("Long Name Folder/deep/x.txt", "x");
  EXPECT_EQ(Names("D:\\*.*", kMaskAnything),
            (std::vector<std::string>{"DOCS", "DOCS~1", "LONGNA~1"}));
  EXPECT_EQ(Entry("D:\\DOCS").attribute, kArchive);
  EXPECT_EQ(Entry("D:\\DOCS~1").attribute, kDirectory);
  EXPECT_EQ(Entry("D:\\DOCS~1\\INSIDE.TXT").size, 5);

  ASSERT_EQ(dos.ChangeDirectory("\\longna~1\\DEEP"), kOk);
  std::string cwd;
  ASSERT_EQ(dos.GetCurrentDirectory(0, cwd), kOk);
  EXPECT_EQ(cwd, "LONGNA~1\\DEEP");
  EXPECT_EQ(Names("*.*", 0x10), (std::vector<std::string>{".", "..", "X.TXT"}));
  ASSERT_EQ(dos.ChangeDirectory(".."), kOk);
  ASSERT_EQ(dos.GetCurrentDirectory(4, cwd), kOk);
  EXPECT_EQ(cwd, "LONGNA~1");
  EXPECT_EQ(dos.ChangeDirectory("..\\.."), kPathNotFound);
  EXPECT_EQ(dos.ChangeDirectory("\\DOCS"), kPathNotFound);  // a file, not a folder
}

TEST_F(DosKernelTest, AttributeMasksFollowDosRules) {
  folder.Write("SUB/PLAIN.TXT", "p");
  folder.Write("SUB/.hidden", "h");
  folder.Write("SUB/INNER/X", "x");
  folder.Write("SUB/.hdir/Y", "y");
  struct Case {
    uint8_t mask;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {0x00, {"PLAIN.TXT"}},
      {kMaskFiles, {"HIDDEN~1", "PLAIN.TXT"}},
      {kMaskSubdirs, {".", "..", "HDIR~1", "HIDDEN~1", "INNER", "PLAIN.TXT"}},
      {kMaskAnything, {".", "..", "HDIR~1", "HIDDEN~1", "INNER", "PLAIN.TXT"}},
      {0x10, {".", "..", "INNER", "PLAIN.TXT"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names("D:\\SUB\\*.*", c.mask), c.names) << "mask " << int(c.mask);
  }
  EXPECT_EQ(Entry("D:\\SUB\\HIDDEN~1", kMaskFiles).attribute, kHidden | kArchive);
  EXPECT_EQ(Entry("D:\\SUB\\HDIR~1", kMaskAnything).attribute, kHidden | kDirectory);
  // No dot entries in the root.
  EXPECT_EQ(Names("D:\\*.*", kMaskAnything), (std::vector<std::string>{"SUB"}));
}

// The folders-only search is the full names search with its files and dot
// entries left out, and says what that search says when nothing is found.
TEST_F(DosKernelTest, FolderAndFileNamesSearchesGiveTheirPartOfTheNamesSearch) {
  folder.Write("SUB/PLAIN.TXT", "p");
  folder.Write("SUB/.hidden", "h");
  folder.Write("SUB/INNER/X", "x");
  folder.Write("SUB/.hdir/Y", "y");
  folder.Write("SUB/ZED/Y", "y");
  folder.Write("FILEONLY/A.TXT", "a");
  folder.MakeFolder("EMPTY");
  folder.Write("TOP.TXT", "t");
  // Entries stat'ed before (by a detailed search) and ones not.
  Names("D:\\SUB\\I*.*", kMaskAnything);
  const std::vector<std::string> patterns = {
      "D:\\SUB\\*.*",      "D:\\SUB\\*",          "D:\\SUB\\Z*.*",     "D:\\SUB\\*.TXT",
      "D:\\SUB\\INNER",    "D:\\SUB\\PLAIN.TXT",  "D:\\SUB\\NONE",     "D:\\SUB\\NONE*.*",
      "D:\\*.*",           "D:\\FILEONLY\\*.*",   "D:\\EMPTY\\*.*",    "D:\\EMPTY\\X*.*",
      "D:\\NOWHERE\\*.*",  "Q:\\*.*",             "D:\\SUB\\",         "D:\\SUB\\INNER\\X\\*.*",
  };
  for (uint8_t mask : {uint8_t{kMaskSubdirs}, uint8_t{0x10}, uint8_t{0x00}, uint8_t{kMaskAnything},
                       uint8_t{kMaskFiles}}) {
    for (const std::string& pattern : patterns) {
      SCOPED_TRACE(pattern + " mask " + std::to_string(mask));
      std::vector<std::string> expected, expected_files;
      DosSearch search;
      FindEntry entry;
      const int first = dos.FindFirstNames(pattern, mask, search, entry);
      for (int r = first; r == kOk; r = dos.FindNext(search, entry)) {
        if ((entry.attribute & kDirectory) && entry.name[0] != '.') {
          expected.push_back(entry.name);
        }
        if ((entry.attribute & kDirectory) == 0) expected_files.push_back(entry.name);
      }
      std::vector<std::string> folders = {"LEFT OVER"};
      EXPECT_EQ(dos.FindFolderNames(pattern, mask, folders), first);
      EXPECT_EQ(folders, expected);
      std::vector<std::string> files = {"LEFT OVER"};
      EXPECT_EQ(dos.FindFileNames(pattern, mask, files), first);
      EXPECT_EQ(files, expected_files);
    }
  }
  std::vector<std::string> folders;
  ASSERT_EQ(dos.FindFolderNames("D:\\SUB\\*.*", kMaskSubdirs, folders), kOk);
  EXPECT_EQ(folders, (std::vector<std::string>{"HDIR~1", "INNER", "ZED"}));
  std::vector<std::string> files;
  ASSERT_EQ(dos.FindFileNames("D:\\SUB\\*.*", kMaskFiles, files), kOk);
  EXPECT_EQ(files, (std::vector<std::string>{"HIDDEN~1", "PLAIN.TXT"}));
}

TEST_F(DosKernelTest, LinksAreFollowedAndBrokenOnesLeftOut) {
  folder.Write("REAL/FILE.TXT", "x");
  folder.Write("A/KEEP.TXT", "k");
  std::filesystem::create_directory_symlink(folder / "REAL", folder / "A/LINKED");
  std::filesystem::create_directory_symlink("SELF", folder / "A/SELF");
  std::filesystem::create_symlink("GONE", folder / "A/DANGLING");
  mkfifo((folder / "A/PIPE").c_str(), 0644);
  EXPECT_EQ(Names("D:\\A\\*.*", kMaskAnything),
            (std::vector<std::string>{".", "..", "KEEP.TXT", "LINKED"}));
  EXPECT_EQ(Entry("D:\\A\\LINKED\\FILE.TXT").size, 1);
}

TEST_F(DosKernelTest, PatternsMatchFieldByFieldInNameOrder) {
  // Made in reverse order: the host's own order must not show.
  for (const char* name : {"README.TXT", "FILES.BBS", "ABC.D", "ABC", "AB.TXT", "A.TXT"}) {
    folder.Write(name, "");
  }
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"*.*", {"A.TXT", "AB.TXT", "ABC", "ABC.D", "FILES.BBS", "README.TXT"}},
      {"*", {"ABC"}},
      {"*.TXT", {"A.TXT", "AB.TXT", "README.TXT"}},
      {"a?.txt", {"A.TXT", "AB.TXT"}},
      {"A*B.*", {"A.TXT", "AB.TXT", "ABC", "ABC.D"}},  // text after * is ignored
      {"FILES.*", {"FILES.BBS"}},
      {"*.BB?", {"FILES.BBS"}},
      {"????.*", {"A.TXT", "AB.TXT", "ABC", "ABC.D"}},
      {"readme.txt", {"README.TXT"}},
      {"*.", {"ABC"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Names("D:\\" + c.pattern, kMaskFiles), c.names) << c.pattern;
}

TEST_F(DosKernelTest, SearchErrorsAndNestedSearches) {
  folder.Write("A/1.TXT", "");
  folder.Write("A/2.TXT", "");
  folder.Write("B/3.TXT", "");
  DosSearch outer, inner;
  FindEntry entry;
  EXPECT_EQ(dos.FindFirst("D:\\*.NON", kMaskFiles, outer, entry), kFileNotFound);
  EXPECT_EQ(dos.FindFirst("D:\\NOWHERE\\*.*", kMaskFiles, outer, entry), kPathNotFound);
  EXPECT_EQ(dos.FindFirst("D:\\A\\1.TXT\\*.*", kMaskFiles, outer, entry), kPathNotFound);
  EXPECT_EQ(dos.FindFirst("Q:\\*.*", kMaskFiles, outer, entry), kInvalidDrive);

  // A depth-first walk: the inner searches never disturb the outer one.
  std::vector<std::string> walked;
  for (int r = dos.FindFirst("D:\\*.*", 0x10, outer, entry); r == kOk;
       r = dos.FindNext(outer, entry)) {
    walked.push_back(entry.name);
    FindEntry file;
    for (int q = dos.FindFirst("D:\\" + entry.name + "\\*.TXT", kMaskFiles, inner, file); q == kOk;
         q = dos.FindNext(inner, file)) {
      walked.push_back(file.name);
    }
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"A", "1.TXT", "2.TXT", "B", "3.TXT"}));
  EXPECT_EQ(dos.FindNext(outer, entry), kNoMoreFiles);
  EXPECT_EQ(dos.FindNext(outer, entry), kNoMoreFiles);
}

TEST_F(DosKernelTest, DriveWhoseFolderIsGoneIsNotReady) {
  folder.Write("cd/FILES.BBS", "x");
  dos.MapDrive('E', folder / "cd");
  EXPECT_EQ(Names("E:\\*.*", kMaskFiles), (std::vector<std::string>{"FILES.BBS"}));
  std::filesystem::remove_all(folder / "cd");

  DosSearch search;
  FindEntry entry;
  EXPECT_EQ(dos.FindFirst("E:\\*.*", kMaskFiles, search, entry), kDriveNotReady);
  EXPECT_EQ(dos.FindFirst("E:\\FILES.BBS", kMaskFiles, search, entry), kDriveNotReady);
  int handle = -1;
  EXPECT_EQ(dos.CreateFile("E:\\NEW.TXT", kArchive, handle), kDriveNotReady);
  EXPECT_EQ(dos.OpenFile("E:\\FILES.BBS", DosAccess::kRead, handle), kDriveNotReady);
  EXPECT_EQ(dos.ChangeDirectory("E:\\"), kDriveNotReady);
  TextFiles files(dos);
  EXPECT_EQ(files.Open(1, "E:\\FILES.BBS", FileMode::kInput), kDriveNotReady);
  EXPECT_EQ(files.Open(1, "E:\\OUT.BBS", FileMode::kOutput), kDriveNotReady);
  // Selecting the drive does not touch it; the folder coming back makes it work again.
  dos.SelectDrive(4);
  EXPECT_EQ(dos.CurrentDrive(), 4);
  folder.Write("cd/OTHER.BBS", "y");
  EXPECT_EQ(Names("E:\\*.*", kMaskFiles), (std::vector<std::string>{"OTHER.BBS"}));
}

TEST_F(DosKernelTest, CacheFollowsOurWritesAndHostChanges) {
  folder.Write("AREA/ONE.TXT", "1");
  EXPECT_EQ(Names("D:\\AREA\\*.*", kMaskFiles), (std::vector<std::string>{"ONE.TXT"}));

  int handle = -1;
  ASSERT_EQ(dos.CreateFile("D:\\AREA\\TWO.TXT", kArchive, handle), kOk);
  EXPECT_GE(handle, 5);
  EXPECT_EQ(dos.CloseFile(handle), kOk);
  EXPECT_EQ(Names("D:\\AREA\\*.*", kMaskFiles), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));

  // Changes made on the host behind our back, however soon after our read.
  folder.Write("AREA/three.txt", "3");
  std::filesystem::remove(folder / "AREA/ONE.TXT");
  EXPECT_EQ(Names("D:\\AREA\\*.*", kMaskFiles), (std::vector<std::string>{"THREE.TXT", "TWO.TXT"}));
  folder.Write("AREA/TWO.TXT", "grown");
  EXPECT_EQ(Entry("D:\\AREA\\TWO.TXT").size, 5);

  // A folder settled long ago is trusted until its mtime moves.
  folder.Write("OLD/A.TXT", "a");
  folder.Touch("OLD", 1000000000);
  EXPECT_EQ(Names("D:\\OLD\\*.*", kMaskFiles), (std::vector<std::string>{"A.TXT"}));
  folder.Write("OLD/B.TXT", "b");
  folder.Touch("OLD", 1000000002);
  EXPECT_EQ(Names("D:\\OLD\\*.*", kMaskFiles), (std::vector<std::string>{"A.TXT", "B.TXT"}));

  // Text files tell the cache too.
  TextFiles files(dos);
  ASSERT_EQ(files.Open(1, "D:\\OLD\\C.TXT", FileMode::kOutput), kOk);
  EXPECT_EQ(files.WriteLine(1, "c"), kOk);
  EXPECT_EQ(files.Close(1), kOk);
  EXPECT_EQ(Names("D:\\OLD\\*.*", kMaskFiles),
            (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_EQ(Entry("D:\\OLD\\C.TXT").size, 3);
}

// The lookups that follow a change of directory start from the folder's
// entry as the change read it: they still see what the host did since.
TEST_F(DosKernelTest, LookupsRightAfterChangingDirectoryStillSeeHostChanges) {
  struct Case {
    std::string what;
    std::function<void()> change;  // on the host, between the change of directory and the lookups
    int a_result;                  // A.ZIP by FindFirstNames, FindFirst and ResolveToRead
    int32_t a_size;
    int c_result;                  // C.ZIP likewise
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, kOk, 1, kFileNotFound},
      {"A removed", [&] { std::filesystem::remove(folder / "AREA/A.ZIP"); }, kFileNotFound, 0,
       kFileNotFound},
      {"C added", [&] { folder.Write("AREA/C.ZIP", "c"); }, kOk, 1, kOk},
      {"A rewritten", [&] { folder.Write("AREA/A.ZIP", "aaa"); }, kOk, 3, kFileNotFound},
      {"folder swapped",
       [&] {
         std::filesystem::rename(folder / "AREA", folder / "OLD");
         folder.Write("AREA/C.ZIP", "cc");
         folder.Write("AREA/A.ZIP", "aa");
       },
       kOk, 2, kOk},
      {"folder gone", [&] { std::filesystem::remove_all(folder / "AREA"); }, kPathNotFound, 0,
       kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder / "AREA");
    std::filesystem::remove_all(folder / "OLD");
    folder.Write("AREA/A.ZIP", "a");
    folder.Write("AREA/B.ZIP", "b");
    Dos fresh;
    fresh.MapDrive('D', folder.path());
    fresh.SelectDrive(3);
    // Twice, so that the second change reads the folder again or trusts it.
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(fresh.ChangeDirectory("\\AREA"), kOk);
      if (round == 0) folder.Write("AREA/B.ZIP", "bb");
    }
    c.change();
    {
      // Opened first: the name is resolved from the folder's entry, and the
      // open finds out what became of it.
      TextFiles files(fresh);
      ASSERT_EQ(files.Open(1, "A.ZIP", FileMode::kInput), c.a_result);
      if (c.a_result == kOk) {
        std::string line;
        EXPECT_TRUE(files.ReadLine(1, line));
        EXPECT_EQ(line, std::string(static_cast<size_t>(c.a_size), 'a'));
      }
    }
    for (const std::string& name : {std::string("A.ZIP"), std::string("C.ZIP")}) {
      SCOPED_TRACE(name);
      const int expected = name == "A.ZIP" ? c.a_result : c.c_result;
      DosSearch search;
      FindEntry entry;
      EXPECT_EQ(fresh.FindFirstNames(name, kMaskFiles, search, entry), expected);
      EXPECT_EQ(fresh.FindFirst(name, kMaskFiles, search, entry), expected);
      if (expected == kOk && name == "A.ZIP") {
        EXPECT_EQ(entry.size, c.a_size);
      }
      std::string host;
      EXPECT_EQ(OpenToRead(fresh, name, host), expected);
      if (expected == kOk) {
        EXPECT_EQ(host, folder / ("AREA/" + name));
      }
    }
  }
}

TEST_F(DosKernelTest, RunsOfLookupsInOneFolderStillSeeHostChanges) {
  folder.Write("AREA/A.ZIP", "a");
  folder.Write("AREA/B.ZIP", "b");
  DosSearch search;
  FindEntry entry;
  EXPECT_EQ(dos.FindFirst("D:\\AREA\\A.ZIP", kMaskFiles, search, entry), kOk);
  EXPECT_EQ(dos.FindNext(search, entry), kNoMoreFiles);
  EXPECT_EQ(dos.FindFirst("D:\\AREA\\B.ZIP", kMaskFiles, search, entry), kOk);
  std::filesystem::remove(folder / "AREA/A.ZIP");
  EXPECT_EQ(dos.FindFirst("D:\\AREA\\A.ZIP", kMaskFiles, search, entry), kFileNotFound);
  folder.Write("AREA/C.ZIP", "c");
  EXPECT_EQ(dos.FindFirst("D:\\AREA\\C.ZIP", kMaskFiles, search, entry), kOk);
  // The whole folder swapped for another of the same name.
  std::filesystem::rename(folder / "AREA", folder / "OLD");
  folder.Write("AREA/D.ZIP", "dd");
  EXPECT_EQ(dos.FindFirst("D:\\AREA\\B.ZIP", kMaskFiles, search, entry), kFileNotFound);
  ASSERT_EQ(dos.FindFirst("D:\\AREA\\D.ZIP", kMaskFiles, search, entry), kOk);
  EXPECT_EQ(entry.size, 2);
  std::filesystem::remove_all(folder / "AREA");
  EXPECT_EQ(dos.FindFirst("D:\\AREA\\D.ZIP", kMaskFiles, search, entry), kPathNotFound);
}

// The sizes of a listing's files are looked up one after another, most
// often in the folder's order: in that order, out of it, again, and with
// the folder's names changed in between, each look finds its own file.
TEST_F(DosKernelTest, DetailedLooksInAnyOrderFindEachFile) {
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"}) {
    folder.Write(std::string("AREA/") + name, std::string(name[0] - 'A' + 1, 'x'));
  }
  folder.Write("AREA/f.zip", "ffffff");
  const auto size_of = [&](const std::string& name) -> int32_t {
    DosSearch search;
    FindEntry entry;
    const int result = dos.FindFirst("D:\\AREA\\" + name, kMaskAnything, search, entry);
    return result == kOk ? entry.size : -result;
  };
  struct Look {
    std::function<void()> before;  // on the host, before the look
    std::string name;
    int32_t size;  // or minus the DOS result
  };
  const auto nothing = [] {};
  const std::vector<Look> looks = {
      {nothing, "A.ZIP", 1}, {nothing, "B.ZIP", 2}, {nothing, "C.ZIP", 3},
      {nothing, "D.ZIP", 4}, {nothing, "E.ZIP", 5}, {nothing, "A.ZIP", 1},
      {nothing, "E.ZIP", 5}, {nothing, "C.ZIP", 3}, {nothing, "C.ZIP", 3},
      {nothing, "X.ZIP", -kFileNotFound}, {nothing, "D.ZIP", 4},
      {nothing, "F.ZIP", 6},  // the host's f.zip, by its DOS name
      {nothing, "A.ZIP", 1},
      {[&] { folder.Write("AREA/AA.ZIP", "aaaaaaa"); }, "AA.ZIP", 7},
      {nothing, "B.ZIP", 2},
      {[&] { std::filesystem::remove(folder / "AREA/C.ZIP"); }, "C.ZIP", -kFileNotFound},
      {nothing, "D.ZIP", 4},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    look.before();
    EXPECT_EQ(size_of(look.name), look.size);
  }
}

// Our own note of a file changes the folder that holds it: a lookup in a
// folder walked before (last, or before another walk) must not lean on that
// walk when the noted file now stands where a folder of its path was.
TEST_F(DosKernelTest, OurOwnFileNotedInAFolderWalkedBeforeLeavesLookupsRight) {
  struct Case {
    std::string noted;     // host path noted as a file we just wrote
    bool replaces_folder;  // the note stands where a folder of the walked path was
    int result;            // what the lookup in the walked folder then gives
  };
  const std::vector<Case> cases = {
      {"OUT/FILES1.BBS", false, kOk},
      {"SUB/DEEP/NEW.TXT", false, kOk},  // the walked folder itself takes it
      {"SU", false, kOk},                // shares the start of a name only
      {"SUB/DEE", false, kOk},
      {"SUB", true, kPathNotFound},
      {"SUB/DEEP", true, kPathNotFound},
  };
  for (bool walk_elsewhere : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.noted + (walk_elsewhere ? ", another folder walked between" : ""));
      std::filesystem::remove_all(folder / "SUB");
      std::filesystem::remove_all(folder / "OLD");
      std::filesystem::remove_all(folder / "OUT");
      folder.Write("SUB/DEEP/F.TXT", "f");
      folder.Write("OTHER/G.TXT", "g");
      folder.MakeFolder("OUT");
      Dos fresh;
      fresh.MapDrive('D', folder.path());
      std::string host;
      // A run of lookups in the folder: the second finds every folder read.
      for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(OpenToRead(fresh, "D:\\SUB\\DEEP\\F.TXT", host), kOk);
        EXPECT_EQ(host, folder / "SUB/DEEP/F.TXT");
      }
      if (walk_elsewhere) {
        ASSERT_EQ(OpenToRead(fresh, "D:\\OTHER\\G.TXT", host), kOk);
      }
      if (c.replaces_folder) {
        // Moved away on the host, and a file of ours written in its place.
        std::filesystem::rename(folder / c.noted, folder / "OLD");
      }
      std::string dos_name = "D:\\" + c.noted;
      std::replace(dos_name.begin(), dos_name.end(), '/', '\\');
      WriteThroughKernel(fresh, dos_name, "ours");
      EXPECT_EQ(OpenToRead(fresh, "D:\\SUB\\DEEP\\F.TXT", host), c.result);
      if (c.result == kOk) {
        EXPECT_EQ(host, folder / "SUB/DEEP/F.TXT");
        // The file written shows at once under its DOS name.
        ASSERT_EQ(OpenToRead(fresh, dos_name, host), kOk);
        EXPECT_EQ(host, folder / c.noted);
      }
      std::filesystem::remove(folder / c.noted);
    }
  }
}

TEST_F(DosKernelTest, AliasesStayPutWhenTheFolderChanges) {
  folder.Write("Long Name B", "b");
  EXPECT_EQ(Names("D:\\*.*", kMaskFiles), (std::vector<std::string>{"LONGNA~1"}));
  // A new name that sorts first must not take the alias the program holds.
  folder.Write("Long Name A", "a");
  EXPECT_EQ(Names("D:\\*.*", kMaskFiles), (std::vector<std::string>{"LONGNA~1", "LONGNA~2"}));
  std::string host;
  ASSERT_EQ(dos.Resolve("D:\\LONGNA~1", false, host), kOk);
  EXPECT_EQ(host, folder / "Long Name B");
}

TEST_F(DosKernelTest, OurOwnFilesShowAtOnceUnderTheirDosNames) {
  folder.Write("OUT/FILES999.BBS", "old");
  EXPECT_EQ(Names("D:\\OUT\\*.*", kMaskFiles), (std::vector<std::string>{"FILES999.BBS"}));
  TextFiles files(dos);
  // Area numbers past 999 make names longer than 8.3: kept whole on the host.
  for (const char* name : {"D:\\OUT\\FILES1000.BBS", "D:\\OUT\\FILES1001.BBS",
                           "D:\\OUT\\FILES100.BBS"}) {
    ASSERT_EQ(files.Open(1, name, FileMode::kOutput), kOk) << name;
    EXPECT_EQ(files.WriteLine(1, name), kOk);
    EXPECT_EQ(files.Close(1), kOk);
  }
  EXPECT_EQ(folder.Read("OUT/FILES1000.BBS"), "D:\\OUT\\FILES1000.BBS\r\n");
  EXPECT_EQ(folder.Read("OUT/FILES100.BBS"), "D:\\OUT\\FILES100.BBS\r\n");
  EXPECT_EQ(Names("D:\\OUT\\*.*", kMaskFiles),
            (std::vector<std::string>{"FILES100.BBS", "FILES1~1.BBS", "FILES1~2.BBS",
                                      "FILES999.BBS"}));
  std::string host;
  ASSERT_EQ(dos.Resolve("D:\\OUT\\FILES1~2.BBS", false, host), kOk);
  EXPECT_EQ(host, folder / "OUT/FILES1001.BBS");
  ASSERT_EQ(dos.Resolve("D:\\OUT\\files1001.bbs", false, host), kOk);
  EXPECT_EQ(host, folder / "OUT/FILES1001.BBS");
  EXPECT_EQ(Entry("D:\\OUT\\FILES1~1.BBS").size, 22);
  EXPECT_EQ(files.Kill("D:\\OUT\\FILES1~1.BBS"), kOk);
  EXPECT_FALSE(folder.Exists("OUT/FILES1000.BBS"));
  EXPECT_EQ(Names("D:\\OUT\\*.*", kMaskFiles),
            (std::vector<std::string>{"FILES100.BBS", "FILES1~2.BBS", "FILES999.BBS"}));
}

// A folder of our own listings past FILES999.BBS holds aliases, so names
// given in another case are looked up without regard to case: both those we
// added ourselves and those somebody else put there, the first in host name
// order when two differ only in case.
TEST_F(DosKernelTest, CaseBlindLookupsAmongOurOwnAliasedFiles) {
  folder.Write("OUT/README", "r");
  TextFiles files(dos);
  for (int area = 1000; area < 1040; ++area) {
    const std::string name = "D:\\OUT\\FILES" + std::to_string(area) + ".BBS";
    ASSERT_EQ(files.Open(1, name, FileMode::kOutput), kOk) << name;
    ASSERT_EQ(files.Close(1), kOk);
  }
  std::string host;
  for (const char* given : {"D:\\OUT\\files1000.bbs", "D:\\OUT\\Files1039.Bbs"}) {
    ASSERT_EQ(dos.Resolve(given, false, host), kOk) << given;
    EXPECT_EQ(DosUpper(host), DosUpper(folder / "OUT") + "/" + DosUpper(given + 7));
  }
  EXPECT_EQ(dos.Resolve("D:\\OUT\\files1040.bbs", false, host), kFileNotFound);
  folder.Write("OUT/Other Notes.Txt", "n");
  folder.Write("OUT/twice name.txt", "lower");
  folder.Write("OUT/Twice Name.txt", "mixed");
  ASSERT_EQ(dos.Resolve("D:\\OUT\\other notes.txt", false, host), kOk);
  EXPECT_EQ(host, folder / "OUT/Other Notes.Txt");
  ASSERT_EQ(dos.Resolve("D:\\OUT\\TWICE NAME.TXT", false, host), kOk);
  EXPECT_EQ(host, folder / "OUT/Twice Name.txt");
  // Our own file under a name that differs only in case is the same file.
  ASSERT_EQ(files.Open(1, "D:\\OUT\\files1020.BBS", FileMode::kOutput), kOk);
  ASSERT_EQ(files.WriteLine(1, "again"), kOk);
  ASSERT_EQ(files.Close(1), kOk);
  EXPECT_EQ(folder.Read("OUT/FILES1020.BBS"), "again\r\n");
  EXPECT_EQ(Names("D:\\OUT\\*.*", kMaskFiles).size(), 44u);
}

// A create told to go ahead with O_EXCL is told so only for the name just
// looked up: a look that fails says nothing of the kind, whatever came before.
// A new name in a folder we write into is created without asking the host
// first; a look that failed in between must not make an existing file
// count as new, and a file made on the host behind our back is taken over.
TEST_F(DosKernelTest, CreatesInAFolderWeWriteIntoTakeWhatIsThere) {
  folder.MakeFolder("OUT");
  tarvik::testing::FaultHost host;  // counts the opens
  Dos counted(host);
  counted.MapDrive('D', folder.path());
  counted.SelectDrive(3);
  TextFiles files(counted);
  // A file of ours in the folder: its entry is trusted for new names.
  ASSERT_EQ(files.Open(1, "D:\\OUT\\FIRST.TXT", FileMode::kOutput), kOk);
  ASSERT_EQ(files.WriteLine(1, "first"), kOk);
  ASSERT_EQ(files.Close(1), kOk);
  struct Case {
    std::string name;
    int result;
    std::string host;  // made on the host just before, with "theirs" in it
    int opens;         // of the name, by the opening: a second one after O_EXCL found it
  };
  const std::vector<Case> cases = {
      {"D:\\OUT\\NEW1.TXT", kOk, "", 1},
      {"D:\\NOWHERE\\X.TXT", kPathNotFound, "", 0},
      {"D:\\OUT\\FIRST.TXT", kOk, "", 1},  // there already: emptied and written
      {"Q:\\X.TXT", kInvalidDrive, "", 0},
      {"D:\\OUT\\NEW2.TXT", kOk, "OUT/NEW2.TXT", 2},
      {"D:\\OUT\\FIRST.TXT\\X.TXT", kPathNotFound, "", 0},
      {"D:\\OUT\\NEW3.TXT", kOk, "OUT/NEW3.TXT", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.host.empty()) folder.Write(c.host, "theirs");
    const std::string file_name = c.name.substr(c.name.rfind('\\') + 1);
    const int opens_before = host.OpensOf("/OUT/" + file_name);
    ASSERT_EQ(files.Open(1, c.name, FileMode::kOutput), c.result);
    EXPECT_EQ(host.OpensOf("/OUT/" + file_name) - opens_before, c.opens);
    if (c.result != kOk) continue;
    ASSERT_EQ(files.WriteLine(1, "ours"), kOk);
    ASSERT_EQ(files.Close(1), kOk);
    std::string host_path;
    ASSERT_EQ(OpenToRead(counted, c.name, host_path), kOk);
    if (!c.host.empty()) {
      EXPECT_EQ(host_path, folder / c.host);
    }
    EXPECT_EQ(folder.Read(host_path.substr(folder.path().size() + 1)), "ours\r\n");
  }
}

// A name looked up again and again in the current folder is found afresh
// once the folder's names change, by us or on the host.
TEST_F(DosKernelTest, ANameLookedUpAgainSeesTheFolderChangeInBetween) {
  folder.Write("AREA/A.ZIP", "a");
  folder.Write("AREA/B.ZIP", "b");
  ASSERT_EQ(dos.ChangeDirectory("\\AREA"), kOk);
  DosSearch search;
  FindEntry entry;
  std::string host;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(dos.FindFirstNames("A.ZIP", kMaskFiles, search, entry), kOk);
    ASSERT_EQ(OpenToRead(dos, "A.ZIP", host), kOk);
  }
  ASSERT_EQ(dos.DeleteFile("A.ZIP"), kOk);
  EXPECT_EQ(dos.FindFirstNames("A.ZIP", kMaskFiles, search, entry), kFileNotFound);
  EXPECT_EQ(OpenToRead(dos, "A.ZIP", host), kFileNotFound);
  // Made again under another case on the host: the case-blind look finds it.
  folder.Write("AREA/a.zip", "again");
  ASSERT_EQ(dos.FindFirst("A.ZIP", kMaskFiles, search, entry), kOk);
  EXPECT_EQ(entry.size, 5);
  ASSERT_EQ(OpenToRead(dos, "A.ZIP", host), kOk);
  EXPECT_EQ(host, folder / "AREA/a.zip");
  ASSERT_EQ(OpenToRead(dos, "B.ZIP", host), kOk);
  EXPECT_EQ(host, folder / "AREA/B.ZIP");
}

TEST_F(DosKernelTest, DatesTimesAndSizes) {
  struct Case {
    int year, month, day, hour, minute, second;
    uint16_t date, time;
  };
  const std::vector<Case> cases = {
      {1999, 12, 31, 23, 59, 58, (19 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
      {2024, 2, 29, 7, 8, 9, (44 << 9) | (2 << 5) | 29, (7 << 11) | (8 << 5) | 4},
      {1975, 6, 1, 12, 0, 0, (0 << 9) | (1 << 5) | 1, 0},  // before 1980: the first DOS day
  };
  for (const Case& c : cases) {
    tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    local.tm_isdst = -1;
    folder.Write("STAMP.TXT", "x");
    folder.Touch("STAMP.TXT", mktime(&local));
    FindEntry entry = Entry("D:\\STAMP.TXT");
    EXPECT_EQ(entry.date, c.date) << c.year;
    EXPECT_EQ(entry.time, c.time) << c.year;
  }
  uint16_t date = 0, time = 0;
  DosDateTime(int64_t{1} << 40, date, time);  // far past 2107
  EXPECT_EQ(date, (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(time, (23 << 11) | (59 << 5) | 29);

  // A file of 3 GiB must not come out negative.
  int fd = open((folder / "BIG.ISO").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
  close(fd);
  EXPECT_EQ(Entry("D:\\BIG.ISO").size, 2147483647);
  EXPECT_EQ(Entry("D:\\*.ISO").size, 2147483647);
}

TEST_F(DosKernelTest, HandlesCreateOpenCloseDelete) {
  folder.Write("OLD.TXT", std::string(500, 'x'));
  folder.MakeFolder("DIR");
  int handle = -1;
  ASSERT_EQ(dos.CreateFile("D:\\OLD.TXT", kArchive, handle), kOk);
  EXPECT_EQ(handle, 5);
  EXPECT_EQ(dos.CloseFile(handle), kOk);
  EXPECT_EQ(dos.CloseFile(handle), kInvalidHandle);
  EXPECT_EQ(dos.CloseFile(2), kInvalidHandle);
  EXPECT_EQ(folder.Read("OLD.TXT"), "");

  // A new name becomes the host name in upper case, kept whole.
  ASSERT_EQ(dos.CreateFile("d:\\dir\\files1000.bbs", kArchive, handle), kOk);
  EXPECT_EQ(dos.CloseFile(handle), kOk);
  EXPECT_TRUE(folder.Exists("DIR/FILES1000.BBS"));

  EXPECT_EQ(dos.CreateFile("D:\\*.TXT", kArchive, handle), kPathNotFound);
  EXPECT_EQ(dos.CreateFile("D:\\A+B.TXT", kArchive, handle), kPathNotFound);
  EXPECT_EQ(dos.CreateFile("D:\\NONE\\A.TXT", kArchive, handle), kPathNotFound);
  EXPECT_EQ(dos.CreateFile("D:\\DIR", kArchive, handle), kAccessDenied);
  EXPECT_EQ(dos.OpenFile("D:\\MISSING.TXT", DosAccess::kReadWrite, handle), kFileNotFound);
  EXPECT_EQ(dos.OpenFile("D:\\DIR", DosAccess::kReadWrite, handle), kAccessDenied);

  // Handles 5-19, as a DOS process has them.
  std::vector<int> open_handles;
  int result = kOk;
  while ((result = dos.OpenFile("D:\\OLD.TXT", DosAccess::kRead, handle)) == kOk)
    open_handles.push_back(handle);
  EXPECT_EQ(result, kTooManyOpenFiles);
  EXPECT_EQ(open_handles.size(), 15u);
  for (int h : open_handles) EXPECT_EQ(dos.CloseFile(h), kOk);

  uint8_t attribute = 0;
  EXPECT_EQ(dos.GetAttributes("D:\\DIR", attribute), kOk);
  EXPECT_EQ(attribute, kDirectory);
  EXPECT_EQ(dos.DeleteFile("D:\\DIR"), kAccessDenied);
  EXPECT_EQ(dos.DeleteFile("D:\\OLD.TXT"), kOk);
  EXPECT_EQ(dos.DeleteFile("D:\\OLD.TXT"), kFileNotFound);
  EXPECT_EQ(dos.GetAttributes("D:\\OLD.TXT", attribute), kFileNotFound);
  EXPECT_EQ(dos.DeleteFile("D:\\GONE\\OLD.TXT"), kPathNotFound);
}

TEST_F(DosKernelTest, ReadOnlyFilesAndFolders) {
  // Files we may not write are read-only; a folder we may not write takes
  // no new files. Made here, owned by us; checked as somebody else when we
  // are root (whom permission bits never stop).
  folder.Write("RO/LOCKED.TXT", "keep");
  folder.Write("RO/OPEN.TXT", "free");
  chmod(folder.path().c_str(), 0755);
  chmod((folder / "RO").c_str(), 0555);
  chmod((folder / "RO/LOCKED.TXT").c_str(), 0444);
  chmod((folder / "RO/OPEN.TXT").c_str(), 0666);
  bool skipped = false;
  std::string failures = testing::AsUnprivileged(
      [&] {
        std::string f;
        Dos mine;  // knows who it runs as from the start
        mine.MapDrive('D', folder.path());
        DosSearch search;
        FindEntry entry;
        testing::Check(f, mine.FindFirst("D:\\RO\\LOCKED.TXT", kMaskFiles, search, entry) == kOk &&
                              entry.attribute == (kReadOnly | kArchive),
                       "LOCKED.TXT read-only");
        testing::Check(f, mine.FindFirst("D:\\RO\\OPEN.TXT", kMaskFiles, search, entry) == kOk &&
                              entry.attribute == kArchive,
                       "OPEN.TXT writable");
        int handle = -1;
        testing::Check(
            f, mine.OpenFile("D:\\RO\\LOCKED.TXT", DosAccess::kReadWrite, handle) == kAccessDenied,
            "open for writing refused");
        testing::Check(f, mine.CreateFile("D:\\RO\\LOCKED.TXT", kArchive, handle) == kAccessDenied,
                       "create over it refused");
        testing::Check(f, mine.DeleteFile("D:\\RO\\LOCKED.TXT") == kAccessDenied,
                       "delete refused");
        testing::Check(f, mine.OpenFile("D:\\RO\\LOCKED.TXT", DosAccess::kRead, handle) == kOk &&
                              mine.CloseFile(handle) == kOk,
                       "open for reading allowed");
        testing::Check(f, mine.CreateFile("D:\\RO\\NEW.TXT", kArchive, handle) == kAccessDenied,
                       "no new file in the folder");
        TextFiles files(mine);
        testing::Check(f, files.Open(1, "D:\\RO\\NEW.TXT", FileMode::kOutput) == kAccessDenied,
                       "no new text file in the folder");
        testing::Check(f, files.Open(1, "D:\\RO\\OPEN.TXT", FileMode::kAppend) == kOk &&
                              files.WriteLine(1, "more") == kOk && files.Close(1) == kOk,
                       "a writable file in it can be appended to");
        return f;
      },
      skipped);
  if (skipped) GTEST_SKIP() << "no unprivileged user to check permission bits with";
  EXPECT_EQ(failures, "");
  EXPECT_EQ(folder.Read("RO/LOCKED.TXT"), "keep");
  EXPECT_EQ(folder.Read("RO/OPEN.TXT"), "free\r\nmore\r\n");
  EXPECT_FALSE(folder.Exists("RO/NEW.TXT"));
}

TEST_F(DosKernelTest, DrivesKeepTheirOwnDirectories) {
  folder.Write("c/BBS/FILES/X", "");
  folder.Write("d/CD/Y", "");
  dos.MapDrive('C', folder / "c");
  dos.MapDrive('E', folder / "d");
  dos.SelectDrive(2);
  ASSERT_EQ(dos.ChangeDirectory("C:\\BBS\\FILES"), kOk);
  ASSERT_EQ(dos.ChangeDirectory("E:\\CD"), kOk);  // another drive: current stays C:
  EXPECT_EQ(dos.CurrentDrive(), 2);
  std::string path;
  ASSERT_EQ(dos.GetCurrentDirectory(0, path), kOk);
  EXPECT_EQ(path, "BBS\\FILES");
  ASSERT_EQ(dos.GetCurrentDirectory(5, path), kOk);
  EXPECT_EQ(path, "CD");
  EXPECT_EQ(dos.GetCurrentDirectory(17, path), kInvalidDrive);
  dos.SelectDrive(16);  // not mapped: ignored
  EXPECT_EQ(dos.CurrentDrive(), 2);
  EXPECT_EQ(Names("E:Y", kMaskFiles), (std::vector<std::string>{"Y"}));
  EXPECT_EQ(dos.ChangeDirectory("E:"), kPathNotFound);
  EXPECT_EQ(dos.ChangeDirectory("C:\\BBS\\\\FILES"), kPathNotFound);
}

TEST(DirectoryCacheTest, StaysWithinItsBoundAndStillAnswers) {
  TempFolder folder;
  for (int i = 0; i < 200; ++i) folder.Write("F" + std::to_string(i) + "/A long file name.txt", "");
  DirectoryCache cache(16 * 1024);
  int error_number = 0;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 200; ++i) {
      CachedFolder* cached = cache.Get(folder / ("F" + std::to_string(i)), false, error_number);
      ASSERT_NE(cached, nullptr);
      ASSERT_EQ(cached->Size(), 1u);
      EXPECT_NE(cached->FindDos("ALONGF~1.TXT"), nullptr);
      EXPECT_LE(cache.Bytes(), 16u * 1024);
    }
  }
  EXPECT_LT(cache.Folders(), 200u);
}

}  // namespace
}  // namespace platform
