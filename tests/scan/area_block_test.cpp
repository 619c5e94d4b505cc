// The area control file writer: the block byte for byte, blocks appended to
// an existing control file, and the description prompt with its preview,
// field and end-processing question.
#include "scan/area_block.h"

#include "primitives/screen.h"
#include "scan_fixture.h"

namespace tarvik::testing {
namespace {

using AreaBlockTest = ScanTest;

TEST_F(AreaBlockTest, BlockOfTheExampleAreaByteForByte) {
  run.settings.STORAGE = "C:\\MAX\\CDLIST\\";
  // The start number shows twice in the result, in the FileArea line and in the name FILES7.BBS,
  // which is joined straight onto STORAGE and so relies on its closing backslash.
  run.settings.STARTAREA = 7;
  bbs.MakeFolder("MAX/CDLIST");
  // Neither the root nor GAMES has a listing, so they use up no number and ARCADE gets area 7.
  cd.Write("GAMES/ARCADE/FILES.BBS", "");
  Walk();
  EXPECT_EQ(Control(),
            "FileArea 7\r\n"
            "    Type            CDROM\r\n"
            "    ACS             NORMAL\r\n"
            "    Desc            D:\\GAMES\\ARCADE\r\n"
            "    Download        D:\\GAMES\\ARCADE\r\n"
            "    Upload          C:\\MAX\\UPLOAD\\\r\n"
            "    FileList        C:\\MAX\\CDLIST\\FILES7.BBS\r\n"
            "End FileArea\r\n"
            "\r\n");
}

TEST_F(AreaBlockTest, RootAreaAndTwoAreasAppendedToAnExistingControlFile) {
  bbs.Write("MAX/AREAS.CTL", "% earlier areas\r\nFileArea 3\r\nEnd FileArea\r\n\r\n");
  cd.Write("FILES.BBS", "");
  cd.Write("GAMES/FILES.BBS", "");
  // With append set, the old text must survive unchanged and the new blocks follow in walk order.
  // Only the root path ends in a backslash.
  Walk(/*append=*/true);
  EXPECT_EQ(Control(), "% earlier areas\r\nFileArea 3\r\nEnd FileArea\r\n\r\n" +
                           Block(12, "D:\\", "D:\\") + Block(13, "D:\\GAMES", "D:\\GAMES"));
}

TEST_F(AreaBlockTest, EmptyDescriptionAndLongValuesWrittenAsTheyAre) {
  run.settings.TYPE = std::string(60, 'T');
  const std::string block = AreaBlockText(run.settings, 12, "", "D:\\", "C:\\X.BBS");
  // Each value starts after 20 characters, so an empty one leaves the padded key with its trailing
  // blanks.
  EXPECT_NE(block.find("\r\n    Desc            \r\n"), std::string::npos);
  EXPECT_NE(block.find("\r\n    Type            " + std::string(60, 'T') + "\r\n"),
            std::string::npos);
}

TEST_F(AreaBlockTest, AreaNumberIsWrittenAsTheNumberTextWithItsSignSpace) {
  // A number of zero or more brings its own leading blank, and a minus sign takes that place: 7
  // gives "FileArea 7", -1 gives "FileArea-1". The last two cases are the limits of int16_t.
  const std::vector<std::pair<int16_t, std::string>> cases = {
      {0, "FileArea 0\r\n"},         {7, "FileArea 7\r\n"},
      {-1, "FileArea-1\r\n"},        {32767, "FileArea 32767\r\n"},
      {-32768, "FileArea-32768\r\n"}};
  for (const auto& [area, head] : cases) {
    const std::string block = AreaBlockText(run.settings, area, "X", "D:\\", "C:\\X.BBS");
    EXPECT_EQ(block.substr(0, head.size()), head) << area;
    EXPECT_EQ(block.substr(head.size()), "    Type            CDROM\r\n"
                                         "    ACS             NORMAL\r\n"
                                         "    Desc            X\r\n"
                                         "    Download        D:\\\r\n"
                                         "    Upload          C:\\MAX\\UPLOAD\\\r\n"
                                         "    FileList        C:\\X.BBS\r\n"
                                         "End FileArea\r\n\r\n")
        << area;
  }
}

TEST_F(AreaBlockTest, AppendedBlockFollowsWhatTheBufferHeld) {
  std::string out = "kept\r\n";
  // This form takes the upload path and the line end from the caller; AreaBlockText must give the
  // same bytes from the settings alone.
  AppendAreaBlock(out, run.settings, 3, "", {"D:\\", run.settings.UPLOAD, "C:\\X.BBS"}, "\r\n");
  EXPECT_EQ(out, "kept\r\n" + AreaBlockText(run.settings, 3, "", "D:\\", "C:\\X.BBS"));
}

class PromptTest : public ScanTest {
 protected:
  PromptTest() {
    // Switches the prompt on, so each area made now waits for an answer, and a test must script
    // keys for every listing it adds.
    run.settings.GETDESCRIPTION = -1;
    cd.Write("GAMES/ARCADE/FILES.BBS", "");
  }
};

TEST_F(PromptTest, PreviewShowsTheBlockAndEnterKeepsThePath) {
  // The expectations sit in a scripted step. Without this flag the test could pass with that step
  // never run.
  bool checked = false;
  backend.Then([&] {
    checked = true;
    // The box spans rows 4 to 19; its twelve lines start on row 6.
    EXPECT_NE(Row(6).find("FileArea 12"), std::string::npos) << Dump();
    EXPECT_TRUE(ScreenHas("        Desc            D:\\GAMES\\ARCADE"));
    EXPECT_TRUE(ScreenHas("        FileList        C:\\MAX\\CD\\FILES12.BBS"));
    EXPECT_TRUE(ScreenHas("Enter new File Description if desired:"));
    // The field: row 17 from column 20, white on red, showing the path.
    EXPECT_EQ(platform::ScreenReader(machine).Text(17, 20, 40), "D:\\GAMES\\ARCADE" + Spaces(25));
    EXPECT_EQ(platform::ScreenReader(machine).Attr(17, 20), PackColour(15, 4));
    // The field is 40 columns wide, 20 to 59, so this is its last cell; the 15 characters of the
    // path are followed by 25 blanks.
    EXPECT_EQ(platform::ScreenReader(machine).Attr(17, 59), PackColour(15, 4));
  });
  backend.Key(keys::kEnter);
  Walk();
  EXPECT_TRUE(checked);
  EXPECT_EQ(Control(), Block(12, "D:\\GAMES\\ARCADE", "D:\\GAMES\\ARCADE"));
  // The box is gone and the progress lines go on below the ones before.
  EXPECT_FALSE(ScreenHas("Enter new File Description"));
  // The box covered rows from 4 on, so these lines also prove that what lay under it came back.
  EXPECT_EQ(Rows(1, 12),
            (std::vector<std::string>{
                "D:\\", "", "D:\\GAMES", "", "D:\\GAMES\\ARCADE", "Found FILES.BBS.",
                "Transferring FILES.BBS to C:\\MAX\\CD\\FILES12.BBS now.", "", "", "", "", ""}));
  EXPECT_EQ(platform::ScreenReader(machine).Attr(5, 1), PackColour(15, 1));
}

TEST_F(PromptTest, TypedDescriptionReplacesThePathTrimmedWithItsCase) {
  // No clearing key is sent: typing alone replaces the path offered. Only Desc changes, Download
  // keeps the real folder.
  backend.Type("  Arcade Games of 1995 ").Key(keys::kEnter);
  Walk();
  EXPECT_EQ(Control(), Block(12, "Arcade Games of 1995", "D:\\GAMES\\ARCADE"));
}

TEST_F(PromptTest, EmptiedFieldGivesAnEmptyDescription) {
  // Alt-C empties the field, and Enter then accepts the empty text instead of falling back to the
  // path.
  backend.Key(keys::kAltC).Key(keys::kEnter);
  Walk();
  EXPECT_EQ(Control(), Block(12, "", "D:\\GAMES\\ARCADE"));
}

TEST_F(PromptTest, LongValuesAreCutOnTheScreenAndWrittenInFull) {
  cd.Write("A2345678/B2345678/C2345678/D2345678/E2345678/FILES.BBS", "");
  const std::string deep = "D:\\A2345678\\B2345678\\C2345678\\D2345678\\E2345678";
  const std::string storage = "C:\\MAX\\CD\\STORAGE1\\STORAGE2\\STORAGE3\\STORAGE4\\";
  bbs.MakeFolder("MAX/CD/STORAGE1/STORAGE2/STORAGE3/STORAGE4");
  run.settings.STORAGE = storage;
  // 46 characters of folder and 11 of name make 57, more than the preview shows: it keeps 45 and
  // adds three dots.
  const std::string file_list = storage + "FILES12.BBS";
  bool checked = false;
  backend.Then([&] {
    checked = true;
    EXPECT_TRUE(ScreenHas("        FileList        " + file_list.substr(0, 45) + "...")) << Dump();
    EXPECT_EQ(platform::ScreenReader(machine).Text(17, 20, 40), deep.substr(0, 40));
  });
  // The deep folder comes first in name order, then GAMES\ARCADE. The
  // delay keeps the second Enter from the keyboard check between the two.
  backend.Key(keys::kEnter).After(1).Key(keys::kEnter);
  Walk();
  EXPECT_TRUE(checked);
  // Download and FileList are written whole, but Desc is what the field held: the 47-character
  // path stops after 40, at "\E".
  EXPECT_EQ(Control(), Block(12, deep.substr(0, 40), deep, storage) +
                           Block(13, "D:\\GAMES\\ARCADE", "D:\\GAMES\\ARCADE", storage));
}

TEST_F(PromptTest, EscapeThenNoGoesOnWithTheFieldsText) {
  // After "n" no second Enter is needed: the text typed before Escape is taken as the description
  // and the block is written.
  backend.Key(keys::kAltC).Type("Kept").Key(keys::kEsc).Key("n");
  Walk();
  EXPECT_EQ(run.AbortFlag, 0);
  EXPECT_EQ(Control(), Block(12, "Kept", "D:\\GAMES\\ARCADE"));
}

TEST_F(PromptTest, EscapeThenYesEndsProcessingWithoutTheBlock) {
  // A further listing below ARCADE would become area 13, so its absence shows that the walk
  // stopped.
  cd.Write("GAMES/ARCADE/MORE/FILES.BBS", "");
  bool asked = false;
  backend.Key(keys::kEsc).Then([&] {
    asked = ScreenHas("Are you sure you wish to end processing (Y or N)?");
  });
  backend.Key("Y");
  Walk();
  EXPECT_TRUE(asked);
  EXPECT_EQ(run.AbortFlag, -1);
  // Ending here gives up the CD-ROM only. Escape at the walk's own keyboard check sets the same
  // AbortFlag but also exits the program.
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(Control(), "");
  // The output listing already exists when the question is answered, so an empty FILES12.BBS stays
  // behind without a block.
  EXPECT_TRUE(HasListing(12));
  EXPECT_EQ(Listing(12), "");
  EXPECT_FALSE(HasListing(13));
  // The number moves on only once an area is completed, so 12 is still the next one to use.
  EXPECT_EQ(run.settings.STARTAREA, 12);
  // The backdrop: light shade, grey on brown, over the whole screen.
  EXPECT_EQ(platform::ScreenReader(machine).Char(1, 1), 176);
  EXPECT_EQ(platform::ScreenReader(machine).Attr(24, 80), PackColour(7, 6));
}

}  // namespace
}  // namespace tarvik::testing
