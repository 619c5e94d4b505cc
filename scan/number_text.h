// Numbers as the program writes them: the signed number text with its leading
// space, the bare (trimmed) form for file names and fields, and Pad2 for dates
// and the left margin; the first and the last also written in place.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

// One leading space when n is not negative, else the minus sign: " 7", "-3".
std::string NumberText(int32_t n);
// The number without the sign space: "7", "-3".
std::string BareNumberText(int32_t n);
// Two digits with a zero in front, the last two kept: 05, 12, 00 for 100.
std::string Pad2(int32_t n);

// NumberText and Pad2 written at `to`, for lines made in one piece; each
// returns the end of what it wrote. NumberText needs room for 12 characters,
// Pad2 for 2.
inline constexpr size_t kNumberTextRoom = 12;
char* PutNumberText(char* to, int32_t n);
char* PutPad2(char* to, int32_t n);

}  // namespace tarvik
