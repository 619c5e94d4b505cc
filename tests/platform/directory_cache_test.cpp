// The directory cache on its own: how a folder read gets its DOS names and
// orders, and that the entries it found last stay right while others come
// and go.
#include "platform/dos/directory_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/dos_names.h"
#include "tests/platform/dos_test_folder.h"
#include "tests/support/fault_host.h"

namespace platform {
namespace {

using testing::TempFolder;

// Every item's host name with its DOS name, in DOS name order.
std::vector<std::string> Pairs(const CachedFolder& folder) {
  std::vector<std::string> pairs;
  folder.InDosOrder([&](const CachedItem& item) { pairs.push_back(item.host + "=" + item.dos); });
  return pairs;
}

// What must hold for any folder read: each order gives every item once,
// sorted as the strings compare, and each name finds its own item, the
// host name in any case of a-z too.
void ExpectConsistent(CachedFolder& folder) {
  std::vector<std::string> dos_order, host_order;
  folder.InDosOrder([&](const CachedItem& item) { dos_order.push_back(item.dos); });
  folder.InHostOrder([&](const CachedItem& item) { host_order.push_back(item.host); });
  ASSERT_EQ(dos_order.size(), folder.Size());
  ASSERT_EQ(host_order.size(), folder.Size());
  EXPECT_TRUE(std::adjacent_find(dos_order.begin(), dos_order.end(), std::greater_equal<>()) ==
              dos_order.end());
  EXPECT_TRUE(std::adjacent_find(host_order.begin(), host_order.end(),
                                 std::greater_equal<>()) == host_order.end());
  const auto lower = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  for (const std::string& host : host_order) {
    const CachedItem* item = folder.FindHost(host);
    ASSERT_NE(item, nullptr) << host;
    EXPECT_EQ(item->host, host);
    EXPECT_EQ(folder.FindDos(item->dos), item) << item->dos;
    EXPECT_TRUE(IsValidDosName(item->dos)) << item->dos;
    // Any case of the host name finds a host name that differs only in case.
    for (const std::string& given : {DosUpper(host), lower(host)}) {
      const CachedItem* found = folder.FindHostAnyCase(given);
      ASSERT_NE(found, nullptr) << given;
      EXPECT_EQ(DosUpper(found->host), DosUpper(host)) << given;
    }
  }
}

TEST(DirectoryCacheReadTest, PlainFoldersAndAliasedOnesGetTheSameTreatment) {
  TempFolder folder;
  for (const char* name : {"F0000002.ZIP", "F0000001.ZIP", "FILES.BBS", "SUB"}) {
    folder.Write(name, "x");
  }
  DirectoryCache cache;
  int error_number = 0;
  CachedFolder* cached = cache.Get(folder.path(), true, error_number);
  ASSERT_NE(cached, nullptr);
  ExpectConsistent(*cached);
  EXPECT_EQ(Pairs(*cached), (std::vector<std::string>{"F0000001.ZIP=F0000001.ZIP",
                                                      "F0000002.ZIP=F0000002.ZIP",
                                                      "FILES.BBS=FILES.BBS", "SUB=SUB"}));

  // A lower-case name shows upper-cased; then its upper-case twin comes and
  // must not take the name the program may already hold.
  folder.Write("readme.txt", "r");
  cached = cache.Get(folder.path(), true, error_number);
  ASSERT_NE(cached, nullptr);
  folder.Write("README.TXT", "R");
  cached = cache.Get(folder.path(), true, error_number);
  ASSERT_NE(cached, nullptr);
  ExpectConsistent(*cached);
  EXPECT_EQ(Pairs(*cached),
            (std::vector<std::string>{"F0000001.ZIP=F0000001.ZIP", "F0000002.ZIP=F0000002.ZIP",
                                      "FILES.BBS=FILES.BBS", "readme.txt=README.TXT",
                                      "README.TXT=README~1.TXT", "SUB=SUB"}));

  // Every name left is a valid DOS name as it stands, but the twin keeps
  // its alias: a folder read again renames nothing the program holds.
  std::filesystem::remove(folder / "readme.txt");
  cached = cache.Get(folder.path(), true, error_number);
  ASSERT_NE(cached, nullptr);
  ExpectConsistent(*cached);
  EXPECT_EQ(Pairs(*cached),
            (std::vector<std::string>{"F0000001.ZIP=F0000001.ZIP", "F0000002.ZIP=F0000002.ZIP",
                                      "FILES.BBS=FILES.BBS", "README.TXT=README~1.TXT",
                                      "SUB=SUB"}));
  EXPECT_EQ(cached->FindHostAnyCase("readme.TXT"), cached->FindDos("README~1.TXT"));
}

TEST(DirectoryCacheReadTest, NamesSortAsTheirBytesCompare) {
  // Long names alike in their first 16 bytes, a name that is another's
  // beginning, and bytes from 80h up (which sort after all of ASCII).
  TempFolder folder;
  for (const char* name :
       {"A very long name that shares.txt", "A very long name that shares.doc",
        "A very long name", "A very long name!", "A very long nam", "\x81high.txt", "zeta",
        "ZETA", "Zeta.TXT", "B", "b", "\x81", "~",
        // Names around 8 and 16 bytes that share their beginnings.
        "ABCDEFG", "ABCDEFGH", "ABCDEFGG", "ABCDEFGH.T", "ABCDEFGH.TX", "ABCDEFGH\x81",
        "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOQ", "ABCDEFGHIJKLMNOPQ",
        "ABCDEFGHIJKLMNOA"}) {
    folder.Write(name, "x");
  }
  DirectoryCache cache;
  int error_number = 0;
  CachedFolder* cached = cache.Get(folder.path(), true, error_number);
  ASSERT_NE(cached, nullptr);
  ASSERT_EQ(cached->Size(), 24u);
  ExpectConsistent(*cached);
  std::vector<std::string> hosts, dos_names;
  cached->InHostOrder([&](const CachedItem& item) { hosts.push_back(item.host); });
  cached->InDosOrder([&](const CachedItem& item) { dos_names.push_back(item.dos); });
  EXPECT_EQ(hosts.front(), "A very long nam");
  EXPECT_EQ(hosts.back(), "\x81high.txt");
  EXPECT_EQ(dos_names.back(), "\x81HIGH.TXT");
}

// A folder too large for one read of its names: every name is there once,
// in room of exactly their number (the room a folder holds is what it counts).
TEST(DirectoryCacheReadTest, AFolderReadInManyPiecesHoldsEveryNameInRoomOfItsSize) {
  TempFolder folder;
  for (bool plain : {true, false}) {
    SCOPED_TRACE(plain ? "plain names" : "long names");
    const std::string in = plain ? "PLAIN" : "LONG";
    folder.MakeFolder(in);
    constexpr int kNames = 1500;  // some 50 KB of directory entries or more
    for (int i = 0; i < kNames; ++i) {
      const std::string number = std::to_string(100000 + i).substr(1);
      const std::string name = plain ? "F" + number + ".ZIP" : "a long name " + number + ".zip";
      folder.Write(in + "/" + name, "");
    }
    mkfifo((folder / (in + "/PIPE")).c_str(), 0644);  // left out
    DirectoryCache cache;
    int error_number = 0;
    CachedFolder* cached = cache.Get(folder / in, true, error_number);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->Size(), size_t{kNames});
    EXPECT_EQ(cached->items.capacity(), cached->items.size());
    ExpectConsistent(*cached);
    // Long names all show under aliases, plain ones as they are.
    size_t aliases = 0;
    cached->InDosOrder([&](const CachedItem& item) { aliases += item.dos != DosUpper(item.host); });
    EXPECT_EQ(aliases, plain ? 0u : size_t{kNames});
  }
}

TEST(DirectoryCacheRecentTest, EntriesComingAndGoingNeverAnswerForAnother) {
  // More folders than the cache keeps at hand, each with a name of its own;
  // with a bound that holds them all and with one that holds a few.
  TempFolder folder;
  constexpr int kFolders = 12;
  for (int i = 0; i < kFolders; ++i)
    folder.Write("D" + std::to_string(i) + "/N" + std::to_string(i), "");
  for (size_t bound : {size_t{8} << 20, size_t{3000}}) {
    DirectoryCache cache(bound);
    int error_number = 0;
    for (int step = 0; step < 5 * kFolders; ++step) {
      // Walks back and forth over a few folders, then farther.
      const int i = (step % 3 == 0) ? 0 : (step * 7) % kFolders;
      CachedFolder* cached = cache.Get(folder / ("D" + std::to_string(i)), step % 2 == 0,
                                       error_number);
      ASSERT_NE(cached, nullptr) << bound << " " << step;
      ASSERT_EQ(cached->Size(), 1u);
      EXPECT_EQ(Pairs(*cached),
                std::vector<std::string>{"N" + std::to_string(i) + "=N" + std::to_string(i)})
          << bound << " " << step;
      EXPECT_LE(cache.Bytes(), std::max<size_t>(bound, cached->bytes));
    }
  }
}

// A folder larger than the whole bound (one of 100,000 files on a CD under
// the 8 MB default), walked to again and again while other folders come and
// go: it is read once, and so are the folders on the way to it, while the
// small ones still make room for each other as before.
TEST(DirectoryCacheRecentTest, AFolderLargerThanTheBoundIsReadOnceWhileInUse) {
  TempFolder folder;
  constexpr int kBigFiles = 400;
  for (int i = 0; i < kBigFiles; ++i) folder.Write("TOP/BIG/F" + std::to_string(i) + ".ZIP", "");
  constexpr int kOthers = 30;
  for (int i = 0; i < kOthers; ++i) folder.Write("O" + std::to_string(i) + "/X", "");
  const std::string top = folder / "TOP", big = folder / "TOP/BIG";
  tarvik::testing::FaultHost host;
  constexpr size_t kBound = 8000;
  DirectoryCache cache(kBound, host);
  int error_number = 0;
  // As a walk goes: the folder above, then the folder itself.
  const auto walk = [&] {
    ASSERT_NE(cache.Get(top, false, error_number), nullptr);
    CachedFolder* cached = cache.Get(big, false, error_number);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->Size(), size_t{kBigFiles});
  };
  walk();
  ASSERT_GT(cache.Bytes(), kBound);  // the big folder alone is over the bound
  size_t largest = 0;
  for (int i = 0; i < kOthers; ++i) {
    // Another folder (the storage folder, say) between looks into the big one.
    CachedFolder* other = cache.Get(folder / ("O" + std::to_string(i)), false, error_number);
    ASSERT_NE(other, nullptr);
    largest = std::max(largest, other->bytes);
    walk();
  }
  EXPECT_EQ(host.OpensOf("/TOP/BIG"), 1);
  EXPECT_EQ(host.OpensOf("/TOP"), 1);
  // The small folders were dropped as before: memory is the big folder and
  // half the bound besides, not everything ever read.
  EXPECT_LT(cache.Folders(), size_t{kOthers});
  CachedFolder* cached = cache.Get(big, false, error_number);
  ASSERT_NE(cached, nullptr);
  EXPECT_LE(cache.Bytes(), cached->bytes + kBound / 2 + largest);
}

