// Tests of the text-to-integer and text-to-real conversions that the system's text files are read with.
#include "platform/text_numbers.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(TextToInt, ReadsTheLeadingNumberOfTheTextAndSaysWhetherThereIsOne) {
  const struct {
    std::string text;
    int value;
    bool holds;  // whether the text holds a number, or reads 0 for want of one
  } cases[] = {
      {"", 0, false},
      {"42", 42, true},
      {"  \t 42", 42, true},
      {"+7", 7, true},
      {"-13", -13, true},
      {"12abc", 12, true},
      {"12 34", 12, true},
      {"3.9", 3, true},
      {"abc", 0, false},
      {"-", 0, false},
      {"+ 5", 0, false},  // the digits must follow the sign
      {"--5", 0, false},
      {"x12", 0, false},
      {"007", 7, true},
      {"$ff", 255, true},
      {"$FF", 255, true},
      {"$1g", 1, true},
      {"$", 0, false},
      {"-$10", -16, true},
      {"%101", 5, true},
      {"%102", 2, true},
      {"%", 0, false},
      {"$FFFFFFFF", -1, true},            // a 32-bit pattern
      {"$123456789", 0x23456789, true},  // high digits fall off
      {"-$80000000", std::numeric_limits<int>::min(), true},
      {"2147483647", std::numeric_limits<int>::max(), true},
      {"2147483648", std::numeric_limits<int>::max(), true},  // decimal saturates instead of wrapping
      {"99999999999999999999999", std::numeric_limits<int>::max(), true},
      {"-2147483648", std::numeric_limits<int>::min(), true},
      {"-2147483649", std::numeric_limits<int>::min(), true},
      {"-99999999999999999999999", std::numeric_limits<int>::min(), true},
      {std::string("4\0" "2", 3), 4, true},
      {"nan", 0, false},
      {"$g", 0, false},
      {"%2", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::TextToInt(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(platform::TextHoldsInt(c.text), c.holds) << '"' << c.text << '"';
  }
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
