#include "scan/number_text.h"

namespace tarvik {

std::string NumberText(int32_t n) {
  if (n < 0) return std::to_string(n);
  return " " + std::to_string(n);
}

std::string BareNumberText(int32_t n) { return std::to_string(n); }

std::string Pad2(int32_t n) {
  // "0" followed by the trimmed number text, last two characters.
  std::string text = "0" + BareNumberText(n);
  return text.substr(text.size() - 2);
}

}  // namespace tarvik