TEST(DirectoryCacheRecentTest, EveryFolderHeldIsTrustedWithoutAnotherRead) {
  // Far more folders than are kept at hand: each one held must still be
  // found as held (read once, counted once), not read again behind it.
  TempFolder folder;
  constexpr int kFolders = 40;
  auto path = [&folder](int i) { return folder / ("D" + std::to_string(i)); };
  for (int i = 0; i < kFolders; ++i) folder.Write("D" + std::to_string(i) + "/OLD", "");
  DirectoryCache cache;
  int error_number = 0;
  for (int i = 0; i < kFolders; ++i) ASSERT_NE(cache.Get(path(i), false, error_number), nullptr);
  for (int i = 0; i < kFolders; ++i) folder.Write("D" + std::to_string(i) + "/NEW", "");
  size_t bytes = 0;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kFolders; ++i) {
      CachedFolder* cached = cache.Get(path(i), false, error_number);
      ASSERT_NE(cached, nullptr);
      EXPECT_EQ(Pairs(*cached), (std::vector<std::string>{"OLD=OLD"})) << i;
      if (round == 0) bytes += cached->bytes;
    }
  }
  EXPECT_EQ(cache.Folders(), size_t{kFolders});
  EXPECT_EQ(cache.Bytes(), bytes);
  // Asked to look, it sees the change.
  CachedFolder* cached = cache.Get(path(7), true, error_number);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(Pairs(*cached), (std::vector<std::string>{"NEW=NEW", "OLD=OLD"}));
}

