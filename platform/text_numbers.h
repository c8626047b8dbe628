// Numbers read from text files: the one text-to-integer and text-to-real conversion that every
// settings, set and links file uses.
#pragma once

#include <string_view>

namespace platform {

// Skips leading white space, takes an optional "+" or "-", then decimal digits up to the first
// character that is not one; "$" followed by hexadecimal digits and "%" followed by 0s and 1s are read
// too. Text without digits gives 0, and so does an empty line; "12abc" gives 12. A decimal value
// beyond the int range gives the nearest int; "$" and "%" values keep their low 32 bits, as a bit
// pattern ("$FFFFFFFF" is -1).
int TextToInt(std::string_view text);
// True when TextToInt finds a number in the text: a digit right after the white space and sign, or
// after "$" or "%" a digit of that base. "abc", "nan", "-" and an empty line hold none: they read as 0.
bool TextHoldsInt(std::string_view text);

// Skips leading white space, then reads an optional sign, digits with an optional decimal point, and
// an optional exponent ("e" or "E", optional sign, digits). No number gives 0. The decimal point is
// always "." whatever the locale, and a magnitude beyond the float range gives the largest float of
// that sign, never an infinity.
float TextToFloat(std::string_view text);

}  // namespace platform
