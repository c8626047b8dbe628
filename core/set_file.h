// Display set files: the six lines of a set file turned into a set's values, the NUL-separated entry
// lists they are kept in, and the check that keeps names read from a set file inside the program's
// folders.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Lines after the sixth are ignored.
inline constexpr int kSetFileLineCount = 6;
// Shapes 1 to 17 exist; 100 is the take-down state and never comes from a file.
inline constexpr int kFirstShape = 1;
inline constexpr int kLastShape = 17;

struct SetFileValues {
  std::string picturePath;     // line 1, entries separated by NUL
  std::string backgroundPath;  // line 2, likewise
  std::vector<int> shapes;     // line 3: every entry whose value is 1 to 17, in file order
  // Line 3 entries with a value other than 0 that is no shape: they are skipped, and the reader says so.
  std::vector<std::string> refusedShapes;
  int viewDuration = 0;  // line 4, seconds read, kept in ms (clamped to the int range)
  // Line 4 holds no number ("abc", "nan", an empty line): it reads as 0, which means no timer.
  bool viewSecondsUnreadable = false;
  // Line 4 holds a negative number: kept as it is, so every shape moves on at the next frame.
  bool viewSecondsNegative = false;
  std::string nextSet;   // line 5, entries separated by NUL
  int randomize = 0;     // line 6
};

// Every ", " and then every remaining "," becomes a NUL: only the one space after a comma is dropped.
std::string SeparateEntries(std::string_view line);
// The entries of a NUL-separated text, empty ones included: "a\0\0b" gives "a", "", "b". An empty text
// has no entries at all.
std::vector<std::string> SplitEntries(std::string_view text);
// The values of a set file from its lines; lines beyond the span read as empty text.
SetFileValues ParseSetFileLines(std::span<const std::string> lines);

// True for a name that stays inside the folder it is read from: relative ("/" or "\" at the start, or
// a drive letter, make it absolute) and without a ".." folder step. Set files name follow-up sets,
// pools and single pictures, and none of them may reach outside the program's folder.
bool IsContainedName(std::string_view name);
