// The DOS kernel and the numbered text files over a host that fails on cue:
// every failure becomes a DOS result, nothing written before it is lost, and
// the next call after the host recovers sees the folders as they are.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "platform/text_files.h"
#include "tests/platform/dos_test_folder.h"
#include "tests/support/fault_host.h"

namespace platform {
namespace {

using tarvik::testing::FaultHost;
using testing::TempFolder;
using Call = FaultHost::Call;

constexpr uint8_t kAllEntries = kReadOnly | kHidden | kSystem | kDirectory | kArchive;

class DosHostFaultsTest : public ::testing::Test {
 protected:
  DosHostFaultsTest() {
    folder.Write("AREA/A.TXT", "alpha\r\n");
    folder.Write("AREA/B.TXT", "bravo bravo\r\n");
    folder.MakeFolder("AREA/SUB");
    dos.MapDrive('D', folder.path());
    dos.SelectDrive(3);
  }

  // What a search gives: its result and every entry as "NAME attribute size date time".
  std::string Listing(const std::string& pattern) {
    DosSearch search;
    FindEntry entry;
    int result = dos.FindFirst(pattern, kAllEntries, search, entry);
    std::string text = std::to_string(result) + ":";
    for (; result == kOk; result = dos.FindNext(search, entry)) {
      text += " " + entry.name + " " + std::to_string(entry.attribute) + " " +
              std::to_string(entry.size) + " " + std::to_string(entry.date) + " " +
              std::to_string(entry.time);
    }
    return text;
  }

