// The number texts, and their in-place forms, which the area blocks and the
// converted listings write: the same characters either way.
#include "scan/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace tarvik {
namespace {

struct NumberCase {
  int32_t n;
  const char* number_text;
  const char* pad2;
};

const NumberCase kNumberCases[] = {
    {0, " 0", "00"},
    {7, " 7", "07"},
    {12, " 12", "12"},
    {100, " 100", "00"},
    {1999, " 1999", "99"},
    {32767, " 32767", "67"},
    {2147483647, " 2147483647", "47"},
    {-3, "-3", "-3"},
    {-12, "-12", "12"},
    {-32768, "-32768", "68"},
    {INT32_MIN, "-2147483648", "48"},
};

TEST(NumberText, StringAndInPlaceFormsAgree) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(NumberText(c.n), c.number_text);
    EXPECT_EQ(Pad2(c.n), c.pad2);
    // Written in place inside a larger buffer: the end returned, nothing
    // written past it.
    char buffer[kNumberTextRoom + 2];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    char* end = PutNumberText(buffer, c.n);
    EXPECT_EQ(std::string(buffer, end), c.number_text);
    EXPECT_EQ(*end, '#');
    std::fill(std::begin(buffer), std::end(buffer), '#');
    end = PutPad2(buffer, c.n);
    EXPECT_EQ(std::string(buffer, end), c.pad2);
    EXPECT_EQ(*end, '#');
  }
  EXPECT_EQ(BareNumberText(-3), "-3");
  EXPECT_EQ(BareNumberText(42), "42");
}

}  // namespace
}  // namespace tarvik
