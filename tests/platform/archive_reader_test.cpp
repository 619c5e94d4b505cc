// The description member of archives: each kind of archive read, FILE_ID.DIZ
// before DESC.SDI, and every bound (a bomb, a truncated, an encrypted and a
// damaged archive, a member too large, names under a path, work bounds) as
// a status, never a crash or a stall.
#include "platform/archive_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/archive_maker.h"
#include "tests/support/temp_tree.h"

namespace tarvik::testing {
namespace {

using platform::ArchiveLimits;
using platform::ArchiveStatus;
using platform::ReadArchiveDescription;

const std::string kDiz = "SUPER UTILS 2.1\r\nA \xB0\xB1\xB2 fine tool\r\n";
const std::string kSdi = "Super utils, as SDI";

std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

class ArchiveReaderTest : public ::testing::Test {
 protected:
  // A file made by libarchive's writer.
  std::string Written(const std::string& name, const std::string& format,
                      const std::vector<ArchiveItem>& items, const std::string& options = "",
                      const std::string& passphrase = "") {
    const std::string path = tree / name;
    EXPECT_TRUE(WriteArchive(path, format, items, options, passphrase)) << name;
    return path;
  }
  std::string Bytes(const std::string& name, const std::string& bytes) {
    tree.Write(name, bytes);
    return tree / name;
  }

