#include "scan/folder_files.h"

#include <algorithm>

#include "platform/ascii.h"
#include "primitives/dos_files.h"

namespace tarvik {

bool FolderFiles::Load(platform::Machine& m, const std::string& download_path) {
  std::string pattern = download_path;
  if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
  pattern += "*.*";
  known_ = ReadAllFileNames(m, pattern, names_);
  // The search gives the host's order; the look-ups want the names'.
  if (!std::is_sorted(names_.begin(), names_.end())) std::sort(names_.begin(), names_.end());
  named_.assign(names_.size(), 0);
  next_ = 0;
  return known_;
}

int FolderFiles::Find(std::string_view name) {
  // A DOS name is at most 12 characters: anything longer is no file here.
  if (name.empty() || name.size() > 12) return -1;
  char upper[12];
  for (size_t i = 0; i < name.size(); ++i) upper[i] = platform::AsciiUpper(name[i]);
  const std::string_view key(upper, name.size());
  size_t place = next_;
  if (place >= names_.size() || names_[place] != key) {
    const auto at = std::lower_bound(names_.begin(), names_.end(), key,
                                     [](const std::string& a, std::string_view b) { return a < b; });
    if (at == names_.end() || *at != key) return -1;
    place = static_cast<size_t>(at - names_.begin());
  }
  next_ = place + 1;
  return static_cast<int>(place);
}

std::vector<std::string> FolderFiles::Unnamed() const {
  std::vector<std::string> unnamed;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (named_[i] == 0) unnamed.push_back(names_[i]);
  }
  return unnamed;
}

}  // namespace tarvik