  TempFolder folder;
  FaultHost host;
  Dos dos{host};
};

TEST_F(DosHostFaultsTest, FolderReadFailuresAreResultsAndPassWhenTheHostRecovers) {
  struct Case {
    Call call;
    std::string path_end;
    int error;
    std::string pattern;
    int result;
  };
  const std::vector<Case> cases = {
      // The drive's own folder: a drive without its disc, or a bad one.
      {Call::kGetDents, folder.path(), EIO, "D:\\*.*", kGeneralFailure},
      {Call::kOpen, folder.path(), EACCES, "D:\\*.*", kDriveNotReady},
      {Call::kOpen, folder.path(), EACCES, "D:\\AREA\\*.*", kDriveNotReady},
      // A folder on it.
      {Call::kGetDents, "/AREA", EIO, "D:\\AREA\\*.*", kGeneralFailure},
      {Call::kOpen, "/AREA", EACCES, "D:\\AREA\\*.*", kAccessDenied},
      {Call::kOpen, "/SUB", EACCES, "D:\\AREA\\SUB\\*.*", kAccessDenied},
  };
  Dos healthy;
  healthy.MapDrive('D', folder.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " failing at " + c.path_end);
    FaultHost faulty;
    Dos fresh(faulty);
    fresh.MapDrive('D', folder.path());
    faulty.Fail(c.call, c.path_end, c.error);
    DosSearch search;
    FindEntry entry;
    EXPECT_EQ(fresh.FindFirst(c.pattern, kAllEntries, search, entry), c.result);
    faulty.Clear();
    // Nothing of the failure is kept: the same search now finds what the
    // kernel on the real host finds.
    ASSERT_EQ(fresh.FindFirst(c.pattern, kAllEntries, search, entry), kOk);
    DosSearch expected_search;
    FindEntry expected;
    ASSERT_EQ(healthy.FindFirst(c.pattern, kAllEntries, expected_search, expected), kOk);
    EXPECT_EQ(search.entries.size(), expected_search.entries.size());
    for (size_t i = 0; i < search.entries.size() && i < expected_search.entries.size(); ++i) {
      EXPECT_EQ(search.entries[i].name, expected_search.entries[i].name);
      EXPECT_EQ(search.entries[i].size, expected_search.entries[i].size);
    }
  }
}

TEST_F(DosHostFaultsTest, AFolderGoneBetweenTwoCallsIsSeenByTheNextAndFoundAgainWhenBack) {
  const std::string before = Listing("D:\\AREA\\*.*");
  ASSERT_EQ(before.substr(0, 2), "0:");
  ASSERT_EQ(dos.ChangeDirectory("\\AREA"), kOk);
  // Gone: every look at it fails as for a folder deleted.
  host.Fail(Call::kStat, "/AREA", ENOENT);
  host.Fail(Call::kOpen, "/AREA", ENOENT);
  host.Fail(Call::kOpen, "/AREA/A.TXT", ENOENT);
  host.Fail(Call::kStat, "/AREA/A.TXT", ENOENT);
  EXPECT_EQ(Listing("D:\\AREA\\*.*"), "3:");
  EXPECT_EQ(Listing("*.*"), "3:");
  EXPECT_EQ(dos.ChangeDirectory("D:\\AREA\\SUB"), kPathNotFound);
  TextFiles files(dos);
  EXPECT_NE(files.Open(1, "D:\\AREA\\A.TXT", FileMode::kInput), kOk);
  EXPECT_FALSE(files.IsOpen(1));
  host.Clear();
  EXPECT_EQ(Listing("D:\\AREA\\*.*"), before);
  ASSERT_EQ(files.Open(1, "D:\\AREA\\A.TXT", FileMode::kInput), kOk);
  std::string line;
  ASSERT_TRUE(files.ReadLine(1, line));
  EXPECT_EQ(line, "alpha");
}

TEST_F(DosHostFaultsTest, AFileGoneBetweenItsSearchAndItsOpeningIsNotFound) {
  ASSERT_EQ(Listing("D:\\AREA\\A.TXT").substr(0, 2), "0:");
  host.Fail(Call::kOpen, "/AREA/A.TXT", ENOENT);
  host.Fail(Call::kStat, "/AREA/A.TXT", ENOENT);
  TextFiles files(dos);
  EXPECT_EQ(files.Open(1, "D:\\AREA\\A.TXT", FileMode::kInput), kFileNotFound);
  EXPECT_EQ(Listing("D:\\AREA\\A.TXT"), "2:");
  // The other file of the folder is untouched by it.
  ASSERT_EQ(files.Open(2, "D:\\AREA\\B.TXT", FileMode::kInput), kOk);
}

// The scan's way to a folder's listing: counted and named by a search for
// names, then opened and read. The searches answer from the folder as the
// change of directory read it, and the opening asks nothing more: what
// became of the file since, the opening or the reading tells.
TEST_F(DosHostFaultsTest, AListingIsNamedFromItsFolderAndItsReadingTellsWhatBecameOfIt) {
  struct Case {
    std::string what;
    std::function<void()> change;  // on the host, after the searches
    int opened;                    // the open's result
    int read;                      // the first read's, when it opened
    int named_after;               // a search for the name after the open
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, kOk, kOk, kOk},
      {"gone", [&] { std::filesystem::remove(folder / "AREA/A.TXT"); }, kFileNotFound, kOk,
       kFileNotFound},
      {"a folder in its place",
       [&] {
         std::filesystem::remove(folder / "AREA/A.TXT");
         folder.MakeFolder("AREA/A.TXT");
       },
       kOk, kAccessDenied, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder / "AREA/A.TXT");
    folder.Write("AREA/A.TXT", "alpha\r\n");
    Dos scan(host);
    scan.MapDrive('D', folder.path());
    scan.SelectDrive(3);
    ASSERT_EQ(scan.ChangeDirectory("\\AREA"), kOk);
    const int stats_before = host.StatsOf("/AREA/A.TXT");
    for (int look = 0; look < 2; ++look) {
      DosSearch search;
      FindEntry entry;
      ASSERT_EQ(scan.FindFirstNames("A.TXT", kMaskFiles, search, entry), kOk);
      EXPECT_EQ(entry.name, "A.TXT");
    }
    c.change();
    TextFiles files(scan);
    ASSERT_EQ(files.Open(1, "A.TXT", FileMode::kInput), c.opened);
    if (c.opened == kOk) {
      // Neither the searches nor the opening asked the host about the file.
      EXPECT_EQ(host.StatsOf("/AREA/A.TXT"), stats_before);
      std::string line;
      EXPECT_EQ(files.ReadLine(1, line), c.read == kOk);
      EXPECT_EQ(files.LastResult(1), c.read);
      if (c.read == kOk) {
        EXPECT_EQ(line, "alpha");
      }
    }
    DosSearch search;
    FindEntry entry;
    EXPECT_EQ(scan.FindFirstNames("A.TXT", kMaskAnything, search, entry), c.named_after);
  }
}

