/*
 * Signed and two-digit numbers are written into stack buffers and copied up to the returned end
 * into strings.
 */
#include "scan/number_text.h"

namespace tarvik {

std::string NumberText(int32_t n) {
  char text[kNumberTextRoom];
  return std::string(text, PutNumberText(text, n));
}

std::string BareNumberText(int32_t n) { return std::to_string(n); }

std::string Pad2(int32_t n) {
  char text[2];
  return std::string(text, PutPad2(text, n));
}

}  // namespace tarvik
