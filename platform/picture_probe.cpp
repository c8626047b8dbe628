// Header probes for PNG, GIF and BMP, and the picture size limits.
#include "platform/picture_probe.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

uint32_t Big32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Little32(const uint8_t* p) { return Little16(p) | (uint32_t{Little16(p + 2)} << 16); }

}  // namespace

bool PictureSidesAllowed(int64_t width, int64_t height, int64_t max_pixels) {
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  return width * height <= max_pixels;
}

std::string PictureSidesRefusal(int64_t width, int64_t height, int64_t max_pixels) {
  if (PictureSidesAllowed(width, height, max_pixels)) return "";
  const std::string sides = std::to_string(width) + " x " + std::to_string(height);
  if (width <= 0 || height <= 0) return "it claims " + sides + " pixels, so it has no pixels";
  return "it claims " + sides + " pixels, more than a picture may have (" + std::to_string(max_pixels / 1000000) +
         " megapixels, " + std::to_string(kMaxPictureSide) + " a side)";
}

bool ReadPngSides(const uint8_t* bytes, size_t size, HeaderSides& sides) {
  // signature (8), then the first chunk, which must be IHDR: length (4), type (4), width, height
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!bytes || size < 24 || std::memcmp(bytes, kSignature, 8) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
    return false;
  sides = {Big32(bytes + 16), Big32(bytes + 20)};
  return true;
}

bool ReadGifSides(const uint8_t* bytes, size_t size, HeaderSides& sides) {
  if (!bytes || size < 13 || (std::memcmp(bytes, "GIF87a", 6) != 0 && std::memcmp(bytes, "GIF89a", 6) != 0))
    return false;
  sides = {Little16(bytes + 6), Little16(bytes + 8)};
  size_t at = 13;
  if (bytes[10] & 0x80) at += size_t{3} << ((bytes[10] & 0x07) + 1);  // global colour table
  // Extensions come before the first image descriptor: an introducer, a label, then sub-blocks
  // each led by its length, up to a zero length.
  while (at < size) {
    const uint8_t introducer = bytes[at];
    if (introducer == 0x2C) {
      if (size - at < 10) return false;
      sides.width = std::max<int64_t>(sides.width, Little16(bytes + at + 5));
      sides.height = std::max<int64_t>(sides.height, Little16(bytes + at + 7));
      return true;
    }
    if (introducer != 0x21) return false;
    at += 2;
    while (at < size && bytes[at] != 0) at += size_t{bytes[at]} + 1;
    ++at;
  }
  return false;
}

bool ReadBmpSides(const uint8_t* bytes, size_t size, HeaderSides& sides) {
  // file header (14), then the info header's own size and the sides
  if (!bytes || size < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const uint32_t info_size = Little32(bytes + 14);
  if (info_size == 12) {  // the old core header: 16-bit sides
    sides = {Little16(bytes + 18), Little16(bytes + 20)};
    return true;
  }
  if (info_size < 16 || size < 26) return false;
  const auto width = static_cast<int32_t>(Little32(bytes + 18));
  const auto height = static_cast<int32_t>(Little32(bytes + 22));
  // A negative height stores the rows top-down; a negative width means nothing.
  sides = {width, height < 0 ? -static_cast<int64_t>(height) : static_cast<int64_t>(height)};
  return true;
}

bool ReadTgaSides(const uint8_t* bytes, size_t size, HeaderSides& sides) {
  constexpr size_t kHeader = 18, kFooter = 26;
  if (!bytes || size < kHeader + kFooter) return false;
  const uint8_t colour_map_type = bytes[1], image_type = bytes[2], depth = bytes[16];
  const bool known_type = image_type == 1 || image_type == 2 || image_type == 3 || image_type == 9 ||
                          image_type == 10 || image_type == 11;
  const bool known_depth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  if (colour_map_type > 1 || !known_type || !known_depth) return false;
  const size_t map_entries = Little16(bytes + 5), map_entry_bits = bytes[7];
  if (kHeader + bytes[0] + (colour_map_type ? map_entries * ((map_entry_bits + 7) / 8) : 0) > size) return false;
  sides = {Little16(bytes + 12), Little16(bytes + 14)};
  return true;
}

}  // namespace platform
