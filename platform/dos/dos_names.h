// DOS names over host names: which host names are already valid 8.3 names,
// the NAME~N.EXT aliases for all the others, and DOS's field-wise wildcard
// matching of 8.3 names.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Upper-cases the letters a-z only, as DOS does.
[[nodiscard]] std::string DosUpper(std::string_view text);

// True when c may stand in a DOS file name (letters, digits, the punctuation
// DOS allows and every byte from 80h up).
[[nodiscard]] bool IsDosNameChar(unsigned char c);

// True when text is a valid 8.3 name as it stands: 1-8 name characters,
// optionally a dot and 1-3 more, no lower-case letters.
[[nodiscard]] bool IsValidDosName(std::string_view text);

// IsValidDosName of a NUL-terminated name, its length found on the way:
// a folder read gets both for every name with one pass over it.
[[nodiscard]] bool IsValidDosNameAt(const char* text, size_t& size);

// True when the text holds a DOS wildcard (* or ?).
[[nodiscard]] bool HasWildcards(std::string_view text);

// Gives every host name of one folder its DOS name, in the order of
// host_names. A host name that is a valid 8.3 name once upper-cased shows as
// that (an exact upper-case host name wins a clash, then the first in sorted
// order); the others get NAME~N.EXT, assigned over the sorted host names so
// the result is the same every time the folder is read. previous_hosts /
// previous_dos (same length) are names given out before for this folder:
// they keep their DOS names while still valid, so a folder re-read after a
// change does not rename what the program already holds.
[[nodiscard]] std::vector<std::string> AssignDosNames(
    const std::vector<std::string>& host_names, const std::vector<std::string>& previous_hosts = {},
    const std::vector<std::string>& previous_dos = {});

// The NAME~N.EXT aliases of one host name, built in a buffer of their own
// so that trying many numbers costs no allocation.
class AliasStem {
 public:
  explicit AliasStem(std::string_view host);
  // The alias with number n (1..9999999); valid until the next call.
  [[nodiscard]] const std::string& Alias(int n);
  // Host names of one stem have the same aliases, number for number: an
  // alias keeps at most the first six characters of the base.
  [[nodiscard]] bool SameStem(const AliasStem& other) const {
    return ext_ == other.ext_ && base_.compare(0, 6, other.base_, 0, 6) == 0;
  }

 private:
  std::string base_;
  std::string ext_;
  std::string alias_;
};

// The number of the first free NAME~N.EXT of a stem (taken(const
// std::string&) says which names are in use). Aliases of one stem are given
// out 1, 2, 3, ...: the search gallops to a free number and goes back for
// the lowest, so a folder of thousands of long names costs a few probes per
// name, not thousands. (With holes it finds a free number, not always the
// lowest.)
inline constexpr int kMostAliasNumber = 9999999;
template <typename Taken>
[[nodiscard]] int FreeAliasNumber(AliasStem& stem, const Taken& taken) {
  constexpr int kMost = kMostAliasNumber;
  if (!taken(stem.Alias(1))) return 1;
  int used = 1, free = 2;
  while (free < kMost && taken(stem.Alias(free))) {
    used = free;
    free = std::min(free * 2, kMost);
  }
  while (free - used > 1) {
    const int middle = used + (free - used) / 2;
    if (taken(stem.Alias(middle))) {
      used = middle;
    } else {
      free = middle;
    }
  }
  return free;
}

// The first free NAME~N.EXT for a host name that is no valid 8.3 name.
template <typename Taken>
[[nodiscard]] std::string MakeAlias(std::string_view host, const Taken& taken) {
  AliasStem stem(host);
  return stem.Alias(FreeAliasNumber(stem, taken));
}

// The 11-character blank-padded form of a name or pattern (FCB layout):
// a * fills the rest of its field with ?; over-long fields are cut.
[[nodiscard]] std::string ExpandPattern(std::string_view pattern);

// DOS field-wise matching: expanded is ExpandPattern of an upper-cased
// pattern, name a DOS name.
[[nodiscard]] bool MatchesExpanded(const std::string& expanded, std::string_view name);

}  // namespace platform
