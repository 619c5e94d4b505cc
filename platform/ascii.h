// Case of the letters a-z alone, as DOS and the program's settings know it:
// every other byte, code page 437's accented letters among them, stays as
// it is.
#pragma once

#include <string>
#include <string_view>

namespace platform {

[[nodiscard]] constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }

[[nodiscard]] constexpr char AsciiUpper(char c) {
  return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

inline void AsciiUpperInPlace(std::string& text) {
  for (char& c : text) c = AsciiUpper(c);
}

[[nodiscard]] inline std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  AsciiUpperInPlace(upper);
  return upper;
}

}  // namespace platform
