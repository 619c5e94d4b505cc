// The files of a listing's folder and which of them the listing's entries
// name: read once for the listing from the folder's cached entry, looked up
// in memory without regard to case, so that a listing line costs no call to
// the kernel. A file shown under an alias (A+B.ZIP as A_B~1.ZIP) is found
// by its own name too, as the kernel finds it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace tarvik {

class FolderFiles {
 public:
  // The files of the folder `download_path` (D:\ or D:\GAMES). False when
  // the folder cannot be searched: then no name is known, and Known() says
  // so.
  bool Load(platform::Machine& m, const std::string& download_path);
  [[nodiscard]] bool Known() const { return known_; }
  // The place of the file `name` (letters of either case), or -1 when the
  // folder holds no such file. Names are asked in the folder's order most
  // of the time: the one after the last found is tried first.
  [[nodiscard]] int Find(std::string_view name);
  void MarkNamed(int place) { named_[static_cast<size_t>(place)] = 1; }
  // The files no entry named, in name order.
  [[nodiscard]] std::vector<std::string> Unnamed() const;

 private:
  [[nodiscard]] int FindIn(const std::vector<std::string>& names, std::string_view key) const;
  std::vector<std::string> names_;  // DOS names (upper case), sorted
  std::vector<char> named_;
  // The host names of the files shown under an alias, upper-cased and
  // sorted, and the place of each one's DOS name.
  std::vector<std::string> host_names_;
  std::vector<int> host_places_;
  size_t next_ = 0;  // where the name after the last found is
  bool known_ = false;
};

}  // namespace tarvik
