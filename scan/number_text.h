// Numbers as the program writes them: the signed number text with its leading
// space, the bare (trimmed) form for file names and fields, and Pad2 for dates
// and the left margin; the first and the last also written in place.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvik {

// One leading space when n is not negative, else the minus sign: " 7", "-3".
[[nodiscard]] std::string NumberText(int32_t n);
// The number without the sign space: "7", "-3".
[[nodiscard]] std::string BareNumberText(int32_t n);
// Two digits with a zero in front, the last two kept: 05, 12, 00 for 100.
[[nodiscard]] std::string Pad2(int32_t n);

// NumberText and Pad2 written at `to`, for lines made in one piece; each
// returns the end of what it wrote. NumberText needs room for 12 characters,
// Pad2 for 2. Inline: the converted listing writes three dates a line.
inline constexpr size_t kNumberTextRoom = 12;

inline char* PutNumberText(char* to, int32_t n) {
  if (n >= 0) *to++ = ' ';
  return std::to_chars(to, to + kNumberTextRoom - 1, n).ptr;
}

inline char* PutPad2(char* to, int32_t n) {
  if (n >= 0) {
    to[0] = static_cast<char>('0' + n / 10 % 10);
    to[1] = static_cast<char>('0' + n % 10);
    return to + 2;
  }
  // "0" followed by the bare number text, last two characters: a minus
  // sign stays when the number has one digit.
  char text[kNumberTextRoom] = {'0'};
  const char* end = std::to_chars(text + 1, text + sizeof text, n).ptr;
  to[0] = end[-2];
  to[1] = end[-1];
  return to + 2;
}

}  // namespace tarvik