TEST_F(DosHostFaultsTest, AReadThatFailsEndsTheFileWithItsResult) {
  TextFiles files(dos);
  host.Fail(Call::kRead, "/AREA/A.TXT", EIO);
  ASSERT_EQ(files.Open(1, "D:\\AREA\\A.TXT", FileMode::kInput), kOk);
  std::string line;
  EXPECT_FALSE(files.ReadLine(1, line));
  EXPECT_EQ(files.LastResult(1), kGeneralFailure);
  EXPECT_EQ(files.Close(1), kOk);
}

TEST_F(DosHostFaultsTest, AFullDiskKeepsTheWholePiecesWrittenBeforeAndTheKernelSeesTheFile) {
  TextFiles files(dos);
  host.FillDiskAfter("/AREA/OUT.TXT", 12);
  ASSERT_EQ(files.Open(1, "D:\\AREA\\OUT.TXT", FileMode::kOutput), kOk);
  ASSERT_EQ(files.WriteLine(1, "first"), kOk);
  ASSERT_EQ(files.Flush(1), kOk);
  ASSERT_EQ(files.WriteLine(1, "second line"), kOk);
  // Half of it fits: that half is taken back, and the failure sticks.
  EXPECT_EQ(files.Flush(1), kDiskFull);
  EXPECT_EQ(files.WriteLine(1, "third"), kDiskFull);
  EXPECT_EQ(files.LastResult(1), kDiskFull);
  EXPECT_EQ(files.Close(1), kDiskFull);
  EXPECT_EQ(folder.Read("AREA/OUT.TXT"), "first\r\n");
  // The kernel learned of the file from the file itself.
  const std::string listing = Listing("D:\\AREA\\OUT.TXT");
  EXPECT_EQ(listing.substr(0, 14), "0: OUT.TXT 32 ") << listing;
  EXPECT_EQ(listing.substr(14, 2), "7 ") << listing;
}

TEST_F(DosHostFaultsTest, WriteFailuresBecomeTheirDosResults) {
  struct Case {
    int error;
    int result;
  };
  const std::vector<Case> cases = {
      {EIO, kWriteFault}, {ENOSPC, kDiskFull}, {EDQUOT, kDiskFull}, {EROFS, kWriteProtected}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    host.Clear();
    folder.Write("AREA/KEPT.TXT", "kept\r\n");
    TextFiles files(dos);
    ASSERT_EQ(files.Open(1, "D:\\AREA\\KEPT.TXT", FileMode::kAppend), kOk);
    host.Fail(Call::kWrite, "/AREA/KEPT.TXT", c.error);
    ASSERT_EQ(files.WriteLine(1, "more"), kOk);
    EXPECT_EQ(files.Close(1), c.result);
    EXPECT_EQ(folder.Read("AREA/KEPT.TXT"), "kept\r\n");
  }
}

