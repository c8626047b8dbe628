// Tests of the text-to-integer and text-to-real conversions that the system's text files are read with.
#include "platform/text_numbers.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(TextToInt, ReadsTheLeadingNumberOfTheText) {
  const struct {
    std::string text;
    int value;
  } cases[] = {
      {"", 0},
      {"42", 42},
      {"  \t 42", 42},
      {"+7", 7},
      {"-13", -13},
      {"12abc", 12},
      {"12 34", 12},
      {"3.9", 3},
      {"abc", 0},
      {"-", 0},
      {"+ 5", 0},  // the digits must follow the sign
      {"--5", 0},
      {"x12", 0},
      {"007", 7},
      {"$ff", 255},
      {"$FF", 255},
      {"$1g", 1},
      {"$", 0},
      {"-$10", -16},
      {"%101", 5},
      {"%102", 2},
      {"%", 0},
      {"$FFFFFFFF", -1},                   // a 32-bit pattern
      {"$123456789", 0x23456789},         // high digits fall off
      {"-$80000000", std::numeric_limits<int>::min()},
      {"2147483647", std::numeric_limits<int>::max()},
      {"2147483648", std::numeric_limits<int>::max()},  // decimal saturates instead of wrapping
      {"99999999999999999999999", std::numeric_limits<int>::max()},
      {"-2147483648", std::numeric_limits<int>::min()},
      {"-2147483649", std::numeric_limits<int>::min()},
      {"-99999999999999999999999", std::numeric_limits<int>::min()},
      {std::string("4\0" "2", 3), 4},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::TextToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextToFloat, ReadsSignDigitsPointAndExponent) {
  const struct {
    std::string text;
    float value;
  } cases[] = {
      {"", 0.0f},
      {"1.5", 1.5f},
      {"  -2.25", -2.25f},
      {"+3", 3.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {".", 0.0f},
      {"-.", 0.0f},
      {"1e3", 1000.0f},
      {"1E-2", 0.01f},
      {"2.5e+1x", 25.0f},
      {"2e", 2.0f},  // no exponent digits: the exponent is not part of the number
      {"2e+", 2.0f},
      {"7,5", 7.0f},  // the point is "." only
      {"abc", 0.0f},
      {"inf", 0.0f},
      {"nan", 0.0f},
      {"0x10", 0.0f},
      {"1e-400", 0.0f},
      {"1e400", std::numeric_limits<float>::max()},
      {"-1e39", -std::numeric_limits<float>::max()},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(platform::TextToFloat(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
