// The drive map: DRIVE lines, the defaults, and the start folders shown
// through the map.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "platform/dos/drive_map.h"
#include "tests/platform/dos_test_folder.h"
#include "tests/support/fault_host.h"

namespace platform {
namespace {

using testing::TempFolder;

TEST(DriveLineTest, DriveLinesAreReadAndJunkIsLeftAlone) {
  struct Case {
    std::string line;
    bool is_drive_line;
    char letter;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"DRIVE D = /media/cdrom", true, 'D', "/media/cdrom"},
      {"drive e=/Media/CD Rom/", true, 'E', "/Media/CD Rom"},  // case and spaces kept
      {"  DRIVE\tF: = cd\r", true, 'F', "/etc/tarvik/cd"},      // relative to the file
      {"DRIVE G = ../discs/./one", true, 'G', "/etc/discs/one"},
      {"DRIVE X =", true, 'X', ""},                             // removes the drive
      {"DRIVE Q = \"/with quotes\"", true, 'Q', "/with quotes"},
      {"DRIVES = 4", false, 0, ""},
      {"DRIVE 1 = /x", false, 0, ""},
      {"DRIVE D /x", false, 0, ""},
      {"DRIVE", false, 0, ""},
      {"% DRIVE D = /x", false, 0, ""},
      {"CDROM=D:", false, 0, ""},
      {std::string("\x01\xff\x00junk", 7), false, 0, ""},
      {"", false, 0, ""},
  };
  for (const Case& c : cases) {
    char letter = 0;
    std::string folder;
    EXPECT_EQ(ParseDriveLine(c.line, "/etc/tarvik", letter, folder), c.is_drive_line) << c.line;
    if (c.is_drive_line) {
      EXPECT_EQ(letter, c.letter) << c.line;
      EXPECT_EQ(folder, c.folder) << c.line;
    }
  }
}

TEST(DriveLineTest, DefaultsComeFromDiscMounts) {
  const std::string mounts =
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "/dev/sr0 /media/cd\\040rom iso9660 ro 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sr1 /media/a udf ro 0 0\n"
      "garbage\n";
  EXPECT_EQ(DiscMountPoints(mounts), (std::vector<std::string>{"/media/a", "/media/cd rom"}));
  DriveFolders drives = DefaultDrives(mounts);
  EXPECT_EQ(drives[2], "/");
  EXPECT_EQ(drives[3], "/media/a");
  EXPECT_EQ(drives[4], "/media/cd rom");
  EXPECT_EQ(drives[5], "");

  ApplyDriveLines("DRIVE C =\r\nDRIVE D = /srv/cd\r\n\x1a" "DRIVE E = /after/eof\r\n", "/", drives);
  EXPECT_EQ(drives[2], "");
  EXPECT_EQ(drives[3], "/srv/cd");
  EXPECT_EQ(drives[4], "/media/cd rom");
}

// Images a user mounts without root, through FUSE, count as CDs as the
// kernel's iso9660 and udf do; other FUSE file systems do not.
TEST(DriveLineTest, FuseMountedImagesAreDiscs) {
  struct Case {
    const char* type;
    bool disc;
  };
  const std::vector<Case> cases = {
      {"iso9660", true},          {"udf", true},           {"fuse.fuseiso", true},
      {"fuse.iso9660", true},     {"fuse.fuseiso9660", true}, {"fuse.udf", true},
      {"fuse.sshfs", false},      {"fuse", false},         {"fuseblk", false},
      {"ext4", false},            {"isofs", false},        {"fuse.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDiscType(c.type), c.disc) << c.type;
  const std::string mounts =
      "/dev/sda1 / ext4 rw 0 0\n"
      "fuseiso /home/op/cds/b fuse.fuseiso ro,nosuid 0 0\n"
      "sshfs#x /home/op/remote fuse.sshfs rw 0 0\n"
      "/dev/loop0 /home/op/cds/a iso9660 ro 0 0\n";
  EXPECT_EQ(DiscMountPoints(mounts),
            (std::vector<std::string>{"/home/op/cds/a", "/home/op/cds/b"}));
  EXPECT_EQ(MountType(mounts, "/home/op/cds/b/GAMES"), "fuse.fuseiso");
  EXPECT_EQ(MountType(mounts, "/home/op/cds/bb"), "ext4");  // not below /home/op/cds/b
  EXPECT_EQ(MountType(mounts, "/home/op/cds/a"), "iso9660");
  EXPECT_EQ(MountType("", "/srv"), "");
}

// --list-drives: letter, folder, file system, and whether it can be written;
// a folder that is not there says why.
TEST(DriveLineTest, DriveListLines) {
  TempFolder folder;
  folder.MakeFolder("cd");
  const std::string root = (folder / "cd");
  const std::string mounts = "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + root + " iso9660 ro 0 0\n";
  Host& host = Host::Real();
  EXPECT_EQ(DriveListLine(host, 'D', root, mounts), "D: " + root + " (iso9660, read-write)");
  EXPECT_EQ(DriveListLine(host, 'E', root + "/gone", mounts),
            "E: " + root + "/gone (No such file or directory)");
  EXPECT_EQ(DriveListLine(host, 'C', root, ""), "C: " + root + " (read-write)");  // no mount known
  // What the file system says is asked of the host.
  tarvik::testing::FaultHost medium;
  medium.ReportReadOnly(true);
  EXPECT_EQ(DriveListLine(medium, 'D', root, mounts), "D: " + root + " (iso9660, read-only)");
}

TEST(DriveLineTest, ProgramFoundOnThePathWithoutFollowingLinks) {
  TempFolder folder;
  folder.Write("bin/tarvik", "#!/bin/sh\n");
  chmod((folder / "bin/tarvik").c_str(), 0755);
  folder.Write("other/tarvik", "not executable");
  symlink((folder / "bin/tarvik").c_str(), (folder / "linked").c_str());
  const std::string path = folder / "none" + ":" + folder / "other" + ":" + folder / "bin";
  Host& host = Host::Real();
  EXPECT_EQ(FindProgramFile(host, "tarvik", "/", path), folder / "bin/tarvik");
  EXPECT_EQ(FindProgramFile(host, "missing", "/", path), "");
  EXPECT_EQ(FindProgramFile(host, "./bin/../bin/tarvik", folder.path(), ""), folder / "bin/tarvik");
  EXPECT_EQ(FindProgramFile(host, folder / "linked", "/", ""), folder / "linked");
}

TEST(DriveMapTest, SettingsFileBesideTheProgramMapsTheDrives) {
  TempFolder folder;
  folder.Write("bbs/tarvik", "");
  folder.Write("bbs/TARVIK.CFG",
               "% TARVIK settings\r\nCDROM=D:\r\nDRIVE C = .\r\nDRIVE d: = ../Disc One\r\n"
               "DRIVE X =\r\nDRIVES=9\r\n\x01\x02 junk\r\nDRIVE E = /nowhere/Mixed\r\n");
  folder.Write("Disc One/Files/FILES.BBS", "");
  folder.MakeFolder("elsewhere");
  Dos dos;
  dos.ConfigureFromHost(folder / "bbs/tarvik", folder / "Disc One/Files");
  EXPECT_EQ(dos.DriveFolder('C'), folder / "bbs");
  EXPECT_EQ(dos.DriveFolder('D'), folder / "Disc One");
  EXPECT_EQ(dos.DriveFolder('E'), "/nowhere/Mixed");
  EXPECT_EQ(dos.DriveFolder('X'), "");
  EXPECT_EQ(dos.ProgramPath(), "C:\\TARVIK");
  EXPECT_EQ(dos.CurrentDrive(), 3);
  std::string cwd;
  ASSERT_EQ(dos.GetCurrentDirectory(0, cwd), kOk);
  EXPECT_EQ(cwd, "FILES");

  // A start folder under no drive gets the next free letter.
  Dos other;
  other.ConfigureFromHost(folder / "bbs/tarvik", folder / "elsewhere");
  int letter = other.CurrentDrive();
  EXPECT_GT(letter, 4);
  EXPECT_EQ(other.DriveFolder(static_cast<char>('A' + letter)), folder / "elsewhere");
  ASSERT_EQ(other.GetCurrentDirectory(0, cwd), kOk);
  EXPECT_EQ(cwd, "");
}

TEST(DriveMapTest, SettingsFileInTheStartFolderWhenNoneIsBesideTheProgram) {
  TempFolder folder;
  folder.Write("bin/tarvik", "");
  folder.Write("work/tarvik.cfg", "DRIVE C =\nDRIVE K = .\nDRIVE L = cd\n");
  folder.Write("work/cd/A/B/x", "");
  Dos dos;
  dos.ConfigureFromHost(folder / "bin/tarvik", folder / "work");
  EXPECT_EQ(dos.DriveFolder('K'), folder / "work");
  EXPECT_EQ(dos.DriveFolder('L'), folder / "work/cd");
  EXPECT_EQ(dos.CurrentDrive(), 'K' - 'A');
  std::string cwd;
  ASSERT_EQ(dos.GetCurrentDirectory(0, cwd), kOk);
  EXPECT_EQ(cwd, "");
  // C: was removed, so the program's folder, under no drive, takes that letter.
  EXPECT_EQ(dos.DriveFolder('C'), folder / "bin");
  EXPECT_EQ(dos.ProgramPath(), "C:\\TARVIK");
}

// A settings file named by the caller replaces the one beside the program:
// its DRIVE lines count (relative to its own folder), the other file's do
// not, and its DOS name comes through the map, an alias for a long name and
// a letter of its own for a folder under no drive.
TEST(DriveMapTest, NamedSettingsFileGivesTheDrivesAndItsDosName) {
  TempFolder folder;
  folder.Write("bin/tarvik", "");
  folder.Write("bin/TARVIK.CFG", "DRIVE Q = .\n");
  folder.Write("etc/simtel-cd-96.cfg", "DRIVE C =\nDRIVE K = ../bbs\nDRIVE L = cd\n");
  folder.MakeFolder("bbs");
  folder.MakeFolder("etc/cd");
  Dos dos;
  dos.ConfigureFromHost(folder / "bin/tarvik", folder / "bbs", folder / "etc/simtel-cd-96.cfg");
  EXPECT_EQ(dos.DriveFolder('Q'), "");
  EXPECT_EQ(dos.DriveFolder('K'), folder / "bbs");
  EXPECT_EQ(dos.DriveFolder('L'), folder / "etc/cd");
  const std::string path = dos.SettingsPath();
  ASSERT_EQ(path.size(), 15u) << path;
  EXPECT_EQ(path.substr(1), ":\\SIMTEL~1.CFG") << path;
  EXPECT_EQ(dos.DriveFolder(path[0]), folder / "etc");

  // Without one, the file beside the program gives the drives, and is the
  // settings file.
  Dos plain;
  plain.ConfigureFromHost(folder / "bin/tarvik", folder / "bbs");
  EXPECT_EQ(plain.DriveFolder('Q'), folder / "bin");
  EXPECT_EQ(plain.SettingsPath(), "Q:\\TARVIK.CFG");

  // None beside the program (an installed tarvik): the one in the start
  // folder gives both the drives and the settings.
  folder.Write("usr/bin/tarvik", "");
  folder.Write("bbs/tarvik.cfg", "DRIVE K = .\n");
  Dos installed;
  installed.ConfigureFromHost(folder / "usr/bin/tarvik", folder / "bbs");
  EXPECT_EQ(installed.DriveFolder('K'), folder / "bbs");
  EXPECT_EQ(installed.SettingsPath(), "K:\\TARVIK.CFG");

  // No settings file anywhere: no path.
  Dos bare;
  bare.ConfigureFromHost(folder / "usr/bin/tarvik", folder / "etc/cd");
  EXPECT_EQ(bare.SettingsPath(), "");
}

// A host path given in the settings: its DOS name through the deepest drive,
// folders that are there by their DOS names (aliases too), the rest upper-
// cased; none under no drive, and no letter given out for it.
TEST(DriveMapTest, HostPathsShownThroughTheDrives) {
  TempFolder folder;
  folder.MakeFolder("root/bbs/Long Folder Name");
  folder.MakeFolder("root/cd");
  Dos dos;
  dos.MapDrive('C', folder / "root");
  dos.MapDrive('D', folder / "root/cd");
  const std::string root = folder / "root";
  EXPECT_EQ(dos.ShowHostPath(root + "/bbs/Long Folder Name/"), "C:\\BBS\\LONGFO~1\\");
  EXPECT_EQ(dos.ShowHostPath(root + "/bbs/areas.ctl"), "C:\\BBS\\AREAS.CTL");
  EXPECT_EQ(dos.ShowHostPath(root + "/cd"), "D:\\");
  EXPECT_EQ(dos.ShowHostPath(root + "/new/files/"), "C:\\NEW\\FILES\\");
  EXPECT_EQ(dos.ShowHostPath(root + "/bbs/../cd/x"), "D:\\X");
  EXPECT_EQ(dos.ShowHostPath("/elsewhere/files/"), "");
  EXPECT_EQ(dos.ShowHostPath("C:\\BBS"), "");
  EXPECT_EQ(dos.FreeDriveLetter(), 'E');
  EXPECT_EQ(dos.DriveFolder('E'), "");
}

TEST(DriveMapTest, StartPathsShownThroughTheDeepestDrive) {
  TempFolder folder;
  folder.Write("root/BBS/Long Program Name", "");
  folder.MakeFolder("root/cd/Sub");
  Dos dos;
  dos.MapDrive('C', folder / "root");
  dos.MapDrive('D', folder / "root/cd");
  dos.SetStart(folder / "root/BBS/Long Program Name", folder / "root/cd/Sub");
  EXPECT_EQ(dos.ProgramPath(), "C:\\BBS\\LONGPR~1");
  EXPECT_EQ(dos.CurrentDrive(), 3);
  std::string cwd;
  ASSERT_EQ(dos.GetCurrentDirectory(0, cwd), kOk);
  EXPECT_EQ(cwd, "SUB");

  Dos bare;  // no program path known: nothing to show
  bare.MapDrive('C', folder / "root");
  bare.SetStart("", folder / "root");
  EXPECT_EQ(bare.ProgramPath(), "");
  EXPECT_EQ(bare.CurrentDrive(), 2);
}

}  // namespace
}  // namespace platform
