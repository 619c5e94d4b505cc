// A drive kept within its folder: links that lead out of it are not read
// through (neither the folders they lead to nor the files), their names are
// still found, links inside keep working, writes are not bound; and the
// identity of a folder, whichever path reaches it.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "tests/platform/dos_test_folder.h"
#include "tests/support/fault_host.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using tarvik::testing::FaultHost;
using tarvik::testing::TempTree;
using testing::TempFolder;
using Call = FaultHost::Call;

constexpr uint8_t kAllEntries = kReadOnly | kHidden | kSystem | kDirectory | kArchive;

// What the kernel is asked of a name.
enum class Ask { kRead, kDetails, kNames, kEnter, kWrite, kName };

const char* AskName(Ask ask) {
  switch (ask) {
    case Ask::kRead: return "read";
    case Ask::kDetails: return "details";
    case Ask::kNames: return "names";
    case Ask::kEnter: return "enter";
    case Ask::kWrite: return "write";
    case Ask::kName: return "name";
  }
  return "?";
}

class DosBoundaryTest : public ::testing::Test {
 protected:
  DosBoundaryTest() {
    outside.Write("SECRET.TXT", "secret\r\n");
    outside.Write("FILES.BBS", "SECRET.TXT  the other tree\r\n");
    cd.Write("DATA/LIST.TXT", "inside\r\n");
    cd.MakeFolder("DATA/SUB");
    const std::string out = outside.path();
    const std::string up = "../" + fs::path(out).filename().string();
    Link("DATA/LIST.TXT", "IN.TXT");         // a file inside, relative
    Link(cd / "DATA/LIST.TXT", "ABS.TXT");   // a file inside, absolute
    Link("DATA", "INDIR");                   // a folder inside
    Link(".", "SELF");                       // the folder it is in
    Link(out + "/SECRET.TXT", "OUT.TXT");    // a file outside, absolute
    Link(up + "/SECRET.TXT", "UP.TXT");      // a file outside, up and out
    Link(out, "OUTDIR");                     // a folder outside
    Link("../OUT.TXT", "DATA/BACK.TXT");     // a link inside to a link that leads out
    Link("../../" + up.substr(3), "DATA/DEEPOUT");  // a folder outside, from below
    Link("NOWHERE.TXT", "DANGLING.TXT");     // a link to nothing
    Link("LOOP2", "LOOP1");                  // a loop of links
    Link("LOOP1", "LOOP2");
  }

  void Link(const std::string& target, const std::string& name) {
    fs::create_symlink(target, cd / name);
  }

  int Run(Dos& dos, Ask ask, const std::string& name) {
    DosSearch search;
    FindEntry entry;
    switch (ask) {
      case Ask::kRead: {
        DosFile file;
        const int result = dos.Open(name, FileMode::kInput, file);
        if (result != kOk) return result;
        char buffer[64];
        size_t got = 0;
        const int read = file.Read(buffer, sizeof buffer, got);
        read_text = std::string(buffer, got);
        return read;
      }
      case Ask::kDetails: return dos.FindFirst(name, kAllEntries, search, entry);
      case Ask::kNames: return dos.FindFirstNames(name, kAllEntries, search, entry);
      case Ask::kEnter: return dos.ChangeDirectory(name);
      case Ask::kWrite: {
        DosFile file;
        return dos.Open(name, FileMode::kOutput, file);
      }
      case Ask::kName: {
        std::string host;
        return dos.Resolve(name, false, host);
      }
    }
    return -1;
  }

  TempFolder outside;
  TempFolder cd;
  std::string read_text;
};

