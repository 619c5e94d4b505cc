// String helpers: trimming (NUL counts as blank), upper-casing in place,
// counting and case-insensitive searching with "?" as a wildcard.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

std::string Trim(const std::string& text);
std::string TrimRight(const std::string& text);
void MakeUpper(std::string& text);
int16_t CountOccurrences(const std::string& text, const std::string& pattern);
int16_t SearchFrom(int16_t start, const std::string& text, const std::string& pattern);

}  // namespace tarvik
