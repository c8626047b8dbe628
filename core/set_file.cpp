// Set file lines to set values, entry lists, and the contained-name check.
#include "core/set_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/text_numbers.h"

namespace {

// Builds a new string, putting `to` in place of each non-overlapping match of `from` found left to
// right, then swaps it in.
void ReplaceAll(std::string& text, std::string_view from, char to) {
  std::string result;
  result.reserve(text.size());
  size_t position = 0;
  while (true) {
    const size_t found = text.find(from, position);
    if (found == std::string::npos) break;
    result.append(text, position, found - position);
    result.push_back(to);
    position = found + from.size();
  }
  result.append(text, position, std::string::npos);
  text.swap(result);
}

// Lines past the end read as empty, so a short file falls back to each value's default.
std::string_view LineAt(std::span<const std::string> lines, size_t index) {
  return index < lines.size() ? std::string_view(lines[index]) : std::string_view();
}

}  // namespace

std::string SeparateEntries(std::string_view line) {
  std::string text(line);
  // The ", " form must be replaced first. If "," went first, "a, b" would give "a", NUL, " b" and
  // the space would stay.
  ReplaceAll(text, ", ", '\0');
  ReplaceAll(text, ",", '\0');
  return text;
}

// A trailing NUL yields a trailing empty entry: "a\0" gives "a" and "".
std::vector<std::string> SplitEntries(std::string_view text) {
  std::vector<std::string> entries;
  if (text.empty()) return entries;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\0', start);
    if (end == std::string_view::npos) {
      entries.emplace_back(text.substr(start));
      return entries;
    }
    entries.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

SetFileValues ParseSetFileLines(std::span<const std::string> lines) {
  SetFileValues values;
  values.picturePath = SeparateEntries(LineAt(lines, 0));
  values.backgroundPath = SeparateEntries(LineAt(lines, 1));
  for (const std::string& entry : SplitEntries(SeparateEntries(LineAt(lines, 2)))) {
    const int shape = platform::TextToInt(entry);
    // An empty entry or a 0 means no shape; a word is an owner's mistake worth a log line.
    const bool word = entry.find_first_not_of(" \t") != std::string::npos && !platform::TextHoldsInt(entry);
    // A blank or whitespace-only entry that reads as 0 is skipped silently. An entry that reads as
    // 0 but holds a word falls through and is refused, because 0 is below kFirstShape.
    if (shape == 0 && !word) continue;
    if (shape < kFirstShape || shape > kLastShape) {
      values.refusedShapes.push_back(entry);
      continue;
    }
    values.shapes.push_back(shape);
  }
  // Seconds to ms in 64 bits: a large number of seconds must not wrap into a negative duration.
  const int64_t durationMs = int64_t{platform::TextToInt(LineAt(lines, 3))} * 1000;
  // For example, 3000000 seconds gives 3000000000 ms, which is clamped to 2147483647.
  values.viewDuration = static_cast<int>(std::clamp<int64_t>(durationMs, INT_MIN, INT_MAX));
  values.viewSecondsUnreadable = !platform::TextHoldsInt(LineAt(lines, 3));
  values.viewSecondsNegative = durationMs < 0;
  values.nextSet = SeparateEntries(LineAt(lines, 4));
  values.randomize = platform::TextToInt(LineAt(lines, 5));
  return values;
}

bool IsContainedName(std::string_view name) {
  // An empty name counts as contained.
  if (name.empty()) return true;
  if (name.front() == '/' || name.front() == '\\') return false;
  // Only an ASCII letter followed by ":" is taken as a drive, so "C:x" is refused.
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    return false;
  }
  size_t start = 0;
  // The check uses <= so that the step after the last separator is also checked. "a/.." is
  // refused, while "..." and "..x" pass.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}
