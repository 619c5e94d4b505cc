#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/ascii.h"

namespace platform {

std::string DosUpper(std::string_view text) { return AsciiUpper(text); }

namespace {

constexpr bool DosNameChar(unsigned char c) {
  if (c >= 0x80) return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(':
    case ')': case '-': case '@': case '^': case '_': case '`': case '{':
    case '}': case '~':
      return true;
    default:
      return false;
  }
}

// The characters a valid 8.3 name may hold as it stands: no lower case.
// A table, as every name of every folder read is checked.
constexpr std::array<bool, 256> kPlainNameChar = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = DosNameChar(static_cast<unsigned char>(c)) && !(c >= 'a' && c <= 'z');
  }
  return table;
}();

}  // namespace

bool IsDosNameChar(unsigned char c) { return DosNameChar(c); }

bool IsValidDosName(std::string_view text) {
  // 1-8 characters, then optionally one dot and 1-3 more. Every name of
  // every folder read comes here: the base and the extension are each
  // taken in one tight pass.
  const size_t size = text.size();
  if (size == 0 || size > 12) return false;
  const auto plain_to = [&text, size](size_t i) {
    while (i < size && kPlainNameChar[static_cast<unsigned char>(text[i])]) ++i;
    return i;
  };
  const size_t dot = plain_to(0);
  if (dot == size) return size <= 8;
  if (text[dot] != '.' || dot < 1 || dot > 8) return false;
  const size_t ext = size - dot - 1;
  return plain_to(dot + 1) == size && ext >= 1 && ext <= 3;
}

bool IsValidDosNameAt(const char* text, size_t& size) {
  // The NUL ends a run of plain characters as any other character does.
  const auto plain_to = [text](size_t i) {
    while (kPlainNameChar[static_cast<unsigned char>(text[i])]) ++i;
    return i;
  };
  const size_t dot = plain_to(0);
  if (text[dot] == '\0') {
    size = dot;
    return dot >= 1 && dot <= 8;
  }
  if (text[dot] == '.') {
    const size_t end = plain_to(dot + 1);
    if (text[end] == '\0') {
      size = end;
      const size_t ext = end - dot - 1;
      return dot >= 1 && dot <= 8 && ext >= 1 && ext <= 3;
    }
    size = end + std::strlen(text + end);
    return false;
  }
  size = dot + std::strlen(text + dot);
  return false;
}

bool HasWildcards(std::string_view text) {
  // Two memchr runs cost less than one loop testing each character twice.
  return text.find('*') != std::string_view::npos || text.find('?') != std::string_view::npos;
}

namespace {

// The characters of an alias part: upper case, spaces and dots dropped, any
// other character DOS would refuse turned into an underscore.
std::string CleanPart(std::string_view part) {
  std::string out;
  for (unsigned char c : part) {
    if (c == ' ' || c == '.') continue;
    c = static_cast<unsigned char>(AsciiUpper(static_cast<char>(c)));
    out.push_back(IsDosNameChar(c) ? static_cast<char>(c) : '_');
  }
  return out;
}

}  // namespace

AliasStem::AliasStem(std::string_view host) {
  std::string_view name(host);
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  const size_t dot = name.rfind('.');
  base_ = CleanPart(dot == std::string_view::npos ? name : name.substr(0, dot));
  if (dot != std::string_view::npos) ext_ = CleanPart(name.substr(dot + 1));
  if (base_.empty()) base_.assign(1, '_');
  if (ext_.size() > 3) ext_.resize(3);
}

const std::string& AliasStem::Alias(int n) {
  // Written in place: the search tries a score of numbers per new name.
  char digits[10];
  size_t count = 0;
  for (unsigned rest = static_cast<unsigned>(n); count == 0 || rest > 0; rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  const size_t keep = std::min(base_.size(), 7 - std::min<size_t>(7, count));
  alias_.resize(keep + 1 + count + (ext_.empty() ? 0 : 1 + ext_.size()));
  char* out = alias_.data();
  for (size_t i = 0; i < keep; ++i) *out++ = base_[i];
  *out++ = '~';
  while (count > 0) *out++ = digits[--count];
  if (!ext_.empty()) {
    *out++ = '.';
    for (char c : ext_) *out++ = c;
  }
  return alias_;
}

std::vector<std::string> AssignDosNames(const std::vector<std::string>& host_names,
                                        const std::vector<std::string>& previous_hosts,
                                        const std::vector<std::string>& previous_dos) {
  const size_t count = host_names.size();
  // The common case (every file of a CD): every host name is a valid DOS
  // name as it stands, and none was given another name before; then each
  // keeps its own name and nothing needs sorting or a table.
  const auto as_it_stands = [](const std::string& name) {
    return IsValidDosName(name);  // no lower-case letters either
  };
  bool all_as_they_stand = std::all_of(host_names.begin(), host_names.end(), as_it_stands);
  for (size_t i = 0; all_as_they_stand && i < previous_hosts.size(); ++i) {
    all_as_they_stand = i < previous_dos.size() && previous_dos[i] == previous_hosts[i];
  }
  if (all_as_they_stand) return host_names;

  std::vector<std::string> result(count);
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  std::unordered_set<std::string> taken;
  taken.reserve(count * 2);

  // Names handed out before keep their DOS names.
  if (!previous_hosts.empty()) {
    std::unordered_map<std::string_view, const std::string*> before;
    for (size_t i = 0; i < previous_hosts.size() && i < previous_dos.size(); ++i) {
      before.emplace(previous_hosts[i], &previous_dos[i]);
    }
    for (size_t i : order) {
      auto it = before.find(host_names[i]);
      if (it != before.end() && taken.insert(*it->second).second) result[i] = *it->second;
    }
  }
  // Valid 8.3 names once upper-cased: exact upper-case first, then sorted order.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i : order) {
      if (!result[i].empty()) continue;
      std::string upper = DosUpper(host_names[i]);
      if (!IsValidDosName(upper)) continue;
      if (pass == 0 && upper != host_names[i]) continue;
      if (taken.insert(upper).second) result[i] = upper;
    }
  }
  // Everything else gets an alias, in sorted order.
  for (size_t i : order) {
    if (result[i].empty()) {
      result[i] = MakeAlias(host_names[i],
                            [&taken](const std::string& alias) { return taken.count(alias) != 0; });
      taken.insert(result[i]);
    }
  }
  return result;
}

std::string ExpandPattern(std::string_view pattern) {
  std::string out(11, ' ');
  size_t dot = pattern.find('.');
  std::string_view base = pattern.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
  auto fill = [&out](std::string_view part, size_t start, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        for (size_t j = i; j < width; ++j) out[start + j] = '?';
        return;
      }
      out[start + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

bool MatchesExpanded(const std::string& expanded, std::string_view name) {
  // The name's FCB form, field by field, without building it: a search
  // compares every entry of a folder.
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  auto field = [&expanded](std::string_view part, size_t start, size_t width) {
    bool star = false;  // a * in the name fills the rest of its field with ?
    for (size_t i = 0; i < width; ++i) {
      char c = ' ';
      if (star) {
        c = '?';
      } else if (i < part.size()) {
        c = part[i];
        if (c == '*') {
          star = true;
          c = '?';
        }
      }
      const char want = expanded[start + i];
      if (want != '?' && want != c) return false;
    }
    return true;
  };
  return field(base, 0, 8) && field(ext, 8, 3);
}

}  // namespace platform
