// The files of a listing's folder as the listing's lines look them up: by
// DOS name in either case, by the host's own name of a file shown under an
// alias, never a folder; and the ones no line named.
#include "scan/folder_files.h"

#include "scan_fixture.h"

namespace tarvik::testing {
namespace {

using FolderFilesTest = ScanTest;

TEST_F(FolderFilesTest, LooksUpTheFilesOfTheFolderInAnyOrderAndCase) {
  for (const char* name :
       {"B.ZIP", "a.zip", "C.TXT", "A+B.ZIP", "Long File Name.txt", "SUB/IN.ZIP"}) {
    cd.Write(name, "");
  }
  cd.MakeFolder("GAMES");
  FolderFiles files;
  ASSERT_TRUE(files.Load(machine, "D:\\"));
  ASSERT_TRUE(files.Known());
  struct Case {
    const char* name;
    bool found;
  };
  // Forwards, backwards, again: each a file of the folder or not.
  const std::vector<Case> cases = {
      {"A.ZIP", true},      {"b.zip", true},
      {"C.TXT", true},      {"C.TXT", true},
      {"A+B.ZIP", true},    {"a+b.zip", true},
      {"A.ZIP", true},      {"GAMES", false},
      {"IN.ZIP", false},    {"SUB", false},
      {"D.ZIP", false},     {"", false},
      {"FILES.BBS", false}, {"LONG FILE NAME.TXT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(files.Find(c.name) >= 0, c.found) << c.name;
  // Every file by its DOS name, in name order; the aliases are files of the
  // folder too.
  EXPECT_EQ(files.Unnamed(),
            (std::vector<std::string>{"A.ZIP", "A_B~1.ZIP", "B.ZIP", "C.TXT", "LONGFI~1.TXT"}));
  EXPECT_GE(files.Find("LONGFI~1.TXT"), 0);
  files.MarkNamed(files.Find("a+b.zip"));
  files.MarkNamed(files.Find("C.TXT"));
  EXPECT_EQ(files.Unnamed(), (std::vector<std::string>{"A.ZIP", "B.ZIP", "LONGFI~1.TXT"}));
}

TEST_F(FolderFilesTest, AFolderThatCannotBeSearchedKnowsNoName) {
  FolderFiles files;
  EXPECT_FALSE(files.Load(machine, "D:\\GONE"));
  EXPECT_FALSE(files.Known());
  EXPECT_EQ(files.Find("A.ZIP"), -1);
  EXPECT_TRUE(files.Unnamed().empty());
  // An empty folder is known, and holds nothing.
  cd.MakeFolder("EMPTY");
  EXPECT_TRUE(files.Load(machine, "D:\\EMPTY"));
  EXPECT_TRUE(files.Unnamed().empty());
}

}  // namespace
}  // namespace tarvik::testing
