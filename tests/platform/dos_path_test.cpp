// The parse of DOS names against the drive table: drives, the current
// directory, "." and "..", separators, wildcards in the last part; and one
// DosPath used for name after name, as the kernel does, never keeping a
// part of an earlier name or of a current directory changed since.
#include "platform/dos/dos_path.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/dos_errors.h"

namespace platform {
namespace {

struct Case {
  std::string name;
  int result;
  int drive;
  std::vector<std::string> parts;
  bool folder;  // names a folder (ends with a separator, or a bare drive)
  bool wild;    // the last part holds a wildcard
};

// Parses each name into the same DosPath and checks all of it.
void ExpectParses(const DriveTable& drives, DosPath& path, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ParseDosPath(c.name, drives, path), c.result);
    if (c.result != kOk) continue;
    EXPECT_EQ(path.drive, c.drive);
    EXPECT_EQ(path.parts, c.parts);
    EXPECT_EQ(path.ends_with_separator, c.folder);
    EXPECT_EQ(path.wild_last, c.wild);
  }
}

// C: (the work folder) and D: (the CD) mapped, D: current.
DriveTable CdAndWorkDrives() {
  DriveTable drives;
  drives.Map(2, "/host/c");
  drives.Map(3, "/host/cd");
  drives.Select(3);
  return drives;
}

TEST(DosPathTest, NamesParseAgainstTheDriveTableOneAfterAnother) {
  DriveTable drives = CdAndWorkDrives();
  drives.SetDirectory(3, {"GAMES", "ARCADE"});
  drives.SetDirectory(2, {"MAX"});
  using V = std::vector<std::string>;
  DosPath path;
  ExpectParses(drives, path,
               {
                   {"FILES.BBS", kOk, 3, V{"GAMES", "ARCADE", "FILES.BBS"}, false, false},
                   {"*.ZIP", kOk, 3, V{"GAMES", "ARCADE", "*.ZIP"}, false, true},
                   {"\\OTHER\\A?.TXT", kOk, 3, V{"OTHER", "A?.TXT"}, false, true},
                   // Relative again after an absolute name wrote over the parts.
                   {"FILES.BBS", kOk, 3, V{"GAMES", "ARCADE", "FILES.BBS"}, false, false},
                   {"..\\..\\X", kOk, 3, V{"X"}, false, false},
                   {"FILES.BBS", kOk, 3, V{"GAMES", "ARCADE", "FILES.BBS"}, false, false},
                   {"..\\PUZZLE\\.\\P.ZIP", kOk, 3, V{"GAMES", "PUZZLE", "P.ZIP"}, false, false},
                   {"A*\\..", kOk, 3, V{"GAMES", "ARCADE"}, false, false},
                   {"SUB\\A*\\..", kOk, 3, V{"GAMES", "ARCADE", "SUB"}, false, false},
                   {"c:FILES.BBS", kOk, 2, V{"MAX", "FILES.BBS"}, false, false},
                   {"C:", kOk, 2, V{"MAX"}, true, false},
                   {"D:", kOk, 3, V{"GAMES", "ARCADE"}, true, false},
                   {"D:\\", kOk, 3, V{}, false, false},  // the root: no parts at all
                   {"D:/GAMES/F.ZIP", kOk, 3, V{"GAMES", "F.ZIP"}, false, false},
                   {"", kOk, 3, V{"GAMES", "ARCADE"}, true, false},
                   {"..\\..\\..", kPathNotFound, 0, {}, false, false},
                   {"A\\\\B", kPathNotFound, 0, {}, false, false},
                   {"BAD\x01NAME", kPathNotFound, 0, {}, false, false},
                   {"E:\\X", kInvalidDrive, 0, {}, false, false},
                   {"1:\\X", kInvalidDrive, 0, {}, false, false},
                   {"FILES.BBS", kOk, 3, V{"GAMES", "ARCADE", "FILES.BBS"}, false, false},
               });
  // The current directory changes: the next relative name sees it.
  drives.SetDirectory(3, {"UTILS"});
  ExpectParses(drives, path, {{"FILES.BBS", kOk, 3, V{"UTILS", "FILES.BBS"}, false, false}});
  drives.SetDirectory(3, {"GAMES", "BOARD"});
  ExpectParses(drives, path,
               {{"FILES.BBS", kOk, 3, V{"GAMES", "BOARD", "FILES.BBS"}, false, false},
                {"..\\ARCADE\\F.ZIP", kOk, 3, V{"GAMES", "ARCADE", "F.ZIP"}, false, false},
                {"F.ZIP", kOk, 3, V{"GAMES", "BOARD", "F.ZIP"}, false, false}});
  drives.Map(3, "/host/other");  // a drive mapped again starts at its root
  ExpectParses(drives, path, {{"F.ZIP", kOk, 3, V{"F.ZIP"}, false, false}});
}

