// The control file between runs, end to end without a terminal: a run that
// finds it held by another is refused before it writes anything, whichever
// holds it; a run killed while it starts the file anew leaves the old file
// byte for byte, and the next run takes away what it left beside it; the
// same for an area's listing that an update writes anew.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/plain_run.h"
#include "tests/e2e/scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kControl = "BBS/FILEAREA.CTL";
constexpr const char* kBeside = "BBS/.FILEAREA.CTL.tarvik-new";
// The refusal of a run whose control file another run holds, and the line
// before it that names the settings file read.
std::string InUse(const e2e::Scratch& scratch) {
  return "tarvik: C:\\BBS\\FILEAREA.CTL (" + (scratch.path() / kControl).string() +
         ") is in use by another TARVIK run\n";
}
std::string SettingsRead(const e2e::Scratch& scratch, const std::string& name) {
  return "settings: C:\\" + name + " (" + (scratch.path() / name).string() + ")\n";
}

std::string OldControlFile() {
  std::string text;
  for (int area = 1; area <= 50; ++area) {
    text += "FileArea " + std::to_string(area) +
            "\r\n    Type            OLD\r\nEnd FileArea\r\n\r\n";
  }
  return text;
}

// The demo with enough folders that a run's progress lines fill a small
// pipe long before its scan ends.
void AddManyFolders(const e2e::Scratch& scratch) {
  for (int i = 0; i < 300; ++i) scratch.Write("CD/MANY/F" + std::to_string(i) + "/FILES.BBS", "");
}

e2e::PlainRun Batch(const e2e::Scratch& scratch, std::vector<std::string> args) {
  args.insert(args.begin(), "--batch");
  return e2e::RunPlain((scratch.path() / "tarvik").string(), args, scratch.path().string());
}

