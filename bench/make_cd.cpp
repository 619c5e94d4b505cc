// The synthetic CD generator of the scan benchmark: thousands of folders,
// each with a FILES.BBS listing whose files all exist (sparse, so a large
// CD costs no disk space), with short, long and continued descriptions;
// and, when asked, real ZIP files beside them that no listing names, each
// with a FILE_ID.DIZ inside.
//
//   make_cd <folder> [listing folders = 2000] [listed files = 60000] [seed = 1]
//           [unlisted ZIP files per folder = 0]
//
// Folders are G0000\S000 ... (twenty listing folders under each top folder);
// file names are unique over the whole CD. The unlisted ZIP files are
// U0000000.ZIP ..., a README.TXT and a FILE_ID.DIZ of three to six lines
// stored in each; they draw on a random sequence of their own, so the rest
// of the CD is the same with them as without.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/archive_maker.h"

namespace {

constexpr int kPerTopFolder = 20;

// Only ever lengthens: Pad(45, 3) is "045", and a number wider than the width stays whole.
std::string Pad(long value, int width) {
  std::string text = std::to_string(value);
  while (static_cast<int>(text.size()) < width) text = "0" + text;
  return text;
}

const char* const kWords[] = {"game",    "utility", "archive",  "with",  "the",    "for",
                              "DOS",     "Windows", "graphics", "sound", "driver", "player",
                              "version", "update",  "classic",  "new",   "fast",   "small",
                              "editor",  "viewer",  "BBS",      "door",  "and",    "support"};

// Adds whole words until the length is reached, so the text may run over: asked for 30, it may
// have 29 characters and still take a blank and "graphics", 38 in all.
std::string Words(std::mt19937& random, size_t length) {
  std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
  std::string text;
  while (text.size() < length) {
    if (!text.empty()) text += ' ';
    text += kWords[pick(random)];
  }
  return text;
}

// The size is set without writing data. The times come after it, since changing the size would set
// a new modification time. The later calls run even when an earlier one failed, so the descriptor
// is closed in any case.
bool MakeFile(const std::string& path, off_t size, time_t when) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, size) == 0;
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ok = futimens(fd, times) == 0 && ok;
  return close(fd) == 0 && ok;
}

// A FILE_ID.DIZ as uploaders write them: a title line, then lines of
// words within the convention's 45 columns.
std::string Diz(std::mt19937& random, const std::string& title) {
  std::uniform_int_distribution<int> lines_of(2, 5);
  std::string diz = title + " v" + std::to_string(random() % 9 + 1) + "." +
                    std::to_string(random() % 10) + "\r\n";
  for (int lines = lines_of(random); lines > 0; --lines) diz += Words(random, 36) + "\r\n";
  return diz;
}

bool MakeZip(const std::string& path, const std::string& diz, time_t when) {
  using tarvik::testing::WriteArchive;
  if (!WriteArchive(path, "zip", {{"README.TXT", "Read me first.\r\n"}, {"FILE_ID.DIZ", diz}},
                    "zip:compression=store")) {
    return false;
  }
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_cd <folder> [folders] [files] [seed] [unlisted zips]\n");
    return 2;
  }
  const std::string root = argv[1];
  const long folders = argc > 2 ? std::atol(argv[2]) : 2000;
  const long files = argc > 3 ? std::atol(argv[3]) : 60000;
  const unsigned seed = argc > 4 ? static_cast<unsigned>(std::atol(argv[4])) : 1;
  const long zips = argc > 5 ? std::atol(argv[5]) : 0;
  if (folders < 1 || files < 0 || zips < 0) {
    std::fprintf(stderr, "make_cd: folders must be at least 1, files and zips not negative\n");
    return 2;
  }
  std::mt19937 random(seed);
  std::mt19937 zip_random(seed + 1);
  std::uniform_int_distribution<off_t> size_of(1, 4000000);
  std::uniform_int_distribution<int> kind_of(0, 9);
  std::uniform_int_distribution<time_t> date_of(631152000, 1136073600);  // 1990-2005

  long made = 0;
  for (long folder = 0; folder < folders; ++folder) {
    const std::string relative =
        "G" + Pad(folder / kPerTopFolder, 4) + "/S" + Pad(folder % kPerTopFolder, 3);
    const std::string path = root + "/" + relative;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
      std::fprintf(stderr, "make_cd: %s: %s\n", path.c_str(), error.message().c_str());
      return 1;
    }
    // Spread the files evenly: this folder's share of the total.
    const long count = (files * (folder + 1)) / folders - (files * folder) / folders;
    std::string listing = "Files of " + relative + "\r\n\r\n";
    for (long i = 0; i < count; ++i, ++made) {
      const std::string name = "F" + Pad(made, 7) + ".ZIP";
      const off_t size = size_of(random);
      const time_t when = date_of(random);
      struct tm date {};
      localtime_r(&when, &date);
      char stamp[40];
      std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d", date.tm_mon + 1, date.tm_mday,
                    date.tm_year % 100);
      std::string size_text = std::to_string(size);
      std::string line = name + std::string(13 - name.size(), ' ');
      line += std::string(size_text.size() < 7 ? 7 - size_text.size() : 0, ' ') + size_text;
      line += "  " + std::string(stamp) + "  ";
      const int kind = kind_of(random);
      if (kind < 4) {
        line += Words(random, 30);  // short
      } else if (kind < 7) {
        line += Words(random, 150);  // long: broken into continuation lines
      } else {
        line += Words(random, 40);  // continued on indented lines
        listing += line + "\r\n";
        line = std::string(32, ' ') + "| " + Words(random, 40);
        if (kind == 9) {
          listing += line + "\r\n";
          line = std::string(32, ' ') + "| " + Words(random, 30);
        }
      }
      listing += line + "\r\n";
      if (!MakeFile(path + "/" + name, size, when)) {
        std::perror(name.c_str());
        return 1;
      }
    }
    FILE* out = std::fopen((path + "/FILES.BBS").c_str(), "wb");
    if (out == nullptr || std::fwrite(listing.data(), 1, listing.size(), out) != listing.size() ||
        std::fclose(out) != 0) {
      std::perror("FILES.BBS");
      return 1;
    }
    for (long i = 0; i < zips; ++i) {
      const std::string name = "U" + Pad(folder * zips + i, 7) + ".ZIP";
      if (!MakeZip(path + "/" + name, Diz(zip_random, name), date_of(zip_random))) {
        std::fprintf(stderr, "make_cd: %s/%s: could not be written\n", path.c_str(), name.c_str());
        return 1;
      }
    }
  }
  std::printf("%s: %ld listing folders, %ld listed files", root.c_str(), folders, made);
  if (zips > 0) std::printf(", %ld unlisted ZIP files", folders * zips);
  std::printf("\n");
  return 0;
}
