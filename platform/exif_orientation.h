// The Exif orientation of a photograph: which way its stored rows must turn to stand upright.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Orientation 1 .. 8 as Exif numbers it (1 upright, 3 upside down, 6 and 8 lying on their sides, the
// even ones and 5 and 7 mirrored), read from the first directory's tag 0x0112 of an Exif block that
// starts with "Exif\0\0". 1 whenever the block is missing, malformed or holds no usable value; every
// offset and count is checked against the block, so any bytes are safe.
int ReadExifOrientation(const uint8_t* block, size_t size);

// True for the orientations whose stored width is the upright height (5 to 8).
inline bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace platform
