// The control file's ways of opening (append and replace): held by one run
// at a time, made and taken away again, started anew beside itself and
// renamed over when closed; what the host holds under a name that is no
// file; and the file made only if new. Real files, and a host that fails
// on cue where a call must fail.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "platform/text_files.h"
#include "tests/platform/dos_test_folder.h"
#include "tests/support/fault_host.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using tarvik::testing::FaultHost;
using testing::TempFolder;
using Call = FaultHost::Call;

constexpr const char* kOld = "FileArea 1\r\nEnd FileArea\r\n\r\n";
constexpr const char* kBeside = "MAX/.AREAS.CTL.tarvik-new";

class HeldFileTest : public ::testing::Test {
 protected:
  HeldFileTest() {
    folder.MakeFolder("MAX");
    dos.MapDrive('C', folder.path());
    other_dos.MapDrive('C', folder.path());
  }
  // What stands under the name, as lstat sees it: "file", "pipe", "link",
  // "none", ...
  std::string Kind(const std::string& relative) const {
    struct stat st {};
    if (lstat((folder / relative).c_str(), &st) != 0) return "none";
    if (S_ISREG(st.st_mode)) return "file";
    if (S_ISFIFO(st.st_mode)) return "pipe";
    if (S_ISLNK(st.st_mode)) return "link";
    return "other";
  }

  TempFolder folder;
  FaultHost host;
  Dos dos{host};
  TextFiles files{dos};
  // A second run of the program, in this process: its own kernel and files.
  Dos other_dos;
  TextFiles other{other_dos};
};

// One run holds the file from its opening to its closing; another is
// refused at once in either mode and writes nothing, and has it once the
// first has closed it.
TEST_F(HeldFileTest, ASecondOpeningIsRefusedUntilTheFirstCloses) {
  folder.Write("MAX/AREAS.CTL", kOld);
  for (FileMode first : {FileMode::kAppend, FileMode::kReplace}) {
    for (FileMode second : {FileMode::kAppend, FileMode::kReplace}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(first)) + "/" +
                   std::to_string(static_cast<int>(second)));
      ASSERT_EQ(files.Open(1, "C:\\MAX\\AREAS.CTL", first), kOk);
      EXPECT_EQ(other.Open(1, "C:\\MAX\\AREAS.CTL", second), kSharingViolation);
      EXPECT_FALSE(other.IsOpen(1));
      EXPECT_EQ(files.Close(1), kOk);
      EXPECT_EQ(folder.Read("MAX/AREAS.CTL"), kOld);
      EXPECT_EQ(Kind(kBeside), "none");
      ASSERT_EQ(other.Open(1, "C:\\MAX\\AREAS.CTL", second), kOk);
      EXPECT_EQ(other.Close(1), kOk);
    }
  }
  // A file one run made is held as well: the other neither writes nor
  // takes it away.
  ASSERT_EQ(files.Open(1, "C:\\MAX\\NEW.CTL", FileMode::kAppend), kOk);
  EXPECT_EQ(other.Open(1, "C:\\MAX\\NEW.CTL", FileMode::kAppend), kSharingViolation);
  EXPECT_EQ(Kind("MAX/NEW.CTL"), "file");
  EXPECT_EQ(files.WriteLine(1, "FileArea 2"), kOk);
  EXPECT_EQ(files.Close(1), kOk);
  EXPECT_EQ(folder.Read("MAX/NEW.CTL"), "FileArea 2\r\n");
}