TEST_F(DosHostFaultsTest, AWriteProtectedMediumRefusesEveryWriteAndLosesNothing) {
  host.ReportReadOnly(true);
  Dos read_only(host);
  read_only.MapDrive('D', folder.path());
  int handle = 0;
  EXPECT_EQ(read_only.CreateFile("D:\\AREA\\NEW.TXT", 0, handle), kWriteProtected);
  // Every file of it is read-only, as on a CD.
  EXPECT_EQ(read_only.DeleteFile("D:\\AREA\\A.TXT"), kAccessDenied);
  EXPECT_EQ(read_only.OpenFile("D:\\AREA\\A.TXT", DosAccess::kReadWrite, handle), kWriteProtected);
  uint8_t attribute = 0;
  ASSERT_EQ(read_only.GetAttributes("D:\\AREA\\A.TXT", attribute), kOk);
  EXPECT_EQ(attribute, kArchive | kReadOnly);
  // The numbered files learn it from the host's refusal.
  host.Fail(Call::kOpen, "/AREA/A.TXT", EROFS);
  TextFiles files(read_only);
  EXPECT_EQ(files.Open(1, "D:\\AREA\\A.TXT", FileMode::kOutput), kWriteProtected);
  EXPECT_EQ(files.Open(1, "D:\\AREA\\A.TXT", FileMode::kAppend), kWriteProtected);
  EXPECT_EQ(folder.Read("AREA/A.TXT"), "alpha\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "AREA/NEW.TXT"));
}

TEST_F(DosHostFaultsTest, AReadOnlyMountIsAskedOnceAndWritesWorkAtOnceWhenItBecomesWritable) {
  folder.Write("OTHER/C.TXT", "c");
  host.ReportReadOnly(true);
  Dos cd(host);
  cd.MapDrive('D', folder.path());
  DosSearch search;
  FindEntry entry;
  for (const char* pattern : {"D:\\*.*", "D:\\AREA\\*.*", "D:\\AREA\\SUB\\*.*", "D:\\OTHER\\*.*"}) {
    ASSERT_EQ(cd.FindFirst(pattern, kAllEntries, search, entry), kOk) << pattern;
  }
  EXPECT_EQ(host.FileSystemQuestions(), 1);
  int handle = 0;
  EXPECT_EQ(cd.CreateFile("D:\\OTHER\\NEW.TXT", 0, handle), kWriteProtected);
  // Made writable (a remount): the next write works, the one after it too.
  host.ReportReadOnly(false);
  ASSERT_EQ(cd.CreateFile("D:\\OTHER\\NEW.TXT", 0, handle), kOk);
  EXPECT_EQ(cd.CloseFile(handle), kOk);
  uint8_t attribute = 0;
  ASSERT_EQ(cd.GetAttributes("D:\\OTHER\\C.TXT", attribute), kOk);
  EXPECT_EQ(attribute, kArchive);
  EXPECT_EQ(cd.DeleteFile("D:\\OTHER\\NEW.TXT"), kOk);
  EXPECT_FALSE(std::filesystem::exists(folder / "OTHER/NEW.TXT"));
}

// A folder held open for a run of lookups would keep its medium's mount
// busy: at the end of a scan it is let go, and the next lookup walks again.
TEST_F(DosHostFaultsTest, AFolderHeldForLookupsIsLetGo) {
  FaultHost counted;
  Dos kernel(counted);
  kernel.MapDrive('D', folder.path());
  kernel.SelectDrive(3);
  ASSERT_EQ(kernel.ChangeDirectory("D:\\AREA"), kOk);
  DosSearch search;
  FindEntry entry;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(kernel.FindFirst("A.TXT", kAllEntries, search, entry), kOk);
  }
  EXPECT_EQ(counted.OpenDescriptors(), 1u);
  kernel.LetFolderGo();
  EXPECT_EQ(counted.OpenDescriptors(), 0u);
  ASSERT_EQ(kernel.FindFirst("A.TXT", kAllEntries, search, entry), kOk);
  EXPECT_EQ(entry.name, "A.TXT");
}

