// The file, directory and drive primitives on a PC whose drives are real
// temporary folders.
#include "primitives/dos_files.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scripted/scripted_backend.h"
#include "tests/platform/dos_test_folder.h"

namespace tarvik {
namespace {

using platform::testing::TempFolder;

// Each test makes host files through folder and reaches them by DOS path through m: "cd/X" on the
// host is D:\X, and "c/X" is C:\X.
class DosFilesTest : public ::testing::Test {
 protected:
  DosFilesTest() : m(backend) {
    m.dos.MapDrive('C', folder / "c");
    m.dos.MapDrive('D', folder / "cd");
    folder.MakeFolder("c");
    folder.MakeFolder("cd");
    // Drives count from 0 for A, so 2 makes C the current drive.
    m.dos.SelectDrive(2);
  }

  // The order matters: m is built on backend, so backend has to be declared first, and is
  // destroyed after it.
  TempFolder folder;
  platform::ScriptedBackend backend;
  Machine m;
};

TEST_F(DosFilesTest, FilesAreFoundCountedAndSized) {
  folder.Write("cd/FILES.BBS", "listing");
  folder.Write("cd/EMPTY.TXT", "");
  folder.Write("cd/.hidden.txt", "h");
  folder.Write("cd/DIR.TXT/inner", "");  // a folder that matches *.TXT
  // Yes is -1 and no is 0, as in BASIC. A size of -1 means no file, which tells it from an empty
  // file's 0.
  struct Case {
    std::string pattern;
    int16_t exists;
    int16_t count;
    int32_t size;
  };
  const std::vector<Case> cases = {
      {"D:\\*.TXT", -1, 2, 0},       // EMPTY.TXT and the hidden HIDDEN~1.TXT, not the folder
      {"D:\\FILES.BBS", -1, 1, 7},
      {"d:\\files.bbs", -1, 1, 7},
      {"D:\\*.*", -1, 3, 0},
      {"D:\\*.ZIP", 0, 0, -1},
      {"D:\\DIR.TXT", 0, 0, -1},     // a folder is no file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FileExists(m, c.pattern), c.exists);
    EXPECT_EQ(LastError(m), 0);
    EXPECT_EQ(CountFiles(m, c.pattern), c.count);
    EXPECT_EQ(LastError(m), 0);
    // With a wildcard the size is that of one file, not a sum: D:\*.* matches files of 0, 7 and 1
    // bytes and gives 0, that of EMPTY.TXT.
    EXPECT_EQ(FileSize(m, c.pattern), c.size);
    // No match is a proper answer for FileExists and CountFiles, which leave LastError at 0.
    // FileSize has no size to give, so it reports 53.
    EXPECT_EQ(LastError(m), c.size < 0 ? 53 : 0);
    EXPECT_EQ(LastCallFailed(m), c.size < 0 ? -1 : 0);
  }
  // A missing folder is a failure of its own.
  EXPECT_EQ(FileExists(m, "D:\\NONE\\*.*"), 0);
  // 76 is a missing folder on a drive that exists, 77 a drive that is not mapped at all.
  EXPECT_EQ(LastError(m), 76);
  EXPECT_EQ(CountFiles(m, "Q:\\*.*"), 0);
  EXPECT_EQ(LastError(m), 77);
}

TEST_F(DosFilesTest, NamesArePaddedAndNeverWrittenPastTheArray) {
  folder.Write("cd/A", "");
  folder.Write("cd/LONGNAME.EXT", "");
  folder.Write("cd/readme.txt", "");
  const std::string pattern = "D:\\*.*";
  int16_t count = CountFiles(m, pattern);
  ASSERT_EQ(count, 3);
  // The caller sizes the array from the count; ReadFileNames fills what is there and does not
  // resize it.
  NameArray names(count);
  ReadFileNames(m, pattern, names);
  // Names are padded with spaces to 12 characters, the length of a full 8.3 name with its dot.
  EXPECT_EQ(names, (NameArray{"A           ", "LONGNAME.EXT", "README.TXT  "}));

  // The folder grows between the count and the read: the array stays as sized.
  folder.Write("cd/AARDVARK", "");
  NameArray small(2, "unchanged");
  ReadFileNames(m, pattern, small);
  // The names come in sorted order, so AARDVARK takes the second place and the two later names
  // find no room. Old contents are replaced whole, not overlaid.
  EXPECT_EQ(small, (NameArray{"A           ", "AARDVARK    "}));
  NameArray none;
  ReadFileNames(m, pattern, none);
  EXPECT_TRUE(none.empty());

  NameArray untouched(1, "keep");
  ReadFileNames(m, "D:\\*.NON", untouched);
  EXPECT_EQ(untouched[0], "keep");
  // Unlike CountFiles, reading names with no match sets 53, while the array keeps what it held.
  EXPECT_EQ(LastError(m), 53);
}

// All the names in one search, as the search gives them: nothing found is
// no failure, a search that fails leaves no name and its LastError.
TEST_F(DosFilesTest, AllFileNamesInOneSearch) {
  folder.Write("cd/A", "");
  folder.Write("cd/LONGNAME.EXT", "");
  folder.Write("cd/readme.txt", "");
  folder.Write("cd/SUB/inner", "");  // a folder is no file
  // This host folder is never made, so E is a mapped drive with no disc in it: 71, not the 77 of
  // an unknown drive.
  m.dos.MapDrive('E', folder / "no-disc");
  struct Case {
    std::string pattern;
    bool read;
    std::vector<std::string> names;
    int16_t last_error;
  };
  const std::vector<Case> cases = {
      {"D:\\*.*", true, {"A", "LONGNAME.EXT", "README.TXT"}, 0},
      {"D:\\*.ZIP", true, {}, 0},
      {"D:\\NOWHERE\\*.*", false, {}, 76},
      {"E:\\*.*", false, {}, 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The old entry must be gone in every case, failures too: the vector is replaced, never added
    // to.
    std::vector<std::string> names = {"stale"};
    EXPECT_EQ(ReadAllFileNames(m, c.pattern, names), c.read);
    // These names are not padded, unlike those in a NameArray.
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(LastError(m), c.last_error);
  }
}

TEST_F(DosFilesTest, SubdirectoriesLeaveOutDotEntriesAndFiles) {
  folder.Write("cd/AREA/FILES.BBS", "");
  folder.Write("cd/AREA/Z/x", "");
  folder.Write("cd/AREA/B/x", "");
  folder.Write("cd/AREA/.hidden dir/x", "");
  folder.Write("cd/AREA/FILE.TXT", "");
  folder.MakeFolder("cd/EMPTY");

  EXPECT_EQ(CountSubdirs(m, "D:\\AREA\\*.*"), 3);  // B, Z and the hidden one
  EXPECT_EQ(LastError(m), 0);
  NameArray names(3);
  ReadSubdirNames(m, "D:\\AREA\\*.*", names);
  // A host name that does not fit DOS gets a short alias, and sorts by it: HIDDEN~1 comes between
  // B and Z.
  EXPECT_EQ(names, (NameArray{"B           ", "HIDDEN~1    ", "Z           "}));
  NameArray two(2);
  ReadSubdirNames(m, "D:\\AREA\\*.*", two);
  EXPECT_EQ(two, (NameArray{"B           ", "HIDDEN~1    "}));

  // A folder with nothing but "." and "..".
  EXPECT_EQ(CountSubdirs(m, "D:\\EMPTY\\*.*"), 0);
  EXPECT_EQ(LastError(m), 0);
  NameArray nothing(1, "keep");
  ReadSubdirNames(m, "D:\\EMPTY\\*.*", nothing);
  EXPECT_EQ(nothing[0], "keep");
  // As with files, counting none is no failure but reading none is 53, whether the search met only
  // dot entries or, as in the root below, nothing.
  EXPECT_EQ(LastError(m), 53);
  // No match at all in the root (no dot entries there).
  EXPECT_EQ(CountSubdirs(m, "D:\\Q*.*"), 0);
  EXPECT_EQ(LastError(m), 0);
  ReadSubdirNames(m, "D:\\Q*.*", nothing);
  EXPECT_EQ(LastError(m), 53);
}

TEST_F(DosFilesTest, FileInfoOfFilesAndFolders) {
  folder.Write("cd/Y2K.TXT", "twelve bytes");
  tm local{};
  // tm counts years from 1900 and months from 0, so 99 and 11 are December 1999. A tm_isdst of -1
  // lets mktime find out about summer time itself, and the even 58 seconds fit the two-second
  // steps of a DOS file time.
  local.tm_year = 99;
  local.tm_mon = 11;
  local.tm_mday = 31;
  local.tm_hour = 23;
  local.tm_min = 59;
  local.tm_sec = 58;
  local.tm_isdst = -1;
  folder.Touch("cd/Y2K.TXT", mktime(&local));
  FileInfoRecord info;
  // The record is in local time, the same as the tm above.
  GetFileInfo(m, "D:\\Y2K.TXT", info);
  EXPECT_EQ(LastError(m), 0);
  EXPECT_EQ(info.Year, 1999);
  EXPECT_EQ(info.Month, 12);
  EXPECT_EQ(info.Day, 31);
  EXPECT_EQ(info.Hour, 23);
  EXPECT_EQ(info.Minute, 59);
  EXPECT_EQ(info.Second, 58);
  EXPECT_EQ(info.Size, 12);
  EXPECT_EQ(info.Attribute, platform::kArchive);

  folder.MakeFolder("cd/SUB");
  GetFileInfo(m, "D:\\SUB", info);
  EXPECT_EQ(info.Attribute, platform::kDirectory);
  EXPECT_EQ(info.Size, 0);

  FileInfoRecord missing = info;
  GetFileInfo(m, "D:\\MISSING.TXT", missing);
  // Year 0 is the mark of a file not found. The other fields keep their old values, so a caller
  // has to look at Year or LastError before using them.
  EXPECT_EQ(missing.Year, 0);
  EXPECT_EQ(missing.Month, info.Month);  // the rest as it was
  EXPECT_EQ(LastError(m), 53);

  FileInfoRecord refused = info;
  GetFileInfo(m, std::string(65, 'A'), refused);
  // A name of 65 characters is over the limit of 64 and is refused before the record is touched:
  // here even Year stays, and only LastError tells of the failure.
  EXPECT_EQ(refused.Year, info.Year);
  EXPECT_EQ(LastError(m), 64);
}

TEST_F(DosFilesTest, CreateOpenAndCloseByHandle) {
  folder.Write("c/OLD.TXT", std::string(500, 'x'));
  // Creating over an existing file empties it: 500 bytes become 0.
  CreateEmptyFile(m, "C:\\OLD.TXT");
  EXPECT_EQ(LastError(m), 0);
  EXPECT_EQ(FileSize(m, "C:\\OLD.TXT"), 0);

  CreateEmptyFile(m, "C:\\TEST.$$$");
  EXPECT_EQ(LastError(m), 0);
  EXPECT_TRUE(folder.Exists("c/TEST.$$$"));
  int16_t handle = 0;
  OpenHandle(m, "C:\\TEST.$$$", handle);
  // DOS keeps handles 0 to 4 for its standard devices, so the first one a program gets is 5.
  EXPECT_GE(handle, 5);
  EXPECT_EQ(LastError(m), 0);
  CloseHandle(m, handle);
  EXPECT_EQ(LastError(m), 0);
  CloseHandle(m, handle);  // closed already
  EXPECT_EQ(LastError(m), 52);
  // Handle 2 is standard error; closing it is refused with the same 52 as a handle that is not
  // open.
  CloseHandle(m, 2);
  EXPECT_EQ(LastError(m), 52);

  OpenHandle(m, "C:\\NOTHERE.TXT", handle);
  // A failed open overwrites the caller's handle with -1, so an old number can not be used by
  // mistake.
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(LastError(m), 53);
  CreateEmptyFile(m, "C:\\NODIR\\TEST.$$$");
  EXPECT_EQ(LastError(m), 76);
  folder.MakeFolder("c/BBS");
  CreateEmptyFile(m, "C:\\BBS");  // a folder of that name exists
  // An existing folder in the way is 75, a missing folder on the path 76.
  EXPECT_EQ(LastError(m), 75);
  CreateEmptyFile(m, "");
  // An empty name is refused as a bad name, 64, like one that is too long.
  EXPECT_EQ(LastError(m), 64);
}

TEST_F(DosFilesTest, ReadOnlyRefusalsAreToldApart) {
  folder.Write("c/RO/LOCKED.TXT", "x");
  // The temporary folder has to be open to other users, or the unprivileged one could not even
  // reach RO. RO itself can then be read and searched but takes no new files.
  chmod(folder.path().c_str(), 0755);
  chmod((folder / "c/RO").c_str(), 0555);
  chmod((folder / "c/RO/LOCKED.TXT").c_str(), 0444);
  bool skipped = false;
  // As somebody whom permission bits stop, when we are root.
  std::string failures = platform::testing::AsUnprivileged(
      [&] {
        // Failures are gathered as text and handed back, and the test compares that text with an
        // empty string afterwards.
        std::string f;
        platform::ScriptedBackend own_backend;
        Machine own(own_backend);
        own.dos.MapDrive('C', folder / "c");
        CreateEmptyFile(own, "C:\\RO\\LOCKED.TXT");
        // The same call gives 87 when the file itself is read-only and 67 when its folder takes no
        // new file; opening the read-only file gives 75.
        platform::testing::Check(f, LastError(own) == 87, "read-only file: 87");
        CreateEmptyFile(own, "C:\\RO\\NEW.TXT");
        platform::testing::Check(f, LastError(own) == 67, "folder takes no file: 67");
        int16_t handle = 0;
        OpenHandle(own, "C:\\RO\\LOCKED.TXT", handle);
        platform::testing::Check(f, handle == -1 && LastError(own) == 75, "open refused: 75");
        return f;
      },
      skipped);
  if (skipped) GTEST_SKIP() << "no unprivileged user to check permission bits with";
  EXPECT_EQ(failures, "");
  // The refused create must not have emptied the file.
  EXPECT_EQ(folder.Read("c/RO/LOCKED.TXT"), "x");
}

TEST_F(DosFilesTest, DrivesAndDirectories) {
  folder.Write("c/BBS/FILES/x", "");
  // The drive comes back as the code of its letter: 67 is C, 68 is D.
  EXPECT_EQ(CurrentDrive(m), 67);
  // An empty drive name asks about the current drive. The answer starts with a backslash and has
  // no drive letter.
  EXPECT_EQ(CurrentDir(m, ""), "\\");
  ChangeDir(m, "C:\\BBS\\FILES");
  EXPECT_EQ(LastError(m), 0);
  EXPECT_EQ(CurrentDir(m, "C"), "\\BBS\\FILES");
  EXPECT_EQ(CurrentDir(m, "c:"), "\\BBS\\FILES");
  ChangeDir(m, "D:\\");  // another drive: C stays current
  EXPECT_EQ(LastError(m), 0);
  EXPECT_EQ(CurrentDrive(m), 67);
  ChangeDir(m, "C:\\NOPE");
  EXPECT_EQ(LastError(m), 76);
  // A failed change leaves the directory as it was.
  EXPECT_EQ(CurrentDir(m, "C"), "\\BBS\\FILES");
  // An empty string means failure, since even the root gives a backslash.
  EXPECT_EQ(CurrentDir(m, "Q"), "");
  EXPECT_EQ(LastError(m), 77);
  EXPECT_EQ(CurrentDir(m, "1"), "");

  struct Case {
    std::string drive;
    int16_t valid;
  };
  for (const Case& c : std::vector<Case>{{"D", -1}, {"d:", -1}, {"Q", 0}, {"", 0}, {"%", 0}}) {
    EXPECT_EQ(DriveValid(m, c.drive), c.valid) << c.drive;
    // Asking about a drive must leave the current one selected, whether the answer is yes or no.
    EXPECT_EQ(CurrentDrive(m), 67) << c.drive;
  }
  SelectDrive(m, "d:");
  EXPECT_EQ(LastError(m), 0);
  EXPECT_EQ(CurrentDrive(m), 68);
  SelectDrive(m, "Q");
  EXPECT_EQ(LastError(m), 77);
  // A failed selection keeps the drive chosen before.
  EXPECT_EQ(CurrentDrive(m), 68);
  SelectDrive(m, "");
  // An empty drive name is 82 here, where CurrentDir takes it for the current drive and DriveValid
  // answers 0.
  EXPECT_EQ(LastError(m), 82);
  SetLastError(m, 5);
  EXPECT_EQ(LastError(m), 5);
}

TEST_F(DosFilesTest, DriveWithoutADiscFailsQuietly) {
  folder.Write("cd/AREA/FILES.BBS", "x");
  EXPECT_EQ(FileExists(m, "D:\\AREA\\FILES.BBS"), -1);
  // The mapping stays while the folder behind it goes, which is how a drive without a disc looks.
  // The call above shows that the path worked until then.
  std::filesystem::remove_all(folder / "cd");
  NameArray names(2, "keep");
  FileInfoRecord info;
  // Set to something other than 0, so that the 0 after GetFileInfo must come from the call.
  info.Year = 2000;
  int16_t handle = 0;
  // Each entry makes its call and checks what the caller is left with: 0, -1, or an array still as
  // it was. Calls that give nothing back return true, and LastError alone judges them.
  const std::vector<std::pair<std::string, std::function<bool()>>> calls = {
      {"FileExists", [&] { return FileExists(m, "D:\\AREA\\FILES.BBS") == 0; }},
      {"FileSize", [&] { return FileSize(m, "D:\\AREA\\FILES.BBS") == -1; }},
      {"GetFileInfo", [&] { GetFileInfo(m, "D:\\AREA\\FILES.BBS", info); return info.Year == 0; }},
      {"CountFiles", [&] { return CountFiles(m, "D:\\AREA\\*.*") == 0; }},
      {"ReadFileNames", [&] { ReadFileNames(m, "D:\\*.*", names); return names[0] == "keep"; }},
      {"CountSubdirs", [&] { return CountSubdirs(m, "D:\\*.*") == 0; }},
      {"ReadSubdirNames", [&] { ReadSubdirNames(m, "D:\\*.*", names); return names[0] == "keep"; }},
      {"CreateEmptyFile", [&] { CreateEmptyFile(m, "D:\\TEST.$$$"); return true; }},
      {"OpenHandle", [&] { OpenHandle(m, "D:\\AREA\\FILES.BBS", handle); return handle == -1; }},
      {"ChangeDir", [&] { ChangeDir(m, "D:\\AREA"); return true; }},
  };
  for (const auto& [name, call] : calls) {
    EXPECT_TRUE(call()) << name;
    EXPECT_EQ(LastError(m), 71) << name;
  }
  EXPECT_EQ(DriveValid(m, "D"), -1);  // selecting a drive does not touch its disc
}

TEST(ValidPathNameTest, RulesAsWritten) {
  struct Case {
    std::string name;
    int16_t valid;
  };
  // The last part must name something, so "C:", "C:\" and a trailing backslash fail. Each part may
  // have one dot, not at its start: "A.B\C.D" passes, "A.B.C" and ".X" do not. Bytes from 0x80 up
  // are allowed, but spaces, wildcards, forward slashes and the DOS separators are not, and the
  // whole name may have 64 characters.
  const std::vector<Case> cases = {
      {"C:\\BBS\\TEST.$$$", -1},
      {"\\BBS\\FILES", -1},
      {"FILES.BBS", -1},
      {"c:files.bbs", -1},
      {"C:\\LONGERTHANEIGHT.TEXT", -1},  // lengths are not checked
      {"C:\\\x80\xff.\xe5", -1},
      {"A.B\\C.D", -1},
      {"C:", 0},
      {"C:\\", 0},
      {"..\\X", 0},
      {".X", 0},
      {"C:\\\\BBS", 0},
      {"C:\\A.B.C", 0},
      {"C:\\MY FILES", 0},
      {"C:\\A\\.B", 0},
      {"C:.B", 0},
      {"1:\\X", 0},
      {"C\\:X", 0},
      {"X:\\A:B", 0},
      {"C:\\BBS\\", 0},
      {"C:\\A*.TXT", 0},
      {"C:\\A?.TXT", 0},
      {"C:/BBS", 0},
      {"A|B", 0},
      {"A<B", 0},
      {"A>B", 0},
      {"A+B", 0},
      {"A=B", 0},
      {"A;B", 0},
      {"A,B", 0},
      {"A[B]", 0},
      {"A\"B", 0},
      {"A\tB", 0},
      {"", 0},
      {std::string(64, 'A'), -1},
      {std::string(65, 'A'), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidPathName(c.name), c.valid) << c.name;
}

TEST(ProgramPathTest, ThroughTheDriveMapOrEmpty) {
  TempFolder folder;
  folder.Write("BBS/tarvik", "");
  platform::ScriptedBackend backend;
  Machine m(backend);
  // No drive is mapped and no start is set yet, so there is no DOS path to give.
  EXPECT_EQ(ProgramPath(m), "");
  m.dos.MapDrive('C', folder.path());
  m.dos.SetStart(folder / "BBS/tarvik", folder.path());
  SetLastError(m, 9);
  // The host path is turned back into a DOS one: the folder mapped as C becomes the root, and the
  // name goes to upper case.
  EXPECT_EQ(ProgramPath(m), "C:\\BBS\\TARVIK");
  EXPECT_EQ(LastError(m), 9);  // not touched
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// A failed search keeps the DOS result behind its LastError, so a message
// can name the reason without searching again.
TEST_F(DosFilesTest, AFailedSearchKeepsItsDosResult) {
  folder.Write("cd/FILES.BBS", "listing");
  m.dos.MapDrive('E', folder / "no-disc");
  // last_error is what the primitive reports, result what DOS itself said. The two differ for a
  // name refused beforehand: 64 with kOk.
  struct Case {
    std::function<void()> call;
    int16_t last_error;
    int result;
  };
  const std::vector<Case> cases = {
      {[&] { static_cast<void>(CountFiles(m, "D:\\NOWHERE\\*.BBS")); }, 76,
       platform::kPathNotFound},
      {[&] { static_cast<void>(CountSubdirs(m, "D:\\NOWHERE\\*.*")); }, 76,
       platform::kPathNotFound},
      {[&] { static_cast<void>(CountFiles(m, "E:\\*.BBS")); }, 71, platform::kDriveNotReady},
      {[&] { static_cast<void>(CountSubdirs(m, "E:\\*.*")); }, 71, platform::kDriveNotReady},
      {[&] { static_cast<void>(CountFiles(m, "D:\\*.ZIP")); }, 0,
       platform::kOk},  // nothing found is no failure
      {[&] { static_cast<void>(CountFiles(m, "D:\\FILES.BBS")); }, 0, platform::kOk},
      {[&] { static_cast<void>(CountFiles(m, "")); }, 64,
       platform::kOk},  // refused before DOS is asked
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // What the call before left must not show through.
    static_cast<void>(CountFiles(m, "E:\\*.BBS"));
    // LastError and LastDosResult are both read after this one call, since a further search would
    // replace them.
    cases[i].call();
    EXPECT_EQ(LastError(m), cases[i].last_error);
    EXPECT_EQ(LastDosResult(m), cases[i].result);
  }
}

}  // namespace
}  // namespace tarvik