TEST(DirectoryCacheRecentTest, AFolderGoneAndBackIsReadAgain) {
  TempFolder folder;
  folder.Write("AREA/OLD.TXT", "");
  folder.Write("OTHER/X.TXT", "");
  DirectoryCache cache;
  int error_number = 0;
  const std::string area = folder / "AREA";
  ASSERT_NE(cache.Get(area, false, error_number), nullptr);
  ASSERT_NE(cache.Get(area, false, error_number), nullptr);

  std::filesystem::remove_all(area);
  EXPECT_EQ(cache.Get(area, true, error_number), nullptr);
  EXPECT_EQ(error_number, ENOENT);
  // Dropped: not even a trusting look finds it now.
  EXPECT_EQ(cache.Get(area, false, error_number), nullptr);

  folder.Write("AREA/NEW.TXT", "");
  CachedFolder* cached = cache.Get(area, false, error_number);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(Pairs(*cached), (std::vector<std::string>{"NEW.TXT=NEW.TXT"}));

  // Our own new file shows at once in the entry found last, and after a
  // clear the folder is read afresh.
  folder.Write("AREA/MORE.TXT", "");
  cache.NoteOwnFile(folder / "AREA/MORE.TXT", true);
  cached = cache.Get(area, false, error_number);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(Pairs(*cached), (std::vector<std::string>{"MORE.TXT=MORE.TXT", "NEW.TXT=NEW.TXT"}));
  cache.Clear();
  EXPECT_EQ(cache.Folders(), 0u);
  std::filesystem::remove(folder / "AREA/NEW.TXT");
  cached = cache.Get(area, false, error_number);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(Pairs(*cached), (std::vector<std::string>{"MORE.TXT=MORE.TXT"}));
}

