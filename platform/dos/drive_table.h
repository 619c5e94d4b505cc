// The drive table: which host folder each letter A-Z stands for, each
// drive's current directory, the current drive, and which drive holds a
// host path.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drive_map.h"

namespace platform {

inline constexpr int kDriveCount = 26;

class DriveTable {
 public:
  // Drive numbers are 0 = A .. 25 = Z; a number outside is never mapped.
  [[nodiscard]] bool Mapped(int drive) const {
    return drive >= 0 && drive < kDriveCount && !drives_[drive].root.empty();
  }
  // The host folder of a mapped drive ("" for any other).
  [[nodiscard]] const std::string& Root(int drive) const;
  // The DOS names of a drive's current directory from its root.
  [[nodiscard]] const std::vector<std::string>& Directory(int drive) const {
    return drives_[drive].cwd;
  }
  void SetDirectory(int drive, const std::vector<std::string>& parts) {
    drives_[drive].cwd = parts;
    ++directory_version_;
  }
  // Moves whenever any drive's current directory may have changed.
  [[nodiscard]] uint64_t DirectoryVersion() const { return directory_version_; }

  // Maps a drive to a host folder ("" removes it); its current directory
  // becomes its root.
  void Map(int drive, const std::string& root);
  void MapAll(const DriveFolders& roots);

  [[nodiscard]] int Current() const { return current_; }
  // An unmapped drive is not selected.
  void Select(int drive) {
    if (Mapped(drive)) current_ = drive;
  }

  // The drive whose root holds host_path (the deepest one), or -1; rest is
  // what follows that root in host_path, without a leading slash.
  [[nodiscard]] int Holding(std::string_view host_path, std::string_view& rest) const;
  // The first letter from C: on that is mapped to nothing, or -1.
  [[nodiscard]] int FreeDrive() const;

 private:
  struct Drive {
    std::string root;              // host folder; "" when not mapped
    std::vector<std::string> cwd;  // DOS names from the root
  };
  std::array<Drive, kDriveCount> drives_;
  int current_ = 2;
  uint64_t directory_version_ = 0;
};

}  // namespace platform