// The lock, the new file's writing and its rename, failing on cue: a lock
// held elsewhere refuses the opening, a file system that keeps no locks is
// written unheld, and whatever fails before the rename leaves the old file
// byte for byte and nothing of ours beside it.
TEST_F(HeldFileTest, FailuresOfTheLockAndTheRenameLeaveTheOldFile) {
  constexpr const char* kControl = "/MAX/AREAS.CTL";
  constexpr const char* kNew = ".tarvik-new";
  struct Case {
    const char* name;
    Call call;
    const char* path_end;
    int error;
    int open_result;   // of the opening to replace
    int close_result;  // of the closing, after a line was written
    const char* after;  // the control file afterwards
  } cases[] = {
      {"lock held elsewhere", Call::kLock, kControl, EAGAIN, kSharingViolation, kOk, kOld},
      {"lock held (EACCES)", Call::kLock, kControl, EACCES, kSharingViolation, kOk, kOld},
      {"no locks here", Call::kLock, kControl, ENOLCK, kOk, kOk, "FileArea 9\r\n"},
      {"locks unknown", Call::kLock, kControl, EINVAL, kOk, kOk, "FileArea 9\r\n"},
      {"new file not made", Call::kOpen, kNew, EACCES, kAccessDenied, kOk, kOld},
      {"write fails", Call::kWrite, kNew, EIO, kOk, kWriteFault, kOld},
      {"sync fails", Call::kSync, kNew, EIO, kOk, kWriteFault, kOld},
      {"rename fails", Call::kRename, kControl, EIO, kOk, kWriteFault, kOld},
      {"rename: disk full", Call::kRename, kControl, ENOSPC, kOk, kDiskFull, kOld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("MAX/AREAS.CTL", kOld);
    host.Fail(c.call, c.path_end, c.error);
    EXPECT_EQ(files.Open(1, "C:\\MAX\\AREAS.CTL", FileMode::kReplace), c.open_result);
    if (c.open_result == kOk) {
      EXPECT_EQ(files.WriteLine(1, "FileArea 9"), kOk);
      EXPECT_EQ(files.Close(1), c.close_result);
    }
    EXPECT_FALSE(files.IsOpen(1));
    host.Clear();
    EXPECT_EQ(folder.Read("MAX/AREAS.CTL"), c.after);
    EXPECT_EQ(Kind(kBeside), "none");
    EXPECT_EQ(host.OpenDescriptors(), 0u);
  }
}

// A disk that fills while the new file is written: the piece that did not
// fit is taken back, and what is whole takes the old file's place, as an
// interrupted scan keeps every whole block.
TEST_F(HeldFileTest, ANewFileCutShortByAFullDiskStillTakesThePlaceWithWholePieces) {
  folder.Write("MAX/AREAS.CTL", kOld);
  ASSERT_EQ(files.Open(1, "C:\\MAX\\AREAS.CTL", FileMode::kReplace), kOk);
  host.FillDiskAfter(".tarvik-new", 20);
  EXPECT_EQ(files.WriteLine(1, "FileArea 2"), kOk);
  EXPECT_EQ(files.Flush(1), kOk);
  EXPECT_EQ(files.WriteLine(1, "FileArea 3 and more"), kOk);
  EXPECT_EQ(files.Flush(1), kDiskFull);
  EXPECT_EQ(files.Close(1), kDiskFull);
  EXPECT_EQ(folder.Read("MAX/AREAS.CTL"), "FileArea 2\r\n");
  EXPECT_EQ(Kind(kBeside), "none");
}

// A new file of ours that a killed run left beside the control file is
// taken away by the next opening; anything else under that name is not
// ours and stays, and then the file cannot be started anew.
TEST_F(HeldFileTest, ALeftOverNewFileIsTakenAwayByTheNextOpening) {
  folder.Write("MAX/AREAS.CTL", kOld);
  for (FileMode mode : {FileMode::kAppend, FileMode::kReplace}) {
    folder.Write(kBeside, "FileArea 5\r\n    Type");
    ASSERT_EQ(files.Open(1, "C:\\MAX\\AREAS.CTL", mode), kOk);
    EXPECT_EQ(Kind(kBeside), mode == FileMode::kReplace ? "file" : "none");
    EXPECT_EQ(files.Close(1), kOk);
    EXPECT_EQ(Kind(kBeside), "none");
    EXPECT_EQ(folder.Read("MAX/AREAS.CTL"), kOld);
  }
  ASSERT_EQ(mkfifo((folder / kBeside).c_str(), 0644), 0);
  ASSERT_EQ(files.Open(1, "C:\\MAX\\AREAS.CTL", FileMode::kAppend), kOk);
  EXPECT_EQ(files.StartAnew(1), kAccessDenied);
  EXPECT_EQ(files.Close(1), kOk);
  EXPECT_EQ(files.Open(1, "C:\\MAX\\AREAS.CTL", FileMode::kReplace), kAccessDenied);
  EXPECT_EQ(Kind(kBeside), "pipe");
  EXPECT_EQ(folder.Read("MAX/AREAS.CTL"), kOld);
}

// A file opened to be added to whose last line lacks its end would get one
// with the first write; started anew, the line end goes with the old file.
TEST_F(HeldFileTest, AFileStartedAnewTakesNoLineEndOfTheOldOne) {
  folder.Write("MAX/AREAS.CTL", "FileArea 3\r\nEnd FileArea");
  ASSERT_EQ(files.Open(1, "C:\\MAX\\AREAS.CTL", FileMode::kAppend), kOk);
  ASSERT_EQ(files.StartAnew(1), kOk);
  EXPECT_EQ(files.WriteLine(1, "FileArea 9"), kOk);
  EXPECT_EQ(files.Close(1), kOk);
  EXPECT_EQ(folder.Read("MAX/AREAS.CTL"), "FileArea 9\r\n");
}

// A link to a file is followed: the file is written, the link stays.
TEST_F(HeldFileTest, ALinkToAFileIsKeptAndItsFileStartedAnew) {
  folder.Write("REAL/AREAS.CTL", kOld);
  fs::create_symlink(folder / "REAL/AREAS.CTL", folder / "MAX/AREAS.CTL");
  ASSERT_EQ(files.Open(1, "C:\\MAX\\AREAS.CTL", FileMode::kReplace), kOk);
  EXPECT_EQ(other.Open(1, "C:\\REAL\\AREAS.CTL", FileMode::kAppend), kSharingViolation);
  EXPECT_EQ(files.WriteLine(1, "FileArea 4"), kOk);
  EXPECT_EQ(files.Close(1), kOk);
  EXPECT_EQ(Kind("MAX/AREAS.CTL"), "link");
  EXPECT_EQ(folder.Read("REAL/AREAS.CTL"), "FileArea 4\r\n");
  EXPECT_EQ(Kind("REAL/.AREAS.CTL.tarvik-new"), "none");
}

// What is no file under the name: told as it is by NameKind, refused by
// the openings to write (without waiting on a pipe), never made into a file
// by the make-only-if-new call, and left as it was by all of them.
TEST_F(HeldFileTest, SpecialFilesAreToldAndRefusedAndLeftAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    HostKind::Type type;
    bool link;
    const char* kind_after;
  } cases[] = {
      {"named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       HostKind::kPipe, false, "pipe"},
      {"link to /dev/null", [](const std::string& p) { fs::create_symlink("/dev/null", p); },
       HostKind::kDevice, true, "link"},
      {"link to /dev/full", [](const std::string& p) { fs::create_symlink("/dev/full", p); },
       HostKind::kDevice, true, "link"},
      {"dangling link",
       [this](const std::string& p) { fs::create_symlink(folder / "OUTSIDE/GONE.CTL", p); },
       HostKind::kNothing, true, "link"},
      {"socket",
       [](const std::string& p) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         p.copy(address.sun_path, sizeof address.sun_path - 1);
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(fd);
       },
       HostKind::kSocket, false, "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "MAX/ODD.CTL";
    c.make(path);
    HostKind kind;
    ASSERT_EQ(dos.NameKind("C:\\MAX\\ODD.CTL", kind), kOk);
    EXPECT_EQ(kind.type, c.type);
    EXPECT_EQ(kind.link, c.link);
    EXPECT_EQ(files.Open(1, "C:\\MAX\\ODD.CTL", FileMode::kAppend), kAccessDenied);
    EXPECT_EQ(files.Open(1, "C:\\MAX\\ODD.CTL", FileMode::kReplace), kAccessDenied);
    int handle = -1;
    EXPECT_EQ(dos.CreateNewFile("C:\\MAX\\ODD.CTL", kArchive, handle), kFileExists);
    EXPECT_EQ(Kind("MAX/ODD.CTL"), c.kind_after);
    EXPECT_FALSE(fs::exists(folder / "OUTSIDE"));
    fs::remove(path);
  }
  HostKind kind;
  ASSERT_EQ(dos.NameKind("C:\\MAX\\NONE.CTL", kind), kOk);
  EXPECT_EQ(kind.type, HostKind::kNothing);
  EXPECT_FALSE(kind.link);
  folder.Write("MAX/FILE.CTL", "x");
  ASSERT_EQ(dos.NameKind("C:\\MAX\\FILE.CTL", kind), kOk);
  EXPECT_EQ(kind.type, HostKind::kFile);
  ASSERT_EQ(dos.NameKind("C:\\MAX", kind), kOk);
  EXPECT_EQ(kind.type, HostKind::kFolder);
  // A file already there is not made again either; a free name is.
  int handle = -1;
  EXPECT_EQ(dos.CreateNewFile("C:\\MAX\\FILE.CTL", kArchive, handle), kFileExists);
  EXPECT_EQ(folder.Read("MAX/FILE.CTL"), "x");
  ASSERT_EQ(dos.CreateNewFile("C:\\MAX\\FREE.CTL", kArchive, handle), kOk);
  EXPECT_EQ(dos.CloseFile(handle), kOk);
  EXPECT_EQ(Kind("MAX/FREE.CTL"), "file");
}

}  // namespace
}  // namespace platform
