// The drive table.
#include "platform/dos/drive_table.h"

namespace platform {

// Returns a reference, so the unmapped case needs a string that outlives the call.
const std::string& DriveTable::Root(int drive) const {
  static const std::string kNone;
  return drive >= 0 && drive < kDriveCount ? drives_[drive].root : kNone;
}

void DriveTable::Map(int drive, const std::string& root) {
  drives_[drive].root = root;
  drives_[drive].cwd.clear();
}

void DriveTable::MapAll(const DriveFolders& roots) {
  for (int d = 0; d < kDriveCount; ++d) Map(d, roots[d]);
}

int DriveTable::Holding(std::string_view host_path, std::string_view& rest) const {
  int best = -1;
  size_t best_length = 0;
  for (int d = 0; d < kDriveCount; ++d) {
    const std::string& root = drives_[d].root;
    if (root.empty()) continue;
    const bool holds =
        root == "/" || host_path == root ||
        (host_path.size() > root.size() && host_path.compare(0, root.size(), root) == 0 &&
         host_path[root.size()] == '/');
    // The longer root wins, and of two equal roots the lower letter.
    if (holds && (best < 0 || root.size() > best_length)) {
      best = d;
      best_length = root.size();
    }
  }
  if (best < 0) return -1;
  rest = host_path;
  const std::string& root = drives_[best].root;
  // With the root "/media/cd", 9 + 1 = 10 characters go and "/media/cd/a/b" leaves "a/b". For the
  // root folder itself no slash follows, and the minimum stops the cut at the end of the path.
  rest.remove_prefix(root == "/" ? 1 : std::min(host_path.size(), root.size() + 1));
  return best;
}

int DriveTable::FreeDrive() const {
  // Starts at 2, so A: and B: are not handed out even when free.
  for (int d = 2; d < kDriveCount; ++d) {
    if (drives_[d].root.empty()) return d;
  }
  return -1;
}

}  // namespace platform
