// Fuzz target: a display set file's lines read into set values, with the checks on names that the
// set's entries get before they are used as paths, and the comparison of pool names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/pools.h"
#include "core/set_file.h"
#include "platform/text_numbers.h"

namespace {

// The text files' line rule: LF ends a line, CR is dropped, NUL also ends a line, past the end is "".
std::vector<std::string> Lines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::string line;
  size_t position = 0;
  while (position < size && lines.size() < kSetFileLineCount) {
    const uint8_t byte = data[position++];
    if (byte == '\n' || byte == 0) {
      lines.push_back(line);
      line.clear();
    } else if (byte != '\r') {
      line.push_back(static_cast<char>(byte));
    }
  }
  if (lines.size() < kSetFileLineCount && !line.empty()) lines.push_back(line);
  return lines;
}

void CheckEntries(const std::string& stored) {
  const std::vector<std::string> entries = SplitEntries(stored);
  std::string joined;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].find(',') != std::string::npos) __builtin_trap();
    joined += (i == 0 ? "" : std::string(1, '\0')) + entries[i];
    IsContainedName(entries[i]);
    // A pool name and its key name the same pool, the key is its own key, and two names are the
    // same pool exactly when their keys are equal.
    const std::string key = PoolKey(entries[i]);
    if (!SamePoolName(entries[i], key) || PoolKey(key) != key) __builtin_trap();
    if (i > 0 && SamePoolName(entries[i - 1], entries[i]) != (PoolKey(entries[i - 1]) == key)) __builtin_trap();
  }
  if (joined != stored) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines = Lines(data, size);
  const SetFileValues values = ParseSetFileLines(lines);
  for (const int shape : values.shapes) {
    if (shape < kFirstShape || shape > kLastShape) __builtin_trap();
  }
  // A refused shape is a number outside the table or a word; never a shape, a 0 or a blank entry.
  for (const std::string& refused : values.refusedShapes) {
    const int shape = platform::TextToInt(refused);
    if (shape >= kFirstShape && shape <= kLastShape) __builtin_trap();
    if (shape == 0 && platform::TextHoldsInt(refused)) __builtin_trap();
    if (refused.find_first_not_of(" \t") == std::string::npos) __builtin_trap();
  }
  // Negative seconds are kept (and logged by the reader); a line without a number is not negative.
  if (values.viewSecondsNegative != (values.viewDuration < 0)) __builtin_trap();
  if (values.viewSecondsNegative && values.viewSecondsUnreadable) __builtin_trap();
  CheckEntries(values.picturePath);
  CheckEntries(values.backgroundPath);
  CheckEntries(values.nextSet);
  return 0;
}
