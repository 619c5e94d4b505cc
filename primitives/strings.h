// String helpers: trimming (NUL counts as blank), upper-casing in place,
// counting and case-insensitive searching with "?" as a wildcard, and the
// copy that texts made in place are written with.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarvik {

// What Trim takes away at both ends: the space and the NUL.
[[nodiscard]] inline bool IsBlank(char c) { return c == ' ' || c == '\0'; }

[[nodiscard]] std::string Trim(const std::string& text);
[[nodiscard]] std::string TrimRight(const std::string& text);
void MakeUpper(std::string& text);
[[nodiscard]] int16_t CountOccurrences(const std::string& text, const std::string& pattern);
[[nodiscard]] int16_t SearchFrom(int16_t start, const std::string& text,
                                 const std::string& pattern);

// Copies the text to `to`, in room the caller has made, and gives where it
// ends.
inline char* Put(char* to, std::string_view text) {
  if (!text.empty()) std::memcpy(to, text.data(), text.size());  // an empty view may hold no data
  return to + text.size();
}

}  // namespace tarvik
