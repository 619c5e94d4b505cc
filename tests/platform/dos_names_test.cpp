// DOS names for host names and DOS's wildcard matching.
#include "platform/dos/dos_names.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DosNamesTest, ThousandsOfLongNamesGetDistinctValidAliases) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 3000; ++i) hosts.push_back("Area Number " + std::to_string(i) + ".zip");
  hosts.push_back("AREANU~1.ZIP");  // a host name that is an alias already
  std::vector<std::string> names = AssignDosNames(hosts);
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), hosts.size());
  for (const std::string& name : names) EXPECT_TRUE(IsValidDosName(name)) << name;
  EXPECT_EQ(names.back(), "AREANU~1.ZIP");  // a valid name keeps itself
  EXPECT_EQ(names, AssignDosNames(hosts));  // the same every time

  // Names given out before stay put when the folder is read again.
  std::vector<std::string> grown = {"Area Number 0000.zip"};
  grown.insert(grown.end(), hosts.begin(), hosts.end());
  std::vector<std::string> again = AssignDosNames(grown, hosts, names);
  for (size_t i = 0; i < hosts.size(); ++i) ASSERT_EQ(again[i + 1], names[i]) << hosts[i];
  EXPECT_TRUE(distinct.count(again[0]) == 0);
}

TEST(DosNamesTest, ValidNamesAsTheyStand) {
  struct Case {
    std::string name;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"A", true},           {"ABCDEFGH", true},     {"ABCDEFGH.TXT", true},
      {"A.B", true},         {"\x81\xFF.\x80", true}, {"{A}~1.$#@", true},
      {"", false},           {"ABCDEFGHI", false},   {"ABCDEFGHI.TX", false},
      {"A.BCDE", false},     {".A", false},          {"A.", false},
      {"A.B.C", false},      {"a", false},           {"ABC.TXt", false},
      {"A B", false},        {"A+B", false},         {"AB.TXT1234567", false},
      {"ABCDEFGHIJKL", false}, {".", false},         {"..", false},
      {"A..B", false},       {"ABCDEFGH.", false},   {"ABC.TX.", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidDosName(c.name), c.valid) << c.name;
    // The same of the name as a folder read has it, ended by a NUL, with its length.
    size_t size = 99;
    EXPECT_EQ(IsValidDosNameAt(c.name.c_str(), size), c.valid) << c.name;
    EXPECT_EQ(size, c.name.size()) << c.name;
  }
}

TEST(DosNamesTest, AliasesShortenTheirStemAsTheNumberGrows) {
  struct Case {
    std::string host;
    int taken;  // aliases 1..taken of the stem are in use
    std::string alias;
  };
  const std::vector<Case> cases = {
      {"FILES1505.BBS", 0, "FILES1~1.BBS"}, {"FILES1505.BBS", 8, "FILES1~9.BBS"},
      {"FILES1505.BBS", 9, "FILES~10.BBS"}, {"FILES1505.BBS", 99, "FILE~100.BBS"},
      {"FILES1505.BBS", 1000, "FIL~1001.BBS"}, {"...hidden name", 0, "HIDDEN~1"},
      {"a+b.longext", 2, "A_B~3.LON"},      {"x.tar.gz", 0, "XTAR~1.GZ"},
      {"....", 0, "_~1"},
  };
  for (const Case& c : cases) {
    std::set<std::string> taken;
    AliasStem stem(c.host);
    for (int n = 1; n <= c.taken; ++n) taken.insert(stem.Alias(n));
    const std::string alias =
        MakeAlias(c.host, [&taken](const std::string& name) { return taken.count(name) != 0; });
    EXPECT_EQ(alias, c.alias) << c.host << " " << c.taken;
  }
}

TEST(DosNamesTest, PatternsExpandByField) {
  struct Case {
    std::string pattern;
    std::string expanded;
  };
  const std::vector<Case> cases = {
      {"*.*", "???????????"},        {"*", "????????   "},
      {"FILES.BBS", "FILES   BBS"},  {"A*B.T*", "A???????T??"},
      {"LONGERNAME.TEXT", "LONGERNATEX"}, {"?.", "?          "},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandPattern(c.pattern), c.expanded) << c.pattern;
}

}  // namespace
}  // namespace platform