TEST_F(DosBoundaryTest, LinksOutOfTheDriveAreNotReadThroughAndLinksInsideWork) {
  struct Case {
    Ask ask;
    std::string name;
    int kept;  // with the drive kept within its folder
    int free;  // without: every link is read through, as any program does
    std::string text = "";  // what a read gives
  };
  const std::string in = "inside\r\n", secret = "secret\r\n";
  const std::vector<Case> cases = {
      {Ask::kRead, "D:\\IN.TXT", kOk, kOk, in},
      {Ask::kRead, "D:\\ABS.TXT", kOk, kOk, in},
      {Ask::kRead, "D:\\INDIR\\LIST.TXT", kOk, kOk, in},
      {Ask::kRead, "D:\\SELF\\SELF\\DATA\\LIST.TXT", kOk, kOk, in},
      {Ask::kEnter, "D:\\INDIR\\SUB", kOk, kOk},
      {Ask::kEnter, "D:\\SELF", kOk, kOk},
      {Ask::kDetails, "D:\\IN.TXT", kOk, kOk},
      {Ask::kRead, "D:\\OUT.TXT", kNotSameDevice, kOk, secret},
      {Ask::kRead, "D:\\UP.TXT", kNotSameDevice, kOk, secret},
      {Ask::kRead, "D:\\DATA\\BACK.TXT", kNotSameDevice, kOk, secret},
      {Ask::kRead, "D:\\INDIR\\BACK.TXT", kNotSameDevice, kOk, secret},
      {Ask::kRead, "D:\\OUTDIR\\SECRET.TXT", kNotSameDevice, kOk, secret},
      {Ask::kEnter, "D:\\OUTDIR", kNotSameDevice, kOk},
      {Ask::kEnter, "D:\\DATA\\DEEPOUT", kNotSameDevice, kOk},
      {Ask::kEnter, "D:\\SELF\\OUTDIR", kNotSameDevice, kOk},
      {Ask::kNames, "D:\\OUTDIR\\*.*", kNotSameDevice, kOk},
      // The size and date of a file outside are not looked at either; a
      // search for several leaves it out.
      {Ask::kDetails, "D:\\OUT.TXT", kNotSameDevice, kOk},
      {Ask::kDetails, "D:\\OUT.*", kFileNotFound, kOk},
      {Ask::kDetails, "D:\\OUTDIR\\SECRET.TXT", kNotSameDevice, kOk},
      // Names are given: the scan says what it does not read.
      {Ask::kNames, "D:\\OUT.TXT", kOk, kOk},
      {Ask::kNames, "D:\\OUTDIR", kOk, kOk},
      {Ask::kNames, "D:\\OUT.*", kOk, kOk},
      // Links that cannot be followed are no entries at all.
      {Ask::kRead, "D:\\DANGLING.TXT", kFileNotFound, kFileNotFound},
      {Ask::kRead, "D:\\LOOP1", kFileNotFound, kFileNotFound},
      {Ask::kEnter, "D:\\LOOP2", kPathNotFound, kPathNotFound},
      // Writes are not bound (the operator's own folders may lie behind
      // links), nor is naming a file's host path.
      {Ask::kWrite, "D:\\OUTDIR\\NEW.TXT", kOk, kOk},
      {Ask::kName, "D:\\OUTDIR\\SECRET.TXT", kOk, kOk},
      {Ask::kName, "D:\\OUT.TXT", kOk, kOk},
  };
  // The drive's folder as it is, and behind a link of its own: the
  // boundary is where the folder really is.
  TempTree links("links");
  fs::create_directory_symlink(cd.path(), links / "CDROM");
  // Folder reads with entry types, and without (as iso9660 gives them).
  FaultHost untyped;
  untyped.HideEntryTypes(true);
  for (Host* host : {&Host::Real(), static_cast<Host*>(&untyped)}) {
    for (const std::string& root : {cd.path(), links / "CDROM"}) {
      for (const bool kept : {true, false}) {
        for (const Case& c : cases) {
          SCOPED_TRACE(std::string(AskName(c.ask)) + " " + c.name + (kept ? " kept" : " free") +
                       " on " + root + (host == &untyped ? " untyped" : ""));
          Dos dos(*host);
          dos.MapDrive('D', root);
          dos.SelectDrive(3);
          if (kept) dos.KeepWithinFolder(3);
          read_text.clear();
          const int result = Run(dos, c.ask, c.name);
          EXPECT_EQ(result, kept ? c.kept : c.free);
          if (c.ask == Ask::kRead && result == kOk) {
            EXPECT_EQ(read_text, c.text);
          }
        }
      }
    }
  }
  EXPECT_TRUE(fs::exists(outside / "NEW.TXT"));
}

