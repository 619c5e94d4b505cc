#include "scan/folder_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
  host_names_.clear();
  host_places_.clear();
  // An alias has a tilde; its file's own name is asked of the kernel, which
  // knows it from the folder's entry. A CD seldom has any.
  std::vector<std::pair<std::string, int>> hosts;
  std::string folder = pattern.substr(0, pattern.size() - 3);
  std::string host_path;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].find('~') == std::string::npos) continue;
    if (m.dos.Resolve(folder + names_[i], false, host_path) != platform::kOk) continue;
    hosts.emplace_back(platform::AsciiUpper(host_path.substr(host_path.rfind('/') + 1)),
                       static_cast<int>(i));
  }
  std::sort(hosts.begin(), hosts.end());
  for (auto& [host, place] : hosts) {
    host_names_.push_back(std::move(host));
    host_places_.push_back(place);
  }
  return known_;
}

int FolderFiles::FindIn(const std::vector<std::string>& names, std::string_view key) const {
  const auto at = std::lower_bound(names.begin(), names.end(), key,
                                   [](const std::string& a, std::string_view b) { return a < b; });
  if (at == names.end() || *at != key) return -1;
  return static_cast<int>(at - names.begin());
}

namespace {

// Whether `name`, in either case, is the DOS name `dos`.
bool IsName(const std::string& dos, std::string_view name) {
  if (dos.size() != name.size()) return false;
  // Listings mostly write names in upper case, as DOS does.
  if (std::memcmp(dos.data(), name.data(), name.size()) == 0) return true;
  for (size_t i = 0; i < name.size(); ++i) {
    if (dos[i] != platform::AsciiUpper(name[i])) return false;
  }
  return true;
}

}  // namespace

int FolderFiles::Find(std::string_view name) {
  // A DOS name is at most 12 characters: anything longer is no file here.
  if (name.empty() || name.size() > 12) return -1;
  if (next_ < names_.size() && IsName(names_[next_], name)) return static_cast<int>(next_++);
  char upper[12];
  for (size_t i = 0; i < name.size(); ++i) upper[i] = platform::AsciiUpper(name[i]);
  const std::string_view key(upper, name.size());
  int place = FindIn(names_, key);
  if (place < 0) {
    const int host = host_names_.empty() ? -1 : FindIn(host_names_, key);
    if (host < 0) return -1;
    place = host_places_[static_cast<size_t>(host)];
  }
  next_ = static_cast<size_t>(place) + 1;
  return place;
}

std::vector<std::string> FolderFiles::Unnamed() const {
  std::vector<std::string> unnamed;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (named_[i] == 0) unnamed.push_back(names_[i]);
  }
  return unnamed;
}

}  // namespace tarvik
