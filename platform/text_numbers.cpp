// Text-to-number conversions that keep to the files' grammar: strtol and strtod alone accept more
// ("0x", "inf", "nan") and strtod follows the user's locale for the decimal point.
#include "platform/text_numbers.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace platform {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

size_t SkipSpace(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

}  // namespace

int TextToInt(std::string_view text) {
  size_t at = SkipSpace(text);
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

  if (at < text.size() && (text[at] == '$' || text[at] == '%')) {
    const int base = text[at++] == '$' ? 16 : 2;
    uint32_t bits = 0;  // shifted as a 32-bit register: high digits fall off
    for (; at < text.size(); ++at) {
      const int digit = base == 16 ? HexValue(text[at]) : (text[at] == '0' || text[at] == '1' ? text[at] - '0' : -1);
      if (digit < 0) break;
      bits = bits * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    // Negation in unsigned arithmetic, so "-$80000000" stays defined.
    return static_cast<int>(negative ? 0u - bits : bits);
  }

  // Gathered as a magnitude one past INT_MAX at most, which is exactly INT_MIN's.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int>::max()} + 1;
  int64_t magnitude = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    magnitude = magnitude * 10 + (text[at] - '0');
    if (magnitude > kLimit) magnitude = kLimit;
  }
  if (negative) return static_cast<int>(-magnitude);
  return static_cast<int>(magnitude == kLimit ? kLimit - 1 : magnitude);
}

bool TextHoldsInt(std::string_view text) {
  size_t at = SkipSpace(text);
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  if (at >= text.size()) return false;
  if (text[at] == '$') return at + 1 < text.size() && HexValue(text[at + 1]) >= 0;
  if (text[at] == '%') return at + 1 < text.size() && (text[at + 1] == '0' || text[at + 1] == '1');
  return IsDigit(text[at]);
}

float TextToFloat(std::string_view text) {
  size_t at = SkipSpace(text);
  std::string number;  // the matched text
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) number.push_back(text[at++]);
  size_t digits = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at, ++digits) number.push_back(text[at]);
  if (at < text.size() && text[at] == '.') {
    number.push_back('.');
    for (++at; at < text.size() && IsDigit(text[at]); ++at, ++digits) number.push_back(text[at]);
  }
  if (digits == 0) return 0.0f;
  // An exponent counts only when digits follow it: "2e" and "2e+" read as 2.
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t exponentAt = at + 1;
    if (exponentAt < text.size() && (text[exponentAt] == '+' || text[exponentAt] == '-')) ++exponentAt;
    if (exponentAt < text.size() && IsDigit(text[exponentAt])) {
      number.append(text.substr(at, exponentAt - at));
      for (at = exponentAt; at < text.size() && IsDigit(text[at]); ++at) number.push_back(text[at]);
    }
  }

  // strtod on text already held to the grammar, in the C locale so the point is always ".". It
  // gives an infinity on overflow, which is clamped here.
  const double value =
      CLocale() != static_cast<locale_t>(0) ? strtod_l(number.c_str(), nullptr, CLocale()) : std::strtod(number.c_str(), nullptr);
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  if (value > kFloatMax) return std::numeric_limits<float>::max();
  if (value < -kFloatMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

}  // namespace platform
