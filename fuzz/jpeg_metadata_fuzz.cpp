// Fuzz target: the header readers alone, without decoding: the JPEG segment walk with its Exif
// orientation and the metadata left out after the first scan, the TGA rewrite, and the PNG, GIF and
// BMP header probes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exif_orientation.h"
#include "platform/jpeg_segments.h"
#include "platform/picture_probe.h"
#include "platform/tga_plain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::JpegLayout layout;
  if (platform::ReadJpegLayout(data, size, layout)) {
    if (layout.header.size() > size || layout.scan_offset >= size || layout.exif_offset + layout.exif_size > size) __builtin_trap();
    int orientation = platform::ReadExifOrientation(data + layout.exif_offset, layout.exif_size);
    if (orientation < 1 || orientation > 8) __builtin_trap();
    // The cleaned file is what the codec reads: walked again, it has nothing left to leave out.
    std::vector<uint8_t> rest;
    bool stripped = platform::StripMetadataAfterScan(data, size, layout.scan_offset, rest);
    if (stripped && (rest.empty() || rest.size() >= size - layout.scan_offset)) __builtin_trap();
    std::vector<uint8_t> cleaned = layout.header;
    if (stripped) cleaned.insert(cleaned.end(), rest.begin(), rest.end());
    else cleaned.insert(cleaned.end(), data + layout.scan_offset, data + size);
    platform::JpegLayout again;
    std::vector<uint8_t> rest_again;
    if (!platform::ReadJpegLayout(cleaned.data(), cleaned.size(), again) || again.header != layout.header ||
        platform::StripMetadataAfterScan(cleaned.data(), cleaned.size(), again.scan_offset, rest_again))
      __builtin_trap();
  }
  // The TGA rewrite holds the header, at most a 256-entry colour map, the pixels and a footer.
  platform::HeaderSides tga_sides;
  if (platform::ReadTgaSides(data, size, tga_sides) && tga_sides.width * tga_sides.height <= 4'000'000) {
    std::vector<uint8_t> plain;
    std::string reason;
    if (platform::PlainTga(data, size, plain, reason)) {
      const size_t pixel_bytes = (data[16] + 7u) / 8u;
      const size_t pixels = static_cast<size_t>(tga_sides.width * tga_sides.height) * pixel_bytes;
      const size_t least = 18 + pixels + platform::kTgaFooterSize;
      if (plain.size() < least || plain.size() > least + 256 * 4 || plain[0] != 0 || plain[2] > 3) __builtin_trap();
    } else if (reason.empty() || !plain.empty()) {
      __builtin_trap();
    }
  }
  // The bytes as an Exif block on their own as well.
  int orientation = platform::ReadExifOrientation(data, size);
  if (orientation < 1 || orientation > 8) __builtin_trap();
  platform::HeaderSides sides;
  platform::ReadPngSides(data, size, sides);
  platform::ReadGifSides(data, size, sides);
  platform::ReadBmpSides(data, size, sides);
  return 0;
}
