// ADDFILES: the files of a folder that no entry names added after the
// converted listing, in both modes, with and without their true sizes and
// dates, for DOS Maximus and Maximus for UNIX; folders with files but no
// listing listed from their files; the notices of what was added and of the
// archives that could not be read.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "scan_fixture.h"
#include "tests/support/archive_maker.h"

namespace tarvik::testing {
namespace {

const std::string kMargin = Spaces(31);

// A line as the true size and date make it: name column, size in 14 to 21,
// date in 24 to 31, the rest from column 34 (nothing after the date when
// there is no rest).
std::string Dated(std::string name, size_t size, const std::string& date,
                  const std::string& rest) {
  name.resize(12, ' ');
  const std::string digits = std::to_string(size);
  const std::string line = name + " " + Spaces(8 - static_cast<int>(digits.size())) + digits +
                           "  " + date + (rest.empty() ? "" : "  " + rest);
  return line;
}

std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

class AddedFilesTest : public ScanTest {
 protected:
  AddedFilesTest() {
    run.settings.ADDFILES = -1;
    // A listing that names one file of its folder; four more no entry
    // names: described by the FILE_ID.DIZ or the DESC.SDI inside, by the
    // folder's DESCRIPT.ION (a quoted long name), and not at all.
    cd.Write("GAMES/FILES.BBS", "PACMAN.ZIP    123456  01-02-95  The classic maze game\r\n");
    cd.WriteDated("GAMES/PACMAN.ZIP", 123456, 1995, 1, 2);
    EXPECT_TRUE(WriteArchive(cd / "GAMES/ALPHA.ZIP", "zip",
                             {{"README.TXT", "read me"},
                              {"FILE_ID.DIZ",
                               "ALPHA v1.0 - the first letter\r\n  of a long\r\n\r\nalphabet\r\n"
                               "and of all the other letters too\r\n"}}));
    cd.Stamp("GAMES/ALPHA.ZIP", 1996, 1, 1);
    EXPECT_TRUE(WriteArchive(cd / "GAMES/beta.zip", "zip", {{"DESC.SDI", "Beta tester tool"}}));
    cd.Stamp("GAMES/beta.zip", 1996, 2, 3);
    cd.WriteDated("GAMES/long name.txt", 5, 1997, 3, 4);
    cd.WriteDated("GAMES/NOTE.TXT", 7, 1998, 4, 5);
    cd.Write("GAMES/DESCRIPT.ION",
             "\"long name.txt\" A text with a long name\r\nALPHA.ZIP not this one\r\n");
  }
  size_t Size(const std::string& relative) const {
    return static_cast<size_t>(std::filesystem::file_size(cd / relative));
  }
  void UnixRun() {
    run.settings.MAXIMUS = "UNIX";
    machine.files.SetLineEnd("\n");
  }
  std::vector<std::string> Notices() const {
    std::vector<std::string> notices;
    for (const AreaNotice& notice : run.AreaNotices) {
      notices.push_back(std::to_string(notice.area) + ": " + notice.reason);
    }
    return notices;
  }
};

TEST_F(AddedFilesTest, EntriesInEachModeWithAndWithoutDatesForBothMaximus) {
  const size_t alpha = Size("GAMES/ALPHA.ZIP");
  const size_t beta = Size("GAMES/beta.zip");
  const std::string joined =
      "ALPHA v1.0 - the first letter of a long alphabet and of all the other letters too";
  struct Case {
    const char* what;
    bool single, getdate, unix;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"multi-line, sizes and dates removed, DOS", false, false, false,
       {"PACMAN.ZIP     The classic maze game", "ALPHA.ZIP      ALPHA v1.0 - the first letter",
        kMargin + "|   of a long", kMargin + "| ", kMargin + "| alphabet",
        kMargin + "| and of all the other letters too", "BETA.ZIP       Beta tester tool",
        "LONGNA~1.TXT   A text with a long name", "NOTE.TXT"}},
      {"multi-line, true sizes and dates, DOS", false, true, false,
       {Dated("PACMAN.ZIP", 123456, "01-02-95", "123456  01-02-95  The classic maze game"),
        Dated("ALPHA.ZIP", alpha, "01-01-96", "ALPHA v1.0 - the first letter"),
        kMargin + "|   of a long", kMargin + "| ", kMargin + "| alphabet",
        kMargin + "| and of all the other letters too",
        Dated("BETA.ZIP", beta, "02-03-96", "Beta tester tool"),
        Dated("LONGNA~1.TXT", 5, "03-04-97", "A text with a long name"),
        Dated("NOTE.TXT", 7, "04-05-98", "")}},
      {"single-line, sizes and dates removed, DOS", true, false, false,
       {"PACMAN.ZIP     The classic maze game", ("ALPHA.ZIP      " + joined).substr(0, 70),
        "BETA.ZIP       Beta tester tool", "LONGNA~1.TXT   A text with a long name",
        "NOTE.TXT"}},
      {"single-line, true sizes and dates, DOS", true, true, false,
       {Dated("PACMAN.ZIP", 123456, "01-02-95", "123456  01-02-95  The classic maze game")
            .substr(0, 70),
        Dated("ALPHA.ZIP", alpha, "01-01-96", joined).substr(0, 70),
        Dated("BETA.ZIP", beta, "02-03-96", "Beta tester tool"),
        Dated("LONGNA~1.TXT", 5, "03-04-97", "A text with a long name"),
        Dated("NOTE.TXT", 7, "04-05-98", "")}},
      // Maximus for UNIX looks a listed name up on the disk as written: the
      // host's own name, and none with a blank.
      {"multi-line, sizes and dates removed, UNIX", false, false, true,
       {"PACMAN.ZIP     The classic maze game", "ALPHA.ZIP      ALPHA v1.0 - the first letter",
        kMargin + "|   of a long", kMargin + "| ", kMargin + "| alphabet",
        kMargin + "| and of all the other letters too", "beta.zip       Beta tester tool",
        "NOTE.TXT"}},
      {"multi-line, true sizes and dates, UNIX", false, true, true,
       {Dated("PACMAN.ZIP", 123456, "01-02-95", "123456  01-02-95  The classic maze game"),
        Dated("ALPHA.ZIP", alpha, "01-01-96", "ALPHA v1.0 - the first letter"),
        kMargin + "|   of a long", kMargin + "| ", kMargin + "| alphabet",
        kMargin + "| and of all the other letters too",
        Dated("beta.zip", beta, "02-03-96", "Beta tester tool"),
        Dated("NOTE.TXT", 7, "04-05-98", "")}},
      {"single-line, sizes and dates removed, UNIX", true, false, true,
       {"PACMAN.ZIP     The classic maze game", ("ALPHA.ZIP      " + joined).substr(0, 70),
        "beta.zip       Beta tester tool", "NOTE.TXT"}},
      {"single-line, true sizes and dates, UNIX", true, true, true,
       {Dated("PACMAN.ZIP", 123456, "01-02-95", "123456  01-02-95  The classic maze game")
            .substr(0, 70),
        Dated("ALPHA.ZIP", alpha, "01-01-96", joined).substr(0, 70),
        Dated("beta.zip", beta, "02-03-96", "Beta tester tool"),
        Dated("NOTE.TXT", 7, "04-05-98", "")}},
  };
  const Settings base = run.settings;
  for (const Case& c : cases) {
    run.settings = base;
    run.settings.SINGLELINE = c.single ? -1 : 0;
    run.settings.MAKEMULTI = c.single ? 0 : -1;
    run.settings.GETDATE = c.getdate ? -1 : 0;
    run.settings.REMOVEDATE = c.getdate ? 0 : -1;
    run.settings.STARTAREA = 12;
    run.AreaNotices.clear();
    run.settings.MAXIMUS = "";
    machine.files.SetLineEnd("\r\n");
    if (c.unix) UnixRun();
    Walk();
    EXPECT_EQ(Listing(12), Lines(c.lines, c.unix ? "\n" : "\r\n")) << c.what;
    const std::vector<std::string> notices =
        c.unix ? std::vector<std::string>{"12: 3 files added, 2 described from their archives",
                                          "12: 1 file not added, names Maximus for UNIX cannot "
                                          "look up: LONGNA~1.TXT"}
               : std::vector<std::string>{"12: 4 files added, 2 described from their archives",
                                          "12: 1 file described from DESCRIPT.ION"};
    EXPECT_EQ(Notices(), notices) << c.what;
    EXPECT_EQ(run.settings.STARTAREA, 13) << c.what;
  }
}

TEST_F(AddedFilesTest, DescriptIonLineOfALongDescriptionIsBrokenAsALongEntry) {
  // A DESCRIPT.ION line has no bound of 45: in multi-line mode it is broken
  // as MAKEMULTI breaks a long entry, at the margin.
  cd.Write("GAMES/DESCRIPT.ION",
           "NOTE.TXT A note about everything that is on this CD-ROM, from the games to the "
           "utilities and the pictures\r\n");
  Walk();
  const std::string listing = Listing(12);
  EXPECT_NE(listing.find("NOTE.TXT       A note about everything that is on this CD-ROM, from "
                         "the games\r\n" +
                         kMargin + "| to the utilities and the pictures\r\n"),
            std::string::npos)
      << listing;
}

TEST_F(AddedFilesTest, FolderWithoutListingBecomesAnAreaOfItsFilesInWalkOrder) {
  cd.WriteDated("PICS/SUNSET.GIF", 9, 1999, 1, 1);
  cd.WriteDated("PICS/HARBOUR.GIF", 9, 1999, 1, 1);
  cd.MakeFolder("EMPTY");
  cd.MakeFolder("DIRS/ONLY/DEEPER");
  // Only its own descriptions: nothing to list.
  cd.Write("NOTHING/DESCRIPT.ION", "X.TXT words\r\n");
  Walk();
  EXPECT_TRUE(HasListing(12));  // D:\GAMES
  EXPECT_EQ(Listing(13), CrLf({"HARBOUR.GIF", "SUNSET.GIF"}));
  EXPECT_FALSE(HasListing(14));
  EXPECT_EQ(run.settings.STARTAREA, 14);
  EXPECT_EQ(Control(), Block(12, "D:\\GAMES", "D:\\GAMES") + Block(13, "D:\\PICS", "D:\\PICS"));
  // The folder's line, then the one that says where its files are listed.
  const std::vector<std::string> rows = Rows(1, 24);
  const auto at = std::find(rows.begin(), rows.end(),
                            "Listing the folder's files in C:\\MAX\\CD\\FILES13.BBS now.");
  ASSERT_NE(at, rows.end()) << Dump();
  EXPECT_EQ(at[-1], "D:\\PICS");
  EXPECT_EQ(at[1], "Area 13: 2 files added, 0 described from their archives");
  EXPECT_EQ(Notices(), (std::vector<std::string>{
                           "12: 4 files added, 2 described from their archives",
                           "12: 1 file described from DESCRIPT.ION",
                           "13: 2 files added, 0 described from their archives"}));
  EXPECT_EQ(open_after_walk, 1);  // the control file only
}

TEST_F(AddedFilesTest, OnlyAFolderWithNoListingIsListedFromItsFiles) {
  // D:\GAMES has no *.LST: an area of its files, FILES.BBS and PACMAN.ZIP
  // among them. D:\MANY has four listings, too many to make areas of: it
  // makes none of its files either. D:\ONLY has an empty listing and
  // nothing else to add.
  run.settings.FILESBBS = "*.LST";
  for (const char* name : {"A.LST", "B.LST", "C.LST", "D.LST"}) {
    cd.Write(std::string("MANY/") + name, "");
  }
  cd.Write("MANY/TOOL.EXE", "");
  cd.Write("ONLY/ONE.LST", "");
  Walk();
  EXPECT_NE(Listing(12).find("FILES.BBS\r\n"), std::string::npos);
  EXPECT_NE(Listing(12).find("PACMAN.ZIP\r\n"), std::string::npos);
  EXPECT_EQ(Listing(13), "");
  EXPECT_FALSE(HasListing(14));
  EXPECT_EQ(run.settings.STARTAREA, 14);
  EXPECT_FALSE(ScreenHas("TOOL.EXE"));
}

TEST_F(AddedFilesTest, ArchivesThatCannotBeReadAreCountedByFault) {
  cd.MakeFolder("BAD");
  std::string whole;
  EXPECT_TRUE(WriteArchive(cd / "BAD/WHOLE.ZIP", "zip",
                           {{"FILE_ID.DIZ", "whole"}, {"DATA.BIN", std::string(4000, 'd')}},
                           "zip:compression=store"));
  whole = cd.Read("BAD/WHOLE.ZIP");
  cd.Write("BAD/CUT.ZIP", whole.substr(0, 60));
  EXPECT_TRUE(WriteArchive(cd / "BAD/SECRET.ZIP", "zip", {{"FILE_ID.DIZ", "hidden"}},
                           "zip:encryption=zipcrypt", "pw"));
  EXPECT_TRUE(WriteArchive(cd / "BAD/CLIMB.ZIP", "zip", {{"../FILE_ID.DIZ", "out of the folder"}}));
  EXPECT_TRUE(
      WriteArchive(cd / "BAD/HUGE.ZIP", "zip", {{"FILE_ID.DIZ", std::string(1 << 20, 'x')}}));
  cd.Write("BAD/DESCRIPT.ION", "CUT.ZIP Told by 4DOS\r\n");
  Walk();
  // D:\BAD comes before D:\GAMES.
  EXPECT_EQ(Listing(12), CrLf({"CLIMB.ZIP", "CUT.ZIP        Told by 4DOS", "HUGE.ZIP",
                               "SECRET.ZIP", "WHOLE.ZIP      whole"}));
  EXPECT_EQ(Notices(), (std::vector<std::string>{
                         "12: 5 files added, 1 described from its archive",
                         "12: 1 file described from DESCRIPT.ION",
                         "12: 4 archives not read: 1 encrypted, 1 damaged,",
                         "12: and 1 description too large, 1 unsafe member name",
                         "13: 4 files added, 2 described from their archives",
                         "13: 1 file described from DESCRIPT.ION"}));
}

TEST_F(AddedFilesTest, OffChangesNothing) {
  // The listing and the notice of the files no entry names, as without the
  // key.
  run.settings.ADDFILES = 0;
  cd.WriteDated("PICS/SUNSET.GIF", 9, 1999, 1, 1);
  Walk();
  EXPECT_EQ(Listing(12), CrLf({"PACMAN.ZIP     The classic maze game"}));
  EXPECT_FALSE(HasListing(13));
  EXPECT_EQ(Notices(), (std::vector<std::string>{
                           "12: 5 files named by no entry: ALPHA.ZIP, BETA.ZIP and 3 more"}));
}

}  // namespace
}  // namespace tarvik::testing
