// The area numbers already in use: the FileArea lines of a control file as
// Maximus's compiler reads them, and what counts as a collision for a scan
// that adds to it.
#include "driver/free_areas.h"

#include <string>
#include <vector>

#include "tests/driver/driver_fixture.h"

namespace tarvik::testing {
namespace {

TEST(FreeAreas, FileAreaNumbersOfAControlFile) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<int16_t> numbers;
  };
  const std::vector<Case> cases = {
      {"Blocks", "FileArea 100\r\nEnd FileArea\r\n\r\nFileArea 7\r\nEnd FileArea\r\n", {7, 100}},
      {"CaseBlanksAndComment", "  fileAREA\t118 % the last\r\n\tFILEAREA 9;x\r\n", {9, 118}},
      {"UnixLineEnds", "FileArea 12\nEnd FileArea\nFileArea 12\n", {12}},
      {"NamesAndWords",
       "FileArea GAMES\r\nFileArea 12abc\r\nFileAreas 5\r\nFileArea\r\n% FileArea 3\r\n"
       "Download D:\\FileArea 4\r\n",
       {}},
      {"ZeroAndHuge", "FileArea 0\r\nFileArea 99999999\r\n", {32767}},
      {"Empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRig rig;
    rig.c_drive.Write("AREAS.CTL", c.text);
    EXPECT_EQ(ReadAreaNumbers(rig.machine, "C:\\AREAS.CTL"), c.numbers);
  }
  DriverRig rig;
  EXPECT_TRUE(ReadAreaNumbers(rig.machine, "C:\\MISSING.CTL").empty());
}

// Only a scan that adds to the file can collide: with the file's numbers
// from STARTAREA on, or with a listing from STARTAREA on that no area of
// it accounts for; the next number is above all of them.
TEST(FreeAreas, CollisionsOfAScanThatAdds) {
  struct Case {
    const char* name;
    bool adding;
    std::vector<int16_t> areas;
    std::vector<int> listings;  // FILES<n>.BBS in STORAGE
    int16_t start;
    bool collides;
    int16_t next;  // the number offered, when they collide
  };
  const std::vector<Case> cases = {
      {"StartedAnew", false, {}, {12, 13}, 12, false, 0},
      {"AboveTheFile", true, {1, 5, 11}, {1, 5, 11}, 12, false, 12},
      {"AtTheHighest", true, {1, 11}, {}, 11, true, 12},
      {"OrphanAtStart", true, {1}, {12}, 12, true, 13},
      {"OrphanFarAbove", true, {1}, {400}, 12, true, 401},
      {"OrphanBelowStart", true, {1}, {3}, 12, false, 12},
      {"ListingOfAnArea", true, {1, 30}, {30}, 31, false, 31},
      {"Both", true, {1, 20}, {25}, 10, true, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRig rig;
    rig.c_drive.MakeFolder("MAX/FILES");
    for (const int n : c.listings) {
      rig.c_drive.Write("MAX/FILES/FILES" + std::to_string(n) + ".BBS", "");
    }
    rig.run.settings.STORAGE = "C:\\MAX\\FILES\\";
    rig.run.settings.CTLFILE = "C:\\MAX\\AREAS.CTL";
    rig.run.settings.STARTAREA = c.start;
    rig.run.AddingToControlFile = c.adding;
    rig.run.ControlFileAreas = c.areas;
    const AreaCollision collision = FindAreaCollision(rig.context);
    EXPECT_EQ(collision.collides, c.collides);
    if (c.collides) {
      EXPECT_EQ(collision.next, c.next);
    }
  }
}

}  // namespace
}  // namespace tarvik::testing
