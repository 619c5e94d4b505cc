// Areas Maximus will not read as meant: the faults of a block, the progress
// line of the area, and the box that lists the areas when the CD-ROM is done.
#include "scan/area_notices.h"

#include <string>
#include <vector>

#include "scan/area_block.h"
#include "scan_fixture.h"

namespace tarvik::testing {
namespace {

using AreaNoticesTest = ScanTest;

TEST_F(AreaNoticesTest, FaultsOfABlock) {
  const std::string path99(99, 'P');  // Download line of 119 characters
  struct Case {
    const char* name;
    std::string description, download, file_list, type;
    std::vector<std::string> faults;
  };
  const std::vector<Case> cases = {
      {"clean", "D:\\GAMES", "D:\\GAMES", "C:\\MAX\\CD\\FILES12.BBS", "CD", {}},
      {"percent in a typed Desc", "Games 100% free", "D:\\GAMES", "C:\\F.BBS", "CD",
       {"Desc holds '%': Maximus ends the value there"}},
      {"both in the folder's path", "D:\\SALE%95\\A;B", "D:\\SALE%95\\A;B", "C:\\F.BBS", "CD",
       {"Desc holds '%': Maximus ends the value there",
        "Desc holds ';': Maximus ends the value there",
        "Download holds '%': Maximus ends the value there",
        "Download holds ';': Maximus ends the value there"}},
      {"semicolon in the FileList", "X", "D:\\X", "C:\\A;B\\F.BBS", "CD",
       {"FileList holds ';': Maximus ends the value there"}},
      {"value of 99 characters fits", "X", path99, "C:\\F.BBS", "CD", {}},
      {"value of 100 characters", path99 + "D", path99 + "D", "C:\\F.BBS", "CD",
       {"Desc line of 120 characters: Maximus cuts it after 119",
        "Download line of 120 characters: Maximus cuts it after 119"}},
      {"long Type", "X", "D:\\X", "C:\\F.BBS", std::string(100, 'T'),
       {"Type line of 120 characters: Maximus cuts it after 119"}},
      // The settings' own % and ; are told when the settings are accepted.
      {"comment in the Type", "X", "D:\\X", "C:\\F.BBS", "CD;X", {}},
  };
  for (const Case& c : cases) {
    run.settings.TYPE = c.type;
    EXPECT_EQ(BlockFaults(run.settings, c.description, {c.download, "C:\\UP\\", c.file_list}),
              c.faults)
        << c.name;
    for (const std::string& fault : c.faults) EXPECT_LE(fault.size(), 60u) << fault;
  }
}

TEST_F(AreaNoticesTest, AreaIsWrittenAndNotedOnTheScreenWithoutAKey) {
  cd.Write("SALE%95/FILES.BBS", "");
  cd.Write("TOOLS/FILES.BBS", "");
  Walk();
  // The block as always, and the next area made without a key pressed.
  EXPECT_EQ(Control(),
            Block(12, "D:\\SALE%95", "D:\\SALE%95") + Block(13, "D:\\TOOLS", "D:\\TOOLS"));
  EXPECT_EQ(Rows(3, 6), (std::vector<std::string>{
                            "D:\\SALE%95", "Found FILES.BBS.",
                            "Transferring FILES.BBS to C:\\MAX\\CD\\FILES12.BBS now.",
                            "Area 12: Desc holds '%': Maximus ends the value there"}))
      << Dump();
  EXPECT_EQ(Row(7), "Area 12: Download holds '%': Maximus ends the value there");
  ASSERT_EQ(run.AreaNotices.size(), 2u);
  EXPECT_EQ(run.AreaNotices[1].area, 12);
  EXPECT_EQ(run.AreaNotices[1].reason, "Download holds '%': Maximus ends the value there");
}

TEST_F(AreaNoticesTest, EightLevelsDeepTheLinesAreTooLong) {
  // Eight folders of full 8.3 names below the root: a path of 106
  // characters, Desc and Download lines of 126.
  std::string folders, path = "D:";
  for (int level = 1; level <= 8; ++level) {
    const std::string name = "LEVEL00" + std::to_string(level) + ".DIR";
    folders += (level > 1 ? "/" : "") + name;
    path += "\\" + name;
  }
  cd.Write(folders + "/FILES.BBS", "");
  Walk();
  EXPECT_EQ(Control(), Block(12, path, path));
  EXPECT_EQ(Rows(21, 22), (std::vector<std::string>{
                              "Area 12: Desc line of 126 characters: Maximus cuts it after 119",
                              "Area 12: Download line of 126 characters: Maximus cuts it after "
                              "119"}))
      << Dump();
  EXPECT_EQ(run.AreaNotices.size(), 2u);
}

class NoticesBoxTest : public ScanTest {
 protected:
  // The box's lines, read while it waits for its key.
  std::vector<std::string> BoxLines(void (*show)(Context&) = ShowAreaNotices) {
    std::vector<std::string> lines;
    backend.Then([&] {
      for (int row = 1; row <= 25; ++row) {
        // The text between the box's sides, without the blanks round it.
        const std::string text = platform::ScreenReader(machine).Row(row);
        const size_t left = text.find('\xba');
        const size_t right = text.rfind('\xba');
        if (left == right) continue;
        const std::string inside = text.substr(left + 1, right - left - 1);
        const size_t first = inside.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        lines.push_back(inside.substr(first, inside.find_last_not_of(' ') - first + 1));
      }
    }).Key("x");
    show(context);
    return lines;
  }
};

TEST_F(NoticesBoxTest, EveryNotedAreaWithItsNumberAndReason) {
  machine.console.ClearScreen();
  NoteArea(context, 12, "Desc holds '%': Maximus ends the value there");
  NoteArea(context, 15, "list came out empty");
  // An area not made is named by its folder, not by a number it never got.
  NoteSkippedArea(context, 16, "D:\\A~1 has a name Maximus for UNIX cannot read");
  EXPECT_EQ(Row(3), "Area skipped: D:\\A~1 has a name Maximus for UNIX cannot read");
  const uint16_t before = machine.video.Read(80 * 12 + 40);
  EXPECT_EQ(BoxLines(), (std::vector<std::string>{
                            "Maximus will not read these areas as meant:",
                            "Area 12: Desc holds '%': Maximus ends the value there",
                            "Area 15: list came out empty",
                            "Area skipped: D:\\A~1 has a name Maximus for UNIX cannot read",
                            "Press <ANY KEY> to continue."}));
  EXPECT_TRUE(run.AreaNotices.empty());
  // The box is gone, what it covered given back.
  EXPECT_EQ(machine.video.Read(80 * 12 + 40), before);
  EXPECT_TRUE(backend.ScriptDone());
}

TEST_F(NoticesBoxTest, ManyAreasGiveTheFirstOnesAndHowManyMore) {
  struct Case {
    int areas;
    int notices_each;
    std::string last_line;
  };
  for (const Case& c : {Case{16, 1, "Area 27: x"}, Case{17, 1, "... and 2 more areas"},
                        Case{8, 2, "Area 19: x"},
                        // An area shown in part counts among the areas left out.
                        Case{9, 2, "... and 2 more areas"}, Case{10, 2, "... and 3 more areas"},
                        Case{300, 1, "... and 285 more areas"}}) {
    for (int area = 12; area < 12 + c.areas; ++area) {
      for (int n = 0; n < c.notices_each; ++n) NoteArea(context, static_cast<int16_t>(area), "x");
    }
    const std::vector<std::string> lines = BoxLines();
    // With the box's empty line, 19 lines: all a box holds.
    ASSERT_EQ(lines.size(), 18u) << c.areas << "\n" << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "Area 12: x");
    EXPECT_EQ(lines[16], c.last_line) << c.areas << " areas";
  }
}

// The folders a scan gave no area: all of them when they fit, else the
// first ones and how many more; the list stays for the batch run's lines.
TEST_F(NoticesBoxTest, SkippedFoldersAreListedAndCounted) {
  for (const int folders : {1, 16, 17, 40}) {
    run.SkippedFolders.clear();
    for (int i = 0; i < folders; ++i) {
      NoteSkippedFolder(context, "D:\\F" + std::to_string(i), "more than 8 levels below the root");
    }
    const std::vector<std::string> lines = BoxLines(ShowSkippedFolders);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "No area was made of these folders of the CD-ROM:");
    EXPECT_EQ(lines[1], "D:\\F0: more than 8 levels below the root");
    EXPECT_EQ(lines.back(), "Press <ANY KEY> to continue.");
    EXPECT_EQ(lines.size(), std::min(folders, 16) + 2u) << folders;
    if (folders > 16) {
      EXPECT_EQ(lines[16], "... and " + std::to_string(folders - 15) + " more folders");
    }
    EXPECT_EQ(run.SkippedFolders.size(), static_cast<size_t>(folders));
  }
  // A folder name too long for the box is cut there, with a mark.
  run.SkippedFolders.clear();
  NoteSkippedFolder(context, "D:\\" + std::string(90, 'L'), "more than 8 levels below the root");
  const std::vector<std::string> lines = BoxLines(ShowSkippedFolders);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "D:\\" + std::string(66, 'L') + "...");
}

}  // namespace
}  // namespace tarvik::testing
