// File descriptions: a FILE_ID.DIZ shaped to the convention's ten lines of
// 45 characters, cleaned of control characters and ANSI sequences; the lines
// of a DESCRIPT.ION by name, quoted long names among them; the sources
// together from a CD's folder.
#include "scan/file_description.h"

#include "scan_fixture.h"
#include "tests/support/archive_maker.h"

namespace tarvik::testing {
namespace {

using platform::ArchiveStatus;
using Lines = std::vector<std::string>;

// One row of the table below. The bytes are a std::string because a description file can hold a
// NUL; a row with one must pass its length, since a plain literal would end there. The control
// character row gives 9: five letters and four characters to be dropped.
struct Shaping {
  const char* what;
  std::string bytes;
  Lines lines;
};

TEST(ShapeDescriptionTest, KeepsTheTextAndItsLinesAndDropsWhatAListingCannotCarry) {
  // The 45th character falls on the "f" of "for", and the last blank before it is the 44th, so the
  // first line is the 43 characters up to "things". The blank at the break is in neither line.
  const std::string words =
      "A very useful utility that does many things for the sysop of a bulletin board";
  // Some literals are split in two because a hex escape takes every hex digit after it: "\x1B7B"
  // would be read as one number, not as Escape, 7, B. In the tab row C lands at column 8 (counted
  // from 0), and two more tabs go to 16 and 24, which leaves 15 blanks before D.
  const std::vector<Shaping> cases = {
      {"CR LF lines, code page 437 kept", "\xC9\xCD\xBB SUPER\r\n\xBA v2 \xBA\r\n",
       {"\xC9\xCD\xBB SUPER", "\xBA v2 \xBA"}},
      {"LF and lone CR end lines too", "one\ntwo\rthree", {"one", "two", "three"}},
      {"colours taken out", "\x1B[1;33mYELLOW\x1B[0m text", {"YELLOW text"}},
      {"cursor forward is blanks", "A\x1B[5CB\x1B[CC", {"A     B C"}},
      {"other sequences taken out", "\x1B(BA\x1B" "7B\x1B#8C", {"ABC"}},
      {"a sequence cut short by a line end", "A\x1B[1;\r\nB", {"A", "B"}},
      {"an escape at the very end", "ABC\x1B", {"ABC"}},
      {"control characters and DEL taken out", std::string("A\x07" "B\x00" "C\x0C" "D\x7F" "E", 9),
       {"ABCDE"}},
      {"a tab goes to the next column of eight", "AB\tC\t\tD", {"AB      C               D"}},
      {"blanks at the ends of lines", "text   \r\n  \r\nmore \t", {"text", "", "more"}},
      {"empty lines around the text dropped, inside kept",
       "\r\n  \r\n\x1B[0m\r\nTOP\r\n\r\nBOTTOM\r\n\r\n   \r\n", {"TOP", "", "BOTTOM"}},
      {"Ctrl-Z ends the text", "SHOWN\r\n\x1AHIDDEN", {"SHOWN"}},
      {"a long line breaks at its last blank within 45", words,
       {"A very useful utility that does many things", "for the sysop of a bulletin board"}},
      {"a blank just past 45 leaves 45 whole", std::string(45, 'x') + " y",
       {std::string(45, 'x'), "y"}},
      {"a word longer than 45 is cut", std::string(50, 'w') + " end",
       {std::string(45, 'w'), "wwwww end"}},
      {"an indented long word is cut, not broken in its indent",
       "    " + std::string(50, 'w'), {"    " + std::string(41, 'w'), std::string(9, 'w')}},
      {"text indented past the width starts at the left edge",
       std::string(50, ' ') + "far right", {"far right"}},
      {"ten lines at most", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", {"1", "2", "3", "4", "5",
                                                                    "6", "7", "8", "9", "10"}},
      {"an empty line that would be the tenth is dropped too",
       "1\n2\n3\n4\n5\n6\n7\n8\n9\n\n11", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {"nothing but blanks and escapes", " \r\n\x1B[2J\t\r\n", {}},
      {"nothing", "", {}},
  };
  // EXPECT, not ASSERT, lets the remaining rows run after a failure, and the row's text tells
  // which one it was.
  for (const Shaping& c : cases) EXPECT_EQ(ShapeDescription(c.bytes), c.lines) << c.what;
}

// Each input line gives three output lines: "word", 45 z's and the other 25. Three input lines
// make nine, and the tenth is the "word" of the fourth. The colour sequence takes no width and the
// closing tab is dropped as a trailing blank.
TEST(ShapeDescriptionTest, AMegabyteOfTextStillGivesTenLinesOfTheWidth) {
  std::string text;
  while (text.size() < 1024 * 1024) text += "word \x1B[31m" + std::string(70, 'z') + "\t\r\n";
  const Lines lines = ShapeDescription(text);
  // This has to stop the test on failure, as lines[0] and lines[1] are read below without a
  // further check.
  ASSERT_EQ(lines.size(), kDescriptionLines);
  for (const std::string& line : lines) EXPECT_LE(line.size(), kDescriptionWidth) << line;
  EXPECT_EQ(lines[0], "word");
  EXPECT_EQ(lines[1], std::string(45, 'z'));
}

// An empty description stands both for a name with no text after it and for a name that is not
// listed; Line gives the same answer for the two.
struct Entry {
  const char* what;
  std::string name;
  std::string description;
};

TEST(DescriptIonTest, GivesEachNamesLineWithoutRegardToCase) {
  DescriptIon file;
  for (const char* line : {
           "PACMAN.ZIP The classic maze game",
           "\"long name.txt\" A file with a long name",
           "tabbed.arj\tSeparated by a tab",
           "4DOS.ZIP Kept by 4DOS\x04\xC2" "extra data",
           "ANSI.ZIP \x1B[1mBold\x1B[0m and \x07plain  ",
           "BARE.ZIP",
           "\"unclosed.txt never ends",
           "PACMAN.ZIP A second line for the same name",
           "",
           "  indented.zip a line that names no file",
       }) {
    // Lines go in one at a time without their line ends. PACMAN.ZIP is added twice with different
    // texts, and the lookup below expects the first one to be kept.
    file.AddLine(line);
  }
  const std::vector<Entry> cases = {
      {"a plain name", "PACMAN.ZIP", "The classic maze game"},
      {"in another case", "pacman.zip", "The classic maze game"},
      {"a quoted long name", "LONG NAME.TXT", "A file with a long name"},
      {"a tab after the name", "TABBED.ARJ", "Separated by a tab"},
      {"4DOS's data after Ctrl-D dropped", "4dos.zip", "Kept by 4DOS"},
      {"cleaned as a DIZ line", "ANSI.ZIP", "Bold and plain"},
      {"a name alone", "BARE.ZIP", ""},
      {"a quote never closed names nothing", "UNCLOSED.TXT", ""},
      {"a name not there", "OTHER.ZIP", ""},
      {"an indented line names nothing", "INDENTED.ZIP", ""},
  };
  for (const Entry& c : cases) EXPECT_EQ(file.Line(c.name), c.description) << c.what;
}

// The status tells what the archive itself gave, while the lines may come from the folder's
// DESCRIPT.ION. They are checked apart, so an encrypted archive can still end up described.
struct Described {
  const char* what;
  std::string file;
  Lines lines;
  ArchiveStatus status;
};

class FileDescriptionTest : public ScanTest {};

// A CD folder whose files are described in every way there is: a ZIP and a
// 7z with a FILE_ID.DIZ, a ZIP with a DESC.SDI, an encrypted ZIP, a ZIP and
// a text file with nothing inside, and the folder's DESCRIPT.ION (its host
// name in lower case) for the files with no description of their own.
TEST_F(FileDescriptionTest, EachSourceInTheOrderAScanAsksThem) {
  // SECRET.ZIP gets these same bytes, so text taken from inside it would show as SUPER UTILS
  // instead of the folder's line.
  const std::string diz = "\x1B[1;36mSUPER UTILS\x1B[0m v2.1\r\n\r\nFor the sysop\r\n";
  cd.MakeFolder("UTILS");
  ASSERT_TRUE(WriteArchive(cd / "UTILS/SUPER.ZIP", "zip", {{"FILE_ID.DIZ", diz}}));
  // The member's name is in lower case here and in upper case in SUPER.ZIP; both must be found.
  ASSERT_TRUE(WriteArchive(cd / "UTILS/SEVEN.7Z", "7zip", {{"file_id.diz", "Seven zip"}}));
  ASSERT_TRUE(WriteArchive(cd / "UTILS/SDI.ZIP", "zip", {{"DESC.SDI", "From the SDI"}}));
  ASSERT_TRUE(WriteArchive(cd / "UTILS/SECRET.ZIP", "zip", {{"FILE_ID.DIZ", diz}},
                           "zip:encryption=zipcrypt", "pw"));
  ASSERT_TRUE(WriteArchive(cd / "UTILS/PLAIN.ZIP", "zip", {{"README", "x"}}));
  cd.Write("UTILS/Long Name.txt", "text");
  // The line for super.zip must not show in the table, because the archive's own text comes first;
  // the last checks ask for it directly.
  cd.Write("UTILS/descript.ion",
           "super.zip Not asked: the archive has its own\r\n"
           "secret.zip Described by the folder\r\n"
           "\"long name.txt\" The long one\r\n"
           "PLAIN.ZIP Plain, from the folder\x04\xC2\x01\r\n");

  // Drives count from 0 for A:, so 3 is D:. The table's bare file names, and the empty folder name
  // further down, depend on this current drive and directory.
  machine.dos.SelectDrive(3);
  ASSERT_EQ(machine.dos.ChangeDirectory("\\UTILS"), 0);
  const DescriptIon folder = ReadDescriptIon(machine, "D:\\UTILS");
  const std::vector<Described> cases = {
      {"a ZIP's FILE_ID.DIZ", "SUPER.ZIP", {"SUPER UTILS v2.1", "", "For the sysop"},
       ArchiveStatus::kFound},
      {"a 7z's", "SEVEN.7Z", {"Seven zip"}, ArchiveStatus::kFound},
      {"a DESC.SDI", "SDI.ZIP", {"From the SDI"}, ArchiveStatus::kFound},
      {"encrypted: the folder's line", "SECRET.ZIP", {"Described by the folder"},
       ArchiveStatus::kEncrypted},
      {"nothing inside: the folder's line", "PLAIN.ZIP", {"Plain, from the folder"},
       ArchiveStatus::kNoMember},
      {"no archive, a quoted long name", "LONGNA~1.TXT", {"The long one"},
       ArchiveStatus::kNotArchive},
      {"no description anywhere", "DESCRIPT.ION", {}, ArchiveStatus::kNotArchive},
  };
  for (const Described& c : cases) {
    std::string host_path;
    // Turns the DOS name into the host's path, so LONGNA~1.TXT leads to "Long Name.txt", the name
    // that DESCRIPT.ION lists.
    ASSERT_EQ(machine.dos.Resolve(c.file, false, host_path), 0) << c.file;
    Description description = ArchiveDescription(host_path);
    EXPECT_EQ(description.status, c.status) << c.what;
    // The folder is asked only when the archive gave no lines, and the status stays as the archive
    // left it: SECRET.ZIP gets its line and is still kEncrypted.
    if (description.lines.empty()) {
      // By the host's name first (a long name), then by the DOS name.
      std::string line = folder.Line(host_path.substr(host_path.rfind('/') + 1));
      if (line.empty()) line = folder.Line(c.file);
      // An empty answer must not be stored, as a list with one empty line differs from the empty
      // list expected for DESCRIPT.ION.
      if (!line.empty()) description.lines = {line};
    }
    EXPECT_EQ(description.lines, c.lines) << c.what;
  }
  // The current directory's, and a folder with none.
  EXPECT_EQ(DescriptIonLine(machine, "", "long name.txt"), "The long one");
  // The folder may be given with a closing backslash. The archive is not looked into here, so the
  // folder's line comes back although SUPER.ZIP has its own description.
  EXPECT_EQ(DescriptIonLine(machine, "D:\\UTILS\\", "Super.Zip"),
            "Not asked: the archive has its own");
  EXPECT_TRUE(ReadDescriptIon(machine, "D:\\").Empty());
  EXPECT_EQ(machine.files.FreeFile(), 1);  // every DESCRIPT.ION read is closed
}

}  // namespace
}  // namespace tarvik::testing