// An absolute name on a drive at its root (the output folder of a scan on
// C:, while the scan walks D:) writes over a current directory copied from
// another drive.
TEST(DosPathTest, AnAbsoluteNameOnADriveAtItsRootLeavesNoPartInTheNextRelativeName) {
  DriveTable drives = CdAndWorkDrives();
  drives.SetDirectory(3, {"GAMES"});
  using V = std::vector<std::string>;
  DosPath path;
  ExpectParses(drives, path,
               {{"FILES.BBS", kOk, 3, V{"GAMES", "FILES.BBS"}, false, false},
                {"C:\\MAX\\FILES\\X.BBS", kOk, 2, V{"MAX", "FILES", "X.BBS"}, false, false},
                {"FILES.BBS", kOk, 3, V{"GAMES", "FILES.BBS"}, false, false}});
}

// Names of one folder one after another (the files of a listing), among
// changes of drive and of the current directory, failed names and names
// with dots or separators in their last part: each gives the folder its
// text names now, whatever was parsed into the same DosPath before.
TEST(DosPathTest, NamesOfOneFolderOneAfterAnotherSeeEveryChangeOfWhatTheyAreNamedFrom) {
  DriveTable drives = CdAndWorkDrives();
  drives.SetDirectory(3, {"GAMES"});
  drives.SetDirectory(2, {"MAX"});
  using V = std::vector<std::string>;
  DosPath path;
  ExpectParses(drives, path,
               {
                   {"D:\\GAMES\\A.ZIP", kOk, 3, V{"GAMES", "A.ZIP"}, false, false},
                   {"D:\\GAMES\\B*.ZIP", kOk, 3, V{"GAMES", "B*.ZIP"}, false, true},
                   {"D:\\GAMES\\C.ZIP", kOk, 3, V{"GAMES", "C.ZIP"}, false, false},
                   {"D:\\GAMES\\..", kOk, 3, V{}, false, false},
                   {"D:\\GAMES\\X.ZIP", kOk, 3, V{"GAMES", "X.ZIP"}, false, false},
                   {"D:\\GAMES\\.", kOk, 3, V{"GAMES"}, false, false},
                   {"D:\\GAMES\\SUB\\D.ZIP", kOk, 3, V{"GAMES", "SUB", "D.ZIP"}, false, false},
                   {"D:\\GAMES\\BAD\x01", kPathNotFound, 0, {}, false, false},
                   {"D:\\GAMES\\E.ZIP", kOk, 3, V{"GAMES", "E.ZIP"}, false, false},
                   {"D:\\GAMES\\..\\F.ZIP", kOk, 3, V{"F.ZIP"}, false, false},
                   {"D:\\GAMES\\..\\G.ZIP", kOk, 3, V{"G.ZIP"}, false, false},
                   {"SUB\\A.ZIP", kOk, 3, V{"GAMES", "SUB", "A.ZIP"}, false, false},
                   {"SUB\\B.ZIP", kOk, 3, V{"GAMES", "SUB", "B.ZIP"}, false, false},
                   {"\\SUB\\C.ZIP", kOk, 3, V{"SUB", "C.ZIP"}, false, false},
               });
  // The same text from another current drive, and from another current
  // directory, names another folder.
  ExpectParses(drives, path, {{"SUB\\A.ZIP", kOk, 3, V{"GAMES", "SUB", "A.ZIP"}, false, false}});
  drives.Select(2);
  ExpectParses(drives, path,
               {{"SUB\\B.ZIP", kOk, 2, V{"MAX", "SUB", "B.ZIP"}, false, false},
                {"\\SUB\\C.ZIP", kOk, 2, V{"SUB", "C.ZIP"}, false, false}});
  drives.Select(3);
  ExpectParses(drives, path,
               {{"\\SUB\\D.ZIP", kOk, 3, V{"SUB", "D.ZIP"}, false, false},
                {"D:\\GAMES\\E.ZIP", kOk, 3, V{"GAMES", "E.ZIP"}, false, false}});
  drives.Select(2);
  drives.SetDirectory(2, {"MAX", "FILES"});
  ExpectParses(drives, path,
               {{"SUB\\A.ZIP", kOk, 2, V{"MAX", "FILES", "SUB", "A.ZIP"}, false, false}});
  drives.SetDirectory(2, {});
  ExpectParses(drives, path, {{"SUB\\B.ZIP", kOk, 2, V{"SUB", "B.ZIP"}, false, false}});
  // A drive no longer there is refused, even for a folder parsed before.
  ExpectParses(drives, path, {{"D:\\GAMES\\F.ZIP", kOk, 3, V{"GAMES", "F.ZIP"}, false, false}});
  drives.Map(3, "");
  ExpectParses(drives, path, {{"D:\\GAMES\\G.ZIP", kInvalidDrive, 0, {}, false, false}});
}

}  // namespace
}  // namespace platform