// Every descriptor the kernel and the text files open is given back: by the
// call that is done with it, by the file's closing, or when the kernel and
// the files go with files left open, on every way through.
TEST_F(DosHostFaultsTest, EveryDescriptorIsGivenBack) {
  FaultHost counted;
  {
    Dos kernel(counted);
    kernel.MapDrive('D', folder.path());
    kernel.SelectDrive(3);
    TextFiles files(kernel);
    ASSERT_EQ(kernel.ChangeDirectory("D:\\AREA"), kOk);
    DosSearch search;
    FindEntry entry;
    // Enough lookups in one folder that it is held open for them.
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(kernel.FindFirst("A.TXT", kAllEntries, search, entry), kOk);
      ASSERT_EQ(kernel.FindFirst("B.TXT", kAllEntries, search, entry), kOk);
    }
    int handle = 0;
    ASSERT_EQ(kernel.OpenFile("D:\\AREA\\A.TXT", DosAccess::kRead, handle), kOk);
    ASSERT_EQ(kernel.CreateFile("D:\\AREA\\NEW.TXT", 0, handle), kOk);
    ASSERT_EQ(kernel.CloseFile(handle), kOk);
    ASSERT_EQ(files.Open(1, "D:\\AREA\\B.TXT", FileMode::kInput), kOk);
    ASSERT_EQ(files.Open(2, "D:\\AREA\\OUT.TXT", FileMode::kOutput), kOk);
    ASSERT_EQ(files.Open(3, "D:\\AREA\\OUT2.TXT", FileMode::kAppend), kOk);
    ASSERT_EQ(files.Close(3), kOk);
    // Refused opens leave nothing open either.
    EXPECT_EQ(files.Open(3, "D:\\AREA\\SUB", FileMode::kInput), kAccessDenied);
    EXPECT_NE(files.Open(4, "D:\\AREA\\MISSING.TXT", FileMode::kInput), kOk);
    EXPECT_GT(counted.OpenDescriptors(), 0u);
  }
  EXPECT_EQ(counted.OpenDescriptors(), 0u);
}

TEST_F(DosHostFaultsTest, FoldersWithoutEntryTypesListAsThoseWithThem) {
  folder.Write("AREA/.HIDDEN", "h");
  symlink("A.TXT", (folder / "AREA/LINK.TXT").c_str());
  symlink("SUB", (folder / "AREA/LINKDIR").c_str());
  symlink("NOWHERE", (folder / "AREA/BROKEN").c_str());
  mkfifo((folder / "AREA/PIPE").c_str(), 0600);
  const std::string typed = Listing("D:\\AREA\\*.*");
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "writable");
    FaultHost untyped;
    untyped.HideEntryTypes(true);
    untyped.ReportReadOnly(read_only);
    Dos fresh(untyped);
    fresh.MapDrive('D', folder.path());
    DosSearch search;
    FindEntry entry;
    int result = fresh.FindFirst("D:\\AREA\\*.*", kAllEntries, search, entry);
    std::string text = std::to_string(result) + ":";
    for (; result == kOk; result = fresh.FindNext(search, entry)) {
      // A read-only medium sets the read-only bit of every file.
      const uint8_t attribute =
          read_only && !(entry.attribute & kDirectory) ? entry.attribute & ~kReadOnly
                                                       : entry.attribute;
      text += " " + entry.name + " " + std::to_string(attribute) + " " +
              std::to_string(entry.size) + " " + std::to_string(entry.date) + " " +
              std::to_string(entry.time);
    }
    EXPECT_EQ(text, typed);
  }
}

TEST_F(DosHostFaultsTest, OnAReadOnlyMediumWithoutEntryTypesEachFileIsStatedOnce) {
  // A CD's folders were written long ago.
  folder.Touch("AREA", 946684800);
  host.ReportReadOnly(true);
  host.HideEntryTypes(true);
  Dos cd(host);
  cd.MapDrive('D', folder.path());
  // The scan's way through a folder: its files with sizes and dates, each
  // file looked up by name, the listing opened.
  for (int round = 0; round < 2; ++round) {
    DosSearch search;
    FindEntry entry;
    ASSERT_EQ(cd.FindFirst("D:\\AREA\\*.*", kAllEntries, search, entry), kOk);
    for (const char* name : {"D:\\AREA\\A.TXT", "D:\\AREA\\B.TXT"}) {
      ASSERT_EQ(cd.FindFirst(name, kAllEntries, search, entry), kOk) << name;
      EXPECT_GT(entry.size, 0);
    }
  }
  EXPECT_EQ(host.StatsOf("/AREA/A.TXT"), 1);
  EXPECT_EQ(host.StatsOf("/AREA/B.TXT"), 1);
}

