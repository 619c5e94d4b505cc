// DOS names for host names and DOS's wildcard matching.
#include "platform/dos_names.h"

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
