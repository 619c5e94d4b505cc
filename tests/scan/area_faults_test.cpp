// An area is its output listing and its block, made in that order: a read or
// a write of either that fails leaves no block and no listing for the area,
// takes back what it put on the disk, and ends the scan with the area's
// number still to be given.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scan_fixture.h"

namespace tarvik::testing {
namespace {

using Call = FaultHost::Call;

class AreaFaultsTest : public ScanTest {
 protected:
  // Two areas: 12 in the root, 13 in \GAMES, each with a short listing.
  void TwoAreas() {
    cd.Write("FILES.BBS", "ROOT.ZIP     a file in the root\r\n");
    cd.Write("ROOT.ZIP", "");
    cd.Write("GAMES/FILES.BBS", "GAME.ZIP     a game\r\n");
    cd.Write("GAMES/GAME.ZIP", "");
  }
};

TEST_F(AreaFaultsTest, AFailedListingOrBlockLeavesNeitherHalfOfTheArea) {
  struct Case {
    const char* what;
    std::function<void(FaultHost&)> fault;
    const char* message;  // the box's first line
    bool first_area_made;
  };
  const std::vector<Case> cases = {
      {"the first listing's write fails",
       [](FaultHost& h) { h.Fail(Call::kWrite, "FILES12.BBS", ENOSPC); },
       "The output listing can not be written:", false},
      {"the second listing's write fails",
       [](FaultHost& h) { h.Fail(Call::kWrite, "FILES13.BBS", ENOSPC); },
       "The output listing can not be written:", true},
      {"the first listing fills the disk part way",
       [](FaultHost& h) { h.FillDiskAfter("FILES12.BBS", 10); },
       "The output listing can not be written:", false},
      {"the CD's listing can not be read",
       [](FaultHost& h) { h.Fail(Call::kRead, "/GAMES/FILES.BBS", EIO); },
       "The listing can not be read:", true},
      // The listing is whole on the disk by then: it goes again.
      {"the first block's write fails after its listing",
       [](FaultHost& h) { h.Fail(Call::kWrite, "AREAS.CTL", ENOSPC); },
       "The control file can not be written:", false},
      {"the first block fits only in part",
       [](FaultHost& h) { h.FillDiskAfter("AREAS.CTL", 100); },
       "The control file can not be written:", false},
      {"the second block fits only in part",
       [this](FaultHost& h) {
         h.FillDiskAfter("AREAS.CTL", Block(12, "D:\\", "D:\\").size() + 100);
       },
       "The control file can not be written:", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* file : {"AREAS.CTL", "CD/FILES12.BBS", "CD/FILES13.BBS"}) {
      std::filesystem::remove(bbs / (std::string("MAX/") + file));
    }
    TwoAreas();
    run.settings.STARTAREA = 12;
    run.AbortFlag = 0;
    host.Clear();
    c.fault(host);
    bool shown = false;
    backend.After(1).Then([&] { shown = ScreenHas(c.message) && ScreenHas("ends here"); });
    backend.Key(keys::kEnter);
    Walk();
    host.Clear();
    EXPECT_TRUE(shown) << Dump();
    EXPECT_EQ(run.AbortFlag, -1);
    EXPECT_EQ(open_after_walk, 1);
    const int next = c.first_area_made ? 13 : 12;
    // The next area is the one the control file has no block of.
    EXPECT_EQ(run.settings.STARTAREA, next);
    EXPECT_EQ(Control(), c.first_area_made ? Block(12, "D:\\", "D:\\") : "");
    EXPECT_EQ(HasListing(12), c.first_area_made);
    EXPECT_FALSE(HasListing(13));
    if (c.first_area_made) {
      EXPECT_EQ(Listing(12), "ROOT.ZIP     a file in the root\r\n");
    }
  }
}

TEST_F(AreaFaultsTest, ABlockThatFailsLeavesAnAppendedFileByteForByte) {
  // DOS editors end a text file with Ctrl-Z; the one write that fails must
  // not take it away.
  struct Case {
    const char* what;
    std::string before;
  };
  const std::vector<Case> cases = {
      {"ended by Ctrl-Z", "FileArea 3\r\nEnd FileArea\r\n\r\n\x1a"},
      {"a Ctrl-Z alone", "\x1a"},
      {"a last line without its end", "FileArea 3\r\nEnd FileArea"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool part_way : {false, true}) {
      bbs.Write("MAX/AREAS.CTL", c.before);
      cd.Write("FILES.BBS", "ROOT.ZIP     a file in the root\r\n");
      cd.Write("ROOT.ZIP", "");
      run.settings.STARTAREA = 12;
      run.AbortFlag = 0;
      host.Clear();
      // The block's write fails, at once or after a part of it; the byte
      // given back by the cut fits again.
      if (part_way) {
        host.FillDiskAfter("AREAS.CTL", 20);
      } else {
        host.Fail(Call::kWrite, "AREAS.CTL", ENOSPC, 1);
      }
      backend.After(1).Key(keys::kEnter);
      Walk(/*append=*/true);
      host.Clear();
      EXPECT_EQ(Control(), c.before) << "part way: " << part_way;
      EXPECT_FALSE(HasListing(12));
      EXPECT_EQ(run.settings.STARTAREA, 12);
    }
  }
  // Once there is room, the same file takes the block after its own lines.
  bbs.Write("MAX/AREAS.CTL", cases[0].before);
  Walk(/*append=*/true);
  EXPECT_EQ(Control(), "FileArea 3\r\nEnd FileArea\r\n\r\n" + Block(12, "D:\\", "D:\\"));
}

TEST_F(AreaFaultsTest, AListingThatIsThereIsReplacedOnlyWhenWhole) {
  // FILES12.BBS is there already (an update's area, or a number the
  // operator chose to write over): until the new one is whole on the disk,
  // the old one keeps every byte, and nothing is left beside it.
  const std::string old_listing = "OLD.ZIP      the listing as it was\r\n";
  const std::string beside = "MAX/CD/.FILES12.BBS.tarvik-new";
  struct Case {
    const char* what;
    std::function<void(FaultHost&)> fault;
    const char* message;  // the box's first line; null for none
  };
  const std::vector<Case> cases = {
      {"the new listing's write fails",
       [](FaultHost& h) { h.Fail(Call::kWrite, ".FILES12.BBS.tarvik-new", ENOSPC); },
       "The output listing can not be written:"},
      {"the new listing fills the disk part way",
       [](FaultHost& h) { h.FillDiskAfter(".FILES12.BBS.tarvik-new", 10); },
       "The output listing can not be written:"},
      {"the CD's listing can not be read",
       [](FaultHost& h) { h.Fail(Call::kRead, "/FILES.BBS", EIO); },
       "The listing can not be read:"},
      {"the new listing can not be put on the disk",
       [](FaultHost& h) { h.Fail(Call::kSync, ".FILES12.BBS.tarvik-new", EIO); },
       "The output listing can not be written:"},
      {"the new listing can not take the old one's name",
       [](FaultHost& h) { h.Fail(Call::kRename, "FILES12.BBS", EACCES); },
       "The output listing can not be written:"},
      {"no fault", [](FaultHost&) {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(bbs / "MAX/AREAS.CTL");
    bbs.Write("MAX/CD/FILES12.BBS", old_listing);
    std::filesystem::permissions(bbs / "MAX/CD/FILES12.BBS", std::filesystem::perms(0640));
    cd.Write("FILES.BBS", "ROOT.ZIP     a file in the root\r\n");
    cd.Write("ROOT.ZIP", "");
    run.settings.STARTAREA = 12;
    run.AbortFlag = 0;
    host.Clear();
    c.fault(host);
    bool shown = false;
    if (c.message != nullptr) {
      backend.After(1).Then([&] { shown = ScreenHas(c.message) && ScreenHas("ends here"); });
      backend.Key(keys::kEnter);
    }
    Walk();
    host.Clear();
    EXPECT_FALSE(bbs.Exists(beside));
    EXPECT_EQ(std::filesystem::status(bbs / "MAX/CD/FILES12.BBS").permissions(),
              std::filesystem::perms(0640));
    if (c.message == nullptr) {
      EXPECT_EQ(Listing(12), "ROOT.ZIP     a file in the root\r\n");
      EXPECT_EQ(Control(), Block(12, "D:\\", "D:\\"));
      continue;
    }
    EXPECT_TRUE(shown) << Dump();
    EXPECT_EQ(run.AbortFlag, -1);
    EXPECT_EQ(Listing(12), old_listing);
    EXPECT_EQ(Control(), "");
  }
  // A new listing left beside by a run that was killed goes with the next
  // one written there.
  bbs.Write(beside, "half a listi");
  std::filesystem::remove(bbs / "MAX/AREAS.CTL");
  run.settings.STARTAREA = 12;
  Walk();
  EXPECT_FALSE(bbs.Exists(beside));
  EXPECT_EQ(Listing(12), "ROOT.ZIP     a file in the root\r\n");
}

}  // namespace
}  // namespace tarvik::testing