// Our own new files with long names get the alias that the search for a
// free number gives over the folder's names at that moment, however runs
// of one stem are broken: by names freed, by other stems, by names of
// ours that hold a '~' themselves, by another folder in between.
TEST(DirectoryCacheOwnFilesTest, AliasesOfOurNewFilesAreTheFreeNumberSearchsOwn) {
  TempFolder folder;
  folder.Write("OUT/KEEP.TXT", "");
  folder.Write("TILDE/LONGN~12.TXT", "");  // a '~' in the folder from the start
  folder.Write("UPPER/KEEP.TXT", "");
  DirectoryCache cache;
  struct Step {
    std::string folder;
    std::string host;
    bool exists;  // noted as written, or as deleted
  };
  std::vector<Step> steps;
  auto add = [&steps](const std::string& in, const std::string& host, bool exists = true) {
    steps.push_back({in, host, exists});
  };
  for (int i = 1; i <= 12; ++i) add("OUT", "longname" + std::to_string(i) + ".txt");
  add("OUT", "longname5.txt", false);   // a hole below the run
  add("OUT", "longname13.txt");
  add("OUT", "longname14.txt");
  add("OUT", "LONGN~16.TXT");           // a name of ours taking a number above it
  add("OUT", "longname15.txt");
  add("OUT", "longname16.txt");
  add("OUT", "other name.txt");         // another stem in between
  add("OUT", "longname17.txt");
  add("TILDE", "longname1.txt");        // another folder in between
  add("OUT", "longname18.txt");
  add("OUT", "longname18.txt", false);  // the last of the run taken away
  add("OUT", "longname19.txt");
  for (int i = 1; i <= 14; ++i) add("TILDE", "longname" + std::to_string(i + 1) + ".txt");
  // A folder whose host names hold no a-z until one of ours does.
  for (int i = 1; i <= 4; ++i) add("UPPER", "LONGNAME" + std::to_string(i) + ".TXT");
  add("UPPER", "a lower name.txt");
  add("UPPER", "LONGNAME5.TXT");
  add("UPPER", "a lower name.txt", false);
  add("UPPER", "LONGNAME6.TXT");
  add("UPPER", "Mixed Name.TXT");
  add("UPPER", "MIXED NAME.TXT");
  for (const std::string& in : {std::string("OUT"), std::string("TILDE"), std::string("UPPER")}) {
    int error_number = 0;
    ASSERT_NE(cache.Get(folder / in, true, error_number), nullptr);
  }
  for (const Step& step : steps) {
    SCOPED_TRACE(step.folder + "/" + step.host + (step.exists ? " written" : " deleted"));
    const std::string path = folder / (step.folder + "/" + step.host);
    int error_number = 0;
    CachedFolder* cached = cache.Get(folder / step.folder, false, error_number);
    ASSERT_NE(cached, nullptr);
    std::set<std::string> taken;
    cached->InDosOrder([&](const CachedItem& item) { taken.insert(item.dos); });
    const std::string upper = DosUpper(step.host);
    const auto in_use = [&taken](const std::string& name) { return taken.count(name) != 0; };
    const std::string expected =
        IsValidDosName(upper) && !in_use(upper) ? upper : MakeAlias(step.host, in_use);
    if (step.exists) {
      folder.Write(step.folder + "/" + step.host, "");
    } else {
      std::filesystem::remove(path);
    }
    cache.NoteOwnFile(path, step.exists);
    cached = cache.Get(folder / step.folder, false, error_number);
    ASSERT_NE(cached, nullptr);
    ExpectConsistent(*cached);
    CachedItem* item = cached->FindHost(step.host);
    if (step.exists) {
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->dos, expected);
    } else {
      EXPECT_EQ(item, nullptr);
    }
  }
}

}  // namespace
}  // namespace platform