// GETDATE's way through a folder of a CD, as the scan goes: into the
// folder, its listing counted, named and opened, the output listing made on
// another drive, then each listed file looked up with its size and date.
// Each listed file is stat'ed once, whether the folder read gives entry
// types or not (iso9660 through a loop or FUSE mount gives none, and then
// the read itself must stat every entry) and whether or not the mount says
// it is read-only.
TEST_F(DosHostFaultsTest, GetDateStatsEachListedFileOnceWithOrWithoutEntryTypes) {
  folder.Write("AREA/FILES.BBS", "FILES OF THE AREA\r\nA.TXT\r\nB.TXT\r\n");
  folder.Touch("AREA", 946684800);  // written long ago, as a CD's folders are
  folder.MakeFolder("OUT");
  for (bool typed : {true, false}) {
    for (bool read_only : {false, true}) {
      SCOPED_TRACE(std::string(typed ? "typed" : "untyped") + (read_only ? ", read-only" : ""));
      FaultHost medium;
      medium.HideEntryTypes(!typed);
      medium.ReportReadOnly(read_only);
      Dos scan(medium);
      scan.MapDrive('C', folder / "OUT");
      scan.MapDrive('D', folder.path());
      scan.SelectDrive(3);
      ASSERT_EQ(scan.ChangeDirectory("\\AREA"), kOk);
      DosSearch search;
      FindEntry entry;
      for (int look = 0; look < 2; ++look) {
        ASSERT_EQ(scan.FindFirstNames("FILES.BBS", kMaskFiles, search, entry), kOk);
      }
      TextFiles files(scan);
      ASSERT_EQ(files.Open(1, "FILES.BBS", FileMode::kInput), kOk);
      ASSERT_EQ(files.Open(2, "C:\\FILES1.BBS", FileMode::kOutput), kOk);
      // A heading's first word is looked for too, and is missing: the folder
      // is asked again, and found as it was.
      EXPECT_EQ(scan.FindFirst("D:\\AREA\\FILES", kMaskAnything, search, entry), kFileNotFound);
      for (const char* name : {"D:\\AREA\\A.TXT", "D:\\AREA\\B.TXT"}) {
        ASSERT_EQ(scan.FindFirst(name, kMaskAnything, search, entry), kOk) << name;
        EXPECT_GT(entry.size, 0);
        EXPECT_NE(entry.date, 0);
      }
      files.CloseAll();
      EXPECT_EQ(medium.StatsOf("/AREA/A.TXT"), 1);
      EXPECT_EQ(medium.StatsOf("/AREA/B.TXT"), 1);
    }
  }
}

// What the folder read learned of an entry without a type stands in for a
// look only until the folder is entered again: on a writable medium a file
// changed since (its folder's time stays the same) shows as it is now.
TEST_F(DosHostFaultsTest, AFolderReadsStatOfAnUntypedEntryIsNotKeptPastTheNextEntry) {
  folder.Touch("AREA", 946684800);
  host.HideEntryTypes(true);
  ASSERT_EQ(dos.ChangeDirectory("\\AREA"), kOk);
  folder.Write("AREA/A.TXT", "alpha, longer now\r\n");
  folder.Touch("AREA", 946684800);
  ASSERT_EQ(dos.ChangeDirectory("\\AREA"), kOk);  // entered again, the folder unchanged
  DosSearch search;
  FindEntry entry;
  ASSERT_EQ(dos.FindFirst("A.TXT", kMaskAnything, search, entry), kOk);
  EXPECT_EQ(entry.size, 19);
  ASSERT_EQ(dos.FindFirst("B.TXT", kMaskAnything, search, entry), kOk);
  EXPECT_EQ(entry.size, 13);
}

