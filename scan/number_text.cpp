#include "scan/number_text.h"

#include <charconv>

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

char* PutNumberText(char* to, int32_t n) {
  if (n >= 0) *to++ = ' ';
  return std::to_chars(to, to + kNumberTextRoom - 1, n).ptr;
}

char* PutPad2(char* to, int32_t n) {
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
