// Picture sides read from a file's header before any pixel memory is allocated, and the limits
// that every decoded picture must keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// No side above this, and no more pixels than this: a header that claims more is refused before
// decoding, since decoding it would take gigabytes for a file of a few kilobytes.
inline constexpr int kMaxPictureSide = 65535;
inline constexpr int64_t kMaxPicturePixels = 100'000'000;

// True when both sides are positive, neither exceeds kMaxPictureSide and their product does not
// exceed max_pixels.
bool PictureSidesAllowed(int64_t width, int64_t height, int64_t max_pixels = kMaxPicturePixels);
// Why a header of these sides is refused, in words that a log line can carry: a side of 0 or less
// gives no pixels, a larger side or product is more than a picture may have. "" when allowed.
std::string PictureSidesRefusal(int64_t width, int64_t height, int64_t max_pixels = kMaxPicturePixels);

struct HeaderSides {
  int64_t width = 0;
  int64_t height = 0;
};

// Each reads the sides that the format's decoder will allocate for; false when the header is not
// there or does not hold together. For GIF both the logical screen and the first image are checked:
// the larger of each side is given.
bool ReadPngSides(const uint8_t* bytes, size_t size, HeaderSides& sides);
bool ReadGifSides(const uint8_t* bytes, size_t size, HeaderSides& sides);
bool ReadBmpSides(const uint8_t* bytes, size_t size, HeaderSides& sides);
// TGA has no signature: its header must describe a picture type and pixel depth that exist, and the
// file must be long enough for the header and the footer that the decoder looks for at the end.
bool ReadTgaSides(const uint8_t* bytes, size_t size, HeaderSides& sides);

}  // namespace platform