// A batch run whose standard output is a pipe of one page that nobody reads
// until Finish: it stops in the middle of its scan, its lock held, when the
// pipe is full.
class StalledRun {
 public:
  StalledRun(const e2e::Scratch& scratch, std::vector<std::string> args) {
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) return;
    fcntl(channel[1], F_SETPIPE_SZ, 4096);
    const std::string program = (scratch.path() / "tarvik").string();
    args.insert(args.begin(), "--batch");
    pid_ = fork();
    if (pid_ == 0) {
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(channel[1], 1);
      dup2(null_fd, 2);
      if (chdir(scratch.path().c_str()) != 0) _exit(127);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(channel[1]);
    out_ = channel[0];
  }
  ~StalledRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  // Reads what it prints until it ends; its exit status, or -1.
  int Finish() {
    char buffer[4096];
    while (read(out_, buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    const bool ended = waitpid(std::exchange(pid_, -1), &status, 0) > 0;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // SIGKILL; true when that is what ended it.
  bool Kill() {
    kill(pid_, SIGKILL);
    int status = 0;
    return waitpid(std::exchange(pid_, -1), &status, 0) > 0 && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
  }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Whether some open file holds a lock on the file, as another run sees it.
bool Locked(const fs::path& file) {
  const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const bool locked = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return locked;
}

// Waits (up to a minute: a slow machine only makes it wait longer) until
// the condition holds.
template <typename Condition>
bool WaitFor(Condition condition) {
  for (int i = 0; i < 6000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The lock held by another program (here the test itself, as another
// machine's run on a shared folder would): every way of writing is
// refused at once with status 2, and nothing is written, no listing either.
TEST(ControlFileHeld, ByAnotherProcessRefusesTheRunBeforeItWritesAnything) {
  e2e::Scratch scratch("demo");
  const std::string old_file = OldControlFile();
  scratch.Write(kControl, old_file);
  const int fd = open((scratch.path() / kControl).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  // A dry run asks whether the file is held, as it asks whether it could
  // be written.
  const std::vector<std::vector<std::string>> ways = {
      {"--append"}, {"--overwrite"}, {"--update"}, {"--dry-run", "--append"},
      {"--dry-run", "--update"}};
  for (const std::vector<std::string>& options : ways) {
    SCOPED_TRACE(options.back() + " " + options.front());
    e2e::PlainRun run = Batch(scratch, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, SettingsRead(scratch, "TARVIK.CFG"));
    EXPECT_EQ(run.err, InUse(scratch));
    EXPECT_EQ(scratch.Read(kControl), old_file);
    EXPECT_FALSE(fs::exists(scratch.path() / "BBS/FILES/FILES100.BBS"));
    EXPECT_FALSE(fs::exists(scratch.path() / kBeside));
  }
  close(fd);
  e2e::PlainRun run = Batch(scratch, {"--append"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(scratch.Read(kControl).substr(0, old_file.size()), old_file);
}

// The other order: a run holds the file in the middle of its scan, a
// second run on the same file is refused and writes nothing (its own
// storage folder stays empty), and the first ends as if alone.
TEST(ControlFileHeld, ByARunInItsScanRefusesASecondRun) {
  e2e::Scratch scratch("demo");
  AddManyFolders(scratch);
  const std::string old_file = OldControlFile();
  scratch.Write(kControl, old_file);
  scratch.Write("BBS/SECOND/.keep", "");
  scratch.Write("SECOND.CFG", scratch.Read("TARVIK.CFG") + "STORAGE=C:\\BBS\\SECOND\\\r\n");
  for (const char* first_option : {"--overwrite", "--append"}) {
    SCOPED_TRACE(first_option);
    StalledRun first(scratch, {first_option});
    ASSERT_TRUE(WaitFor([&] { return Locked(scratch.path() / kControl); }));
    for (const char* option : {"--append", "--overwrite"}) {
      e2e::PlainRun second = Batch(scratch, {"--config", "SECOND.CFG", option});
      EXPECT_EQ(second.status, 2) << option;
      EXPECT_EQ(second.out, SettingsRead(scratch, "SECOND.CFG")) << option;
      EXPECT_EQ(second.err, InUse(scratch)) << option;
    }
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path() / "BBS/SECOND"),
                            fs::directory_iterator()),
              1);
    EXPECT_EQ(first.Finish(), 0);
    const std::string now = scratch.Read(kControl);
    EXPECT_NE(now.find("FileArea 403\r\n"), std::string::npos);
    EXPECT_EQ(now.find("OLD") != std::string::npos, std::string(first_option) == "--append");
    EXPECT_FALSE(fs::exists(scratch.path() / kBeside));
    // The next round starts from the old file alone: listings that no area
    // of it accounts for would keep a run that adds from starting.
    scratch.Write(kControl, old_file);
    fs::remove_all(scratch.path() / "BBS/FILES");
    fs::create_directories(scratch.path() / "BBS/FILES");
  }
}

// Killed while it starts the file anew, in the middle of its scan with
// blocks written: the old file is there byte for byte. What the run left
// beside it is taken away by the next run, which adds to the old file.
TEST(ControlFileStartedAnew, AKillLeavesTheOldFileAndTheNextRunTakesAwayTheLeftOver) {
  e2e::Scratch scratch("demo");
  AddManyFolders(scratch);
  const std::string old_file = OldControlFile();
  scratch.Write(kControl, old_file);
  {
    StalledRun run(scratch, {"--overwrite"});
    ASSERT_TRUE(WaitFor([&] {
      std::error_code missing;
      const auto size = fs::file_size(scratch.path() / kBeside, missing);
      return !missing && size > 4096;
    }));
    ASSERT_TRUE(run.Running()) << "the scan ended before the kill";
    ASSERT_TRUE(run.Kill());
  }
  EXPECT_EQ(scratch.Read(kControl), old_file);
  ASSERT_TRUE(fs::exists(scratch.path() / kBeside));
  EXPECT_EQ(scratch.Read(kBeside).rfind("FileArea 100\r\n", 0), 0u);

  // The killed run's listings are in the storage folder, and no area of the
  // old file accounts for them: adding to it is refused until --start-area
  // next passes over them.
  int last_listing = 0;
  for (const auto& entry : fs::directory_iterator(scratch.path() / "BBS/FILES")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("FILES", 0) == 0)
      last_listing = std::max(last_listing, std::atoi(name.c_str() + 5));
  }
  ASSERT_GE(last_listing, 100);
  EXPECT_EQ(Batch(scratch, {"--append"}).status, 2);
  e2e::PlainRun next = Batch(scratch, {"--append", "--start-area", "next"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_FALSE(fs::exists(scratch.path() / kBeside));
  const std::string now = scratch.Read(kControl);
  EXPECT_EQ(now.substr(0, old_file.size()), old_file);
  EXPECT_EQ(
      now.substr(old_file.size()).rfind("FileArea " + std::to_string(last_listing + 1) + "\r\n", 0),
      0u);
}

// An update killed while it writes an area's listing anew: the listing its
// block names is there byte for byte, and so is the control file. The next
// run takes away what the killed one left beside the listing.
TEST(ListingWrittenAnew, AKillDuringAnUpdateLeavesTheOldListing) {
  e2e::Scratch scratch("demo");
  ASSERT_EQ(Batch(scratch, {}).status, 0);
  const std::string listing = "BBS/FILES/FILES101.BBS";
  const std::string beside = "BBS/FILES/.FILES101.BBS.tarvik-new";
  const std::string old_listing = scratch.Read(listing);
  const std::string old_file = scratch.Read(kControl);
  // A listing long enough that its conversion is caught in the middle.
  const std::string games = scratch.Read("CD/GAMES/FILES.BBS");
  std::string long_listing;
  while (long_listing.size() < (24u << 20)) long_listing += games;
  scratch.Write("CD/GAMES/FILES.BBS", long_listing);
  {
    StalledRun run(scratch, {"--update"});
    // Caught once the new listing has taken its first write, wherever it
    // is written.
    ASSERT_TRUE(WaitFor([&] {
      std::error_code missing;
      const auto size = fs::file_size(scratch.path() / beside, missing);
      return (!missing && size > 64 * 1024) ||
             fs::file_size(scratch.path() / listing, missing) > 64 * 1024;
    }));
    ASSERT_TRUE(run.Running()) << "the scan ended before the kill";
    ASSERT_TRUE(run.Kill());
  }
  EXPECT_EQ(scratch.Read(listing), old_listing);
  EXPECT_EQ(scratch.Read(kControl), old_file);

  scratch.Write("CD/GAMES/FILES.BBS", games);
  const e2e::PlainRun again = Batch(scratch, {"--update"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(fs::exists(scratch.path() / beside));
  EXPECT_EQ(scratch.Read(listing), old_listing);
  EXPECT_EQ(scratch.Read(kControl), old_file);
}

}  // namespace
