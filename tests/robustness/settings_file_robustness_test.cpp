// A TARVIK.CFG that is not what the operator meant to write: random bytes, a
// huge file, NULs and overlong lines. The program starts, the form shows what
// fits in each field, and nothing is lost or crashes.
#include <sys/stat.h>

#include <ostream>
#include <string>

#include "tests/robustness/robustness_rig.h"

namespace tarvik::testing {
namespace {

struct BadSettingsCase {
  const char* name;
  std::string (*file)();
};

// Named in test output by its case name.
void PrintTo(const BadSettingsCase& c, std::ostream* os) { *os << c.name; }

std::string RandomFile() { return RandomBytes(64 * 1024, 1995); }

// Nearly the most a settings file may hold (1 MiB): a few good lines around
// one line of a million characters.
std::string HugeFile() {
  return CrLf({"CDROM=D", "TYPE=" + std::string(1000 * 1000, 'T'), "ACCESS=NORMAL"});
}

// NULs around and inside lines, a line of 800 KB, and lines with no line end
// at all but a lone CR.
std::string NulsAndOverlongLines() {
  std::string file;
  file += std::string("\0\0CDROM=D\0\0\r\n", 13);
  file += std::string("TYPE=CD\0ROM\r\n", 13);
  file += "STORAGE=C:\\" + std::string(800 * 1024, 'S') + "\r\n";
  file += std::string(200000, '\0') + "\r\n";
  file += "ACCESS=NORMAL\rFILESBBS=FILES.BBS";
  return file;
}

class BadSettingsFile : public ::testing::TestWithParam<BadSettingsCase> {};

// The form comes up with every label in place; Esc and Y leave the program
// normally. The file is never changed.
TEST_P(BadSettingsFile, FormShowsAndProgramLeavesNormally) {
  RobustRig rig;
  const std::string file = GetParam().file();
  rig.c_drive.Write("TARVIK.CFG", file);
  std::string form;
  rig.backend.Then([&] { form = rig.Dump(); }).Key(keys::kEsc);
  rig.backend.Key("y");
  EXPECT_EQ(RunProgram(rig.context), 0);
  EXPECT_TRUE(rig.run.ProgramEnded);
  EXPECT_TRUE(rig.backend.Showed("Thank you for using ...."));
  for (const char* label : {"CD-ROM Drive to search:", "Location to place FILES###.BBS:",
                            "Location and *.CTL name desired:", "Name of files containing lists:",
                            "STARTING Column Number:", "<F10> to accept settings"}) {
    EXPECT_NE(form.find(label), std::string::npos) << label << "\n" << form;
  }
  EXPECT_EQ(rig.c_drive.Read("TARVIK.CFG"), file);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsFile,
    ::testing::Values(BadSettingsCase{"RandomBytes", RandomFile},
                      BadSettingsCase{"NearlyAMegabyte", HugeFile},
                      BadSettingsCase{"NulsAndOverlongLines", NulsAndOverlongLines}),
    [](const ::testing::TestParamInfo<BadSettingsCase>& info) { return info.param.name; });

// What fits: a value longer than its field shows its first characters in
// the field's width, and the frame and the labels beside it stay whole.
TEST(BadSettingsFile, OverlongValuesShowWhatFitsInTheirFields) {
  RobustRig rig;
  rig.c_drive.Write("TARVIK.CFG", HugeFile());
  std::string type_field, after_type, cdrom;
  rig.backend.Then([&] {
    cdrom = rig.Text(3, 38, 1);
    type_field = rig.Text(3, 51, 23);
    after_type = rig.Text(3, 74, 7);
  }).Key(keys::kEsc);
  rig.backend.Key("y");
  EXPECT_EQ(RunProgram(rig.context), 0);
  EXPECT_EQ(cdrom, "D");
  EXPECT_EQ(type_field, std::string(23, 'T'));
  EXPECT_EQ(after_type.find('T'), std::string::npos) << after_type;
}

TEST(BadSettingsFile, NulsAtLineEndsAreTrimmedAndOverlongStorageIsRefused) {
  RobustRig rig;
  // Good settings first; the bad lines after them win.
  rig.c_drive.Write("TARVIK.CFG", GoodSettingsFile() + NulsAndOverlongLines());
  std::string cdrom, type, storage, after_storage;
  rig.backend.Then([&] {
    cdrom = rig.Text(3, 38, 1);
    type = rig.Text(3, 51, 6);
    storage = rig.Text(5, 38, 35);
    after_storage = rig.Text(5, 73, 8);
  });
  // F10: the whole form is tested; the 800 KB long storage folder cannot
  // exist and is refused with a message that waits for a key.
  rig.backend.Key(keys::kF10);
  std::string message;
  rig.backend.Then([&] { message = rig.Dump(); }).Key("x");
  rig.backend.Key(keys::kEsc).Key("y");
  EXPECT_EQ(RunProgram(rig.context), 0);
  EXPECT_EQ(cdrom, "D");
  EXPECT_EQ(type, std::string("CD\0ROM", 6));
  EXPECT_EQ(storage, "C:\\" + std::string(32, 'S'));
  EXPECT_EQ(after_storage.find('S'), std::string::npos) << after_storage;
  EXPECT_NE(message.find("Please edit \"Location to place FILES###.BBS\" on Edit Screen."),
            std::string::npos)
      << message;
  // No scan ran.
  EXPECT_FALSE(rig.backend.Showed("File(s) Found"));
  EXPECT_FALSE(rig.c_drive.Exists("MAX/FILES/FILES12.BBS"));
}

// Larger than the most a settings file may hold (1 MiB): none of it is read,
// its DRIVE lines neither, so no form comes up that would take C: as the
// host's root. A box says why, and the program ends with status 2.
TEST(BadSettingsFile, LargerThanAMegabyteIsRefusedWithABox) {
  RobustRig rig;
  const std::string file =
      GoodSettingsFile() + CrLf({"TYPE=" + std::string(10 * 1024 * 1024, 'T')});
  rig.c_drive.Write("TARVIK.CFG", file);
  std::string box;
  rig.backend.Then([&] { box = rig.Dump(); }).Key("x");
  EXPECT_EQ(RunProgram(rig.context), 2);
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_TRUE(rig.run.ProgramEnded);
  for (const char* line : {"The settings file can not be read:", "TARVIK.CFG",
                           "(larger than 1 MiB)", "Press <ANY KEY> to continue."}) {
    EXPECT_NE(box.find(line), std::string::npos) << line << "\n" << box;
  }
  EXPECT_FALSE(rig.backend.Showed("<F10> to accept settings"));
  EXPECT_TRUE(rig.backend.Showed("Thank you for using ...."));
  EXPECT_EQ(rig.run.settings.TYPE, "");
  EXPECT_EQ(rig.c_drive.Read("TARVIK.CFG"), file);
  EXPECT_FALSE(rig.c_drive.Exists("MAX/AREAS.CTL"));
}

// Something called TARVIK.CFG that cannot be read as a file: a folder, or a
// named pipe (which would wait for a writer for ever). The form comes up
// with the empty values, as without a settings file.
TEST(SettingsFileThatIsNoFile, FolderOrPipeGivesTheEmptyForm) {
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a named pipe" : "a folder");
    RobustRig rig;
    if (pipe) {
      ASSERT_EQ(mkfifo((rig.c_drive / "TARVIK.CFG").c_str(), 0644), 0);
    } else {
      rig.c_drive.MakeFolder("TARVIK.CFG");
    }
    std::string cdrom, type;
    rig.backend.Then([&] {
      cdrom = rig.Text(3, 38, 1);
      type = rig.Text(3, 51, 23);
    }).Key(keys::kEsc);
    rig.backend.Key("y");
    EXPECT_EQ(RunProgram(rig.context), 0);
    EXPECT_TRUE(rig.backend.ScriptDone());
    EXPECT_EQ(cdrom, " ");
    EXPECT_EQ(type, std::string(23, ' '));
  }
}

}  // namespace
}  // namespace tarvik::testing