  TempTree tree{"archive"};
};

struct Source {
  const char* what;
  std::string path;
  ArchiveStatus status;
  std::string bytes;  // the member found
};

// Looks into each case's file with the bounds a scan uses: its status, the
// member it gives, and whether that status is a fault (all are, or none).
void ExpectLooks(const std::vector<Source>& cases, bool faults) {
  for (const Source& c : cases) {
    const platform::ArchiveMember member = ReadArchiveDescription(c.path);
    EXPECT_EQ(member.status, c.status) << c.what << ": " << ArchiveStatusName(member.status);
    EXPECT_EQ(member.bytes.size(), c.bytes.size()) << c.what;
    EXPECT_TRUE(member.bytes == c.bytes) << c.what;
    EXPECT_EQ(platform::IsArchiveFault(member.status), faults) << c.what;
  }
}

TEST_F(ArchiveReaderTest, EachKindOfArchiveGivesItsDescriptionMember) {
  const std::vector<ArchiveItem> diz = {{"README.TXT", "read me"}, {"FILE_ID.DIZ", kDiz}};
  const std::vector<Source> cases = {
      {"ZIP, deflated", Written("a.zip", "zip", diz), ArchiveStatus::kFound, kDiz},
      {"ZIP, stored", Written("b.zip", "zip", diz, "zip:compression=store"),
       ArchiveStatus::kFound, kDiz},
      {"7z", Written("c.7z", "7zip", diz), ArchiveStatus::kFound, kDiz},
      {"7z, after a member of 64 KiB (the library's skip fails there)",
       Written("c2.7z", "7zip", {{"DATA.BIN", std::string(65536, 'x')}, {"FILE_ID.DIZ", kDiz}}),
       ArchiveStatus::kFound, kDiz},
      {"tar", Written("d.tar", "ustar", diz), ArchiveStatus::kFound, kDiz},
      {"tar of \".\"", Written("d2.tar", "ustar", {{"./FILE_ID.DIZ", kDiz}}),
       ArchiveStatus::kFound, kDiz},
      {"LHA", Bytes("e.lzh", LhaArchive(diz)), ArchiveStatus::kFound, kDiz},
      {"RAR", Bytes("f.rar", RarArchive(diz)), ArchiveStatus::kFound, kDiz},
      {"RAR 5", Bytes("f5.rar", Rar5Archive(diz)), ArchiveStatus::kFound, kDiz},
      {"CAB", Bytes("g.cab", CabArchive(diz)), ArchiveStatus::kFound, kDiz},
      {"DESC.SDI alone", Written("h.zip", "zip", {{"desc.sdi", kSdi}}), ArchiveStatus::kFound,
       kSdi},
      {"FILE_ID.DIZ after DESC.SDI wins",
       Written("i.zip", "zip", {{"DESC.SDI", kSdi}, {"x.exe", "MZ"}, {"FILE_ID.DIZ", kDiz}}),
       ArchiveStatus::kFound, kDiz},
      {"names in any case", Written("j.7z", "7zip", {{"File_Id.Diz", kDiz}}),
       ArchiveStatus::kFound, kDiz},
      {"an empty FILE_ID.DIZ", Written("k.zip", "zip", {{"FILE_ID.DIZ", ""}}),
       ArchiveStatus::kFound, ""},
      {"a link of the name is passed over, never followed",
       Written("u.tar", "ustar", {{"FILE_ID.DIZ", "../../x", AE_IFLNK}, {"DESC.SDI", kSdi}}),
       ArchiveStatus::kFound, kSdi},
      {"a ../x member beside it changes nothing",
       Written("l.zip", "zip", {{"../x", "x"}, {"FILE_ID.DIZ", kDiz}}), ArchiveStatus::kFound,
       kDiz},
      {"no description member", Written("m.zip", "zip", {{"README.TXT", "read me"}}),
       ArchiveStatus::kNoMember, ""},
      {"an empty archive", Written("n.zip", "zip", {}), ArchiveStatus::kNoMember, ""},
      {"a text file", Bytes("o.txt", "FILE_ID.DIZ is not inside this text\r\n"),
       ArchiveStatus::kNotArchive, ""},
      {"an empty file", Bytes("p.zip", ""), ArchiveStatus::kNotArchive, ""},
      // Bytes a fuzzer found: asked about encryption after it took them for no
      // format, the library follows a pointer past its table of formats (a
      // crash in the clang build, luck in others).
      {"bytes no format takes",
       Bytes("s.bin",
             FromHex("1b1b5b306d20763227310dd6d6306d20763227310dd6d6d6d6d6310dd6d6d6d6d6d63300"
                     "0000d6d6d6d6d628d6d6d6d6310dd6d6d6d6d6d633000000d6d6d6d6d628d61b5b")),
       ArchiveStatus::kNotArchive, ""},
      // ARJ, ARC and ZOO: the library reads none of them; they are told apart
      // from files of no archive format, so that they can be counted.
      {"ARJ", Bytes("q.arj", std::string("\x60\xEA\x22\x00\x1E\x07\x01\x10\x00\x02", 10) +
                                 std::string(40, '\0')),
       ArchiveStatus::kOtherArchive, ""},
      {"ARC", Bytes("r.arc", std::string("\x1A\x02" "FILE_ID.DIZ\0\0", 15) +
                                 std::string(12, '\0') + kDiz + std::string("\x1A\0", 2)),
       ArchiveStatus::kOtherArchive, ""},
      {"ZOO", Bytes("s.zoo", std::string("ZOO 2.10 Archive.\x1A\0\0\xDC\xA7\xC4\xFD", 24) +
                                 std::string(40, '\0')),
       ArchiveStatus::kOtherArchive, ""},
      {"a text file that starts with Ctrl-Z", Bytes("t.txt", "\x1A\x02 not an ARC header"),
       ArchiveStatus::kNotArchive, ""},
  };
  ExpectLooks(cases, false);
}

TEST_F(ArchiveReaderTest, EveryBoundGivesAReasonAndNoDescription) {
  const std::string zeros(10 * 1024 * 1024, '\0');
  const std::string bomb = Written("bomb.zip", "zip", {{"FILE_ID.DIZ", zeros}});
  // The same bomb whose headers say its member is 100 bytes: the size in the
  // local header (at 22) and in the central directory's (at 24).
  std::string lying = tree.Read("bomb.zip");
  const size_t central = lying.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  for (const size_t at : {size_t{22}, central + 24}) lying.replace(at, 4, "\x64\0\0\0", 4);
  const std::string liar = Bytes("liar.zip", lying);

  Written("whole.zip", "zip", {{"FILE_ID.DIZ", std::string(4000, 'd')}}, "zip:compression=store");
  const std::string whole = tree.Read("whole.zip");
  const std::string truncated = Bytes("truncated.zip", whole.substr(0, 2000));
  std::string garbled = whole;
  garbled[garbled.find("ddd") + 10] = 'X';  // the member's CRC no longer holds
  const std::string damaged = Bytes("damaged.zip", garbled);

  // No regular files: the first read fails, gives nothing, or has no end.
  const std::string pipe = tree / "pipe.zip";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/null", tree / "null.zip");
  std::filesystem::create_symlink("/dev/zero", tree / "zero.zip");

  const std::vector<Source> cases = {
      {"a bomb", bomb, ArchiveStatus::kTooLarge, ""},
      {"a bomb that lies about its size", liar, ArchiveStatus::kTooLarge, ""},
      {"a 1 MB FILE_ID.DIZ",
       Written("big.zip", "zip", {{"FILE_ID.DIZ", std::string(1 << 20, 'a')}}),
       ArchiveStatus::kTooLarge, ""},
      {"a truncated archive", truncated, ArchiveStatus::kDamaged, ""},
      {"a damaged member", damaged, ArchiveStatus::kDamaged, ""},
      {"an encrypted archive",
       Written("secret.zip", "zip", {{"FILE_ID.DIZ", kDiz}}, "zip:encryption=zipcrypt", "pw"),
       ArchiveStatus::kEncrypted, ""},
      {"../FILE_ID.DIZ", Written("up.zip", "zip", {{"../FILE_ID.DIZ", kDiz}}),
       ArchiveStatus::kUnsafeName, ""},
      {"/FILE_ID.DIZ", Written("root.tar", "ustar", {{"/FILE_ID.DIZ", kDiz}}),
       ArchiveStatus::kUnsafeName, ""},
      {"DOCS\\FILE_ID.DIZ", Bytes("docs.lzh", LhaArchive({{"DOCS\\FILE_ID.DIZ", kDiz}})),
       ArchiveStatus::kUnsafeName, ""},
      {"a missing file", tree / "none.zip", ArchiveStatus::kUnreadable, ""},
      {"a folder", tree.path(), ArchiveStatus::kUnreadable, ""},
      {"a pipe", pipe, ArchiveStatus::kUnreadable, ""},
      {"a link to /dev/null", tree / "null.zip", ArchiveStatus::kUnreadable, ""},
      {"a link to /dev/zero", tree / "zero.zip", ArchiveStatus::kUnreadable, ""},
  };
  ExpectLooks(cases, true);
}

TEST_F(ArchiveReaderTest, WorkIsBoundedInBytesEntriesAndTime) {
  std::vector<ArchiveItem> many;
  for (int i = 0; i < 50; ++i) many.push_back({"FILE" + std::to_string(i) + ".TXT", "text"});
  many.push_back({"FILE_ID.DIZ", kDiz});
  const std::string zip = Written("many.zip", "zip", many);
  const std::string tar = Written("many.tar", "ustar", many);

  ArchiveLimits bytes;
  bytes.archive_bytes = 4096;  // the tar's DIZ lies past 50 headers of 512 bytes and their data
  ArchiveLimits entries;
  entries.entries = 20;
  ArchiveLimits time;
  time.time = std::chrono::milliseconds(-1);  // past before the look begins
  ArchiveLimits member;
  member.member_bytes = 10;

  struct Bound {
    const char* what;
    std::string path;
    ArchiveLimits limits;
    ArchiveStatus status;
  };
  const std::vector<Bound> cases = {
      {"the defaults leave it whole", tar, {}, ArchiveStatus::kFound},
      {"bytes read", tar, bytes, ArchiveStatus::kTooMuchWork},
      {"entries", zip, entries, ArchiveStatus::kTooMuchWork},
      {"time", zip, time, ArchiveStatus::kTooMuchWork},
      {"member bytes", zip, member, ArchiveStatus::kTooLarge},
  };
  for (const Bound& c : cases) {
    const platform::ArchiveMember member = ReadArchiveDescription(c.path, c.limits);
    EXPECT_EQ(member.status, c.status) << c.what << ": " << ArchiveStatusName(member.status);
  }
}

// Every read past the first block of a file takes longer than the bound of
// time below.
class SlowReads : public platform::Host {
 public:
  ssize_t ReadAt(int fd, char* buffer, size_t size, off_t offset) override {
    if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return Host::ReadAt(fd, buffer, size, offset);
  }
};

TEST_F(ArchiveReaderTest, TheBoundOfTimeHoldsWhenTheLookHasBegun) {
  // The DIZ lies past 50 headers and their data, some blocks into the file.
  std::vector<ArchiveItem> many;
  for (int i = 0; i < 50; ++i) many.push_back({"FILE" + std::to_string(i) + ".TXT", "text"});
  many.push_back({"FILE_ID.DIZ", kDiz});
  const std::string tar = Written("many.tar", "ustar", many);
  SlowReads host;
  EXPECT_EQ(ReadArchiveDescription(tar, {}, host).status, ArchiveStatus::kFound);
  ArchiveLimits time;
  time.time = std::chrono::milliseconds(10);
  EXPECT_EQ(ReadArchiveDescription(tar, time, host).status, ArchiveStatus::kTooMuchWork);
}

// Reads of one path fail with EIO; everything else goes to the real host.
class FailingReads : public platform::Host {
 public:
  ssize_t ReadAt(int, char*, size_t, off_t) override {
    errno = EIO;
    return -1;
  }
};

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

TEST_F(ArchiveReaderTest, AReadErrorIsUnreadableAndNoDescriptorIsLeft) {
  const std::string zip = Written("a.zip", "zip", {{"FILE_ID.DIZ", kDiz}});
  const std::string text = Bytes("a.txt", "text");
  const size_t before = OpenDescriptors();
  FailingReads host;
  EXPECT_EQ(ReadArchiveDescription(zip, {}, host).status, ArchiveStatus::kUnreadable);
  EXPECT_EQ(ReadArchiveDescription(zip).status, ArchiveStatus::kFound);
  EXPECT_EQ(ReadArchiveDescription(text).status, ArchiveStatus::kNotArchive);
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace tarvik::testing