TEST_F(DosBoundaryTest, OnlyLinksAreAskedWhereTheyLeadAndEachOnce) {
  FaultHost host;
  Dos dos(host);
  dos.MapDrive('D', cd.path());
  dos.SelectDrive(3);
  dos.KeepWithinFolder(3);
  const int before = host.RealPaths();  // the drive's own folder
  EXPECT_EQ(Run(dos, Ask::kRead, "D:\\DATA\\LIST.TXT"), kOk);
  EXPECT_EQ(Run(dos, Ask::kEnter, "D:\\DATA\\SUB"), kOk);
  EXPECT_EQ(host.RealPaths(), before);
  EXPECT_EQ(Run(dos, Ask::kRead, "D:\\IN.TXT"), kOk);
  EXPECT_EQ(Run(dos, Ask::kDetails, "D:\\IN.TXT"), kOk);
  EXPECT_EQ(Run(dos, Ask::kRead, "D:\\IN.TXT"), kOk);
  EXPECT_EQ(host.RealPaths(), before + 1);

  // The host's root holds everything: nothing is asked.
  FaultHost free_host;
  Dos whole(free_host);
  whole.MapDrive('C', "/");
  whole.SelectDrive(2);
  whole.KeepWithinFolder(2);
  const int asked = free_host.RealPaths();
  EXPECT_EQ(Run(whole, Ask::kEnter, "C:\\PROC\\SELF"), kOk);
  EXPECT_EQ(free_host.RealPaths(), asked);
}

TEST_F(DosBoundaryTest, ALinkWhoseRealPathCannotBeFoundIsNotReadThrough) {
  FaultHost host;
  Dos dos(host);
  dos.MapDrive('D', cd.path());
  dos.SelectDrive(3);
  dos.KeepWithinFolder(3);
  host.Fail(Call::kRealPath, "/IN.TXT", EACCES);
  host.Fail(Call::kRealPath, "/INDIR", ELOOP);
  EXPECT_EQ(Run(dos, Ask::kRead, "D:\\IN.TXT"), kNotSameDevice);
  EXPECT_EQ(Run(dos, Ask::kEnter, "D:\\INDIR"), kNotSameDevice);
  EXPECT_EQ(Run(dos, Ask::kRead, "D:\\ABS.TXT"), kOk);
  // The boundary let go, the same links are read through again.
  dos.KeepWithinFolder(-1);
  EXPECT_EQ(Run(dos, Ask::kRead, "D:\\IN.TXT"), kOk);
  EXPECT_EQ(Run(dos, Ask::kEnter, "D:\\INDIR"), kOk);
}

TEST_F(DosBoundaryTest, AFolderHasOneIdentityWhicheverPathReachesIt) {
  FaultHost host;
  Dos dos(host);
  dos.MapDrive('D', cd.path());
  dos.SelectDrive(3);
  const auto identity = [&dos](const std::string& folder) {
    FolderIdentity id;
    EXPECT_EQ(dos.ChangeDirectory(folder), kOk) << folder;
    EXPECT_EQ(dos.GetDirectoryIdentity(0, id), kOk) << folder;
    return id;
  };
  const FolderIdentity root = identity("D:\\");
  const FolderIdentity data = identity("D:\\DATA");
  EXPECT_NE(root, data);
  EXPECT_EQ(identity("D:\\INDIR"), data);
  EXPECT_EQ(identity("D:\\SELF\\SELF"), root);
  EXPECT_EQ(identity("D:\\INDIR\\SUB"), identity("D:\\DATA\\SUB"));
  struct stat st {};
  ASSERT_EQ(stat((cd / "DATA").c_str(), &st), 0);
  EXPECT_EQ(data.inode, static_cast<uint64_t>(st.st_ino));
  // Drive E: (4 + 1) is not there.
  FolderIdentity none;
  EXPECT_EQ(dos.GetDirectoryIdentity(5, none), kInvalidDrive);

  // A drive whose folder cannot be read has no identity to give, and has
  // it as soon as the folder can be read.
  Dos fresh(host);
  fresh.MapDrive('D', cd.path());
  host.Fail(Call::kFstat, cd.path(), EIO, 1);
  FolderIdentity id;
  EXPECT_EQ(fresh.GetDirectoryIdentity(4, id), kGeneralFailure);
  EXPECT_EQ(fresh.GetDirectoryIdentity(4, id), kOk);
  EXPECT_EQ(id, root);
}

}  // namespace
}  // namespace platform