// What the start-up asks of the host goes through it too: a settings file
// that cannot be read maps no drive, a program whose file may not be run is
// not the one found on PATH, and a relative drive folder with no current
// folder known is taken from the root.
TEST_F(DosHostFaultsTest, TheStartUpAsksTheHost) {
  folder.Write("bin/tarvik", "#!/bin/sh\n");
  chmod((folder / "bin/tarvik").c_str(), 0755);
  folder.Write("bin/TARVIK.CFG", "DRIVE K = .\r\n");
  struct Case {
    Call call;
    std::string path_end;
    std::string program;  // ProgramPath; "" when the PATH search finds nothing
    bool mapped;          // the DRIVE line was read
  };
  const Case cases[] = {
      {Call::kRead, "/nothing", "K:\\TARVIK", true},
      {Call::kRead, "/TARVIK.CFG", "\\TARVIK", false},
      {Call::kOpen, "/TARVIK.CFG", "\\TARVIK", false},
      {Call::kAccess, "/bin/tarvik", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path_end);
    FaultHost start;
    start.SetVariable("PATH", folder / "bin");
    start.Fail(c.call, c.path_end, EACCES);
    Dos kernel(start);
    kernel.ConfigureFromHost("tarvik", folder.path());
    EXPECT_EQ(kernel.DriveFolder('K'), c.mapped ? folder / "bin" : "");
    // Without the settings file's lines the program is under C:, the root.
    const std::string program = kernel.ProgramPath();
    EXPECT_TRUE(program.size() >= c.program.size() &&
                program.compare(program.size() - c.program.size(), c.program.size(),
                                c.program) == 0 && program.empty() == c.program.empty())
        << program;
  }

  FaultHost lost;
  lost.Fail(Call::kCurrentFolder, "", ENOENT);
  Dos kernel(lost);
  kernel.MapDrive('E', "cd/one");
  EXPECT_EQ(kernel.DriveFolder('E'), "/cd/one");
}

// The resolver's walks, counted through the host: the scan's calls on one
// listing folder (entered, its subfolders and files named, its listing
// opened, a missing name looked for, its files looked at) ask the host
// about the folder itself only as often as a change could have been missed.
// A read-only medium cannot change: the folder's read is all (one open and
// one stat of it), however often the calls revalidate; on a writable one
// each revalidation asks again.
TEST_F(DosHostFaultsTest, AReadOnlyFolderIsReadOnceAndNeverAskedAgain) {
  folder.Write("AREA/FILES.BBS", "A.TXT\r\nB.TXT\r\n");
  folder.Touch("AREA", 946684800);
  folder.Touch("", 946684800);
  struct Case {
    bool read_only;
    int area_stats;  // stats of the folder AREA
    int area_opens;  // its opens (the read, the folder held for lookups)
  };
  for (const Case& c : {Case{true, 1, 2}, Case{false, 4, 2}}) {
    SCOPED_TRACE(c.read_only ? "read-only" : "writable");
    FaultHost medium;
    medium.ReportReadOnly(c.read_only);
    Dos scan(medium);
    scan.MapDrive('D', folder.path());
    scan.SelectDrive(3);
    std::vector<std::string> names;
    ASSERT_EQ(scan.FindFolderNames("D:\\*.*", kMaskSubdirs, names), kOk);
    ASSERT_EQ(scan.ChangeDirectory("D:\\AREA"), kOk);
    ASSERT_EQ(scan.FindFolderNames("*.*", kMaskSubdirs, names), kOk);
    EXPECT_EQ(names, std::vector<std::string>{"SUB"});
    ASSERT_EQ(scan.FindFileNames("*.*", kMaskFiles, names), kOk);
    TextFiles files(scan);
    ASSERT_EQ(files.Open(1, "FILES.BBS", FileMode::kInput), kOk);
    DosSearch search;
    FindEntry entry;
    EXPECT_EQ(scan.FindFirst("D:\\AREA\\NOTHERE", kMaskAnything, search, entry), kFileNotFound);
    for (const char* name : {"D:\\AREA\\A.TXT", "D:\\AREA\\B.TXT"}) {
      ASSERT_EQ(scan.FindFirst(name, kMaskAnything, search, entry), kOk) << name;
    }
    files.CloseAll();
    EXPECT_EQ(medium.StatsOf("/AREA"), c.area_stats);
    EXPECT_EQ(medium.OpensOf("/AREA"), c.area_opens);
  }
}

}  // namespace
}  // namespace platform
