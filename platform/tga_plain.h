// A TGA file rewritten in its plainest form before the codec sees it: run-length packets expanded,
// the ID field and the extension area left out, an empty footer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr size_t kTgaFooterSize = 26;

// The codec's run-length reader sizes its buffer from the file's length and reads past it, and it
// reads the extension area from wherever the footer points without checking what it got; so the
// codec only ever gets an uncompressed picture followed by a footer that points nowhere, which it
// reads line by line. Colour maps must have 8-bit indices and at most 256 entries from their first
// one. False, with the reason for the refusal, when the header does not hold together or the pixels
// are cut short. The header's sides must already have been checked against the pixel limits.
bool PlainTga(const uint8_t* bytes, size_t size, std::vector<uint8_t>& plain, std::string& reason);

}  // namespace platform
