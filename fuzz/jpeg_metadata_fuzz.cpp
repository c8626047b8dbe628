// Fuzz target: the header readers alone, without decoding: the JPEG segment walk with its Exif
// orientation, and the PNG, GIF and BMP header probes.
#include <cstddef>
#include <cstdint>

#include "platform/exif_orientation.h"
#include "platform/jpeg_segments.h"
#include "platform/picture_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::JpegLayout layout;
  if (platform::ReadJpegLayout(data, size, layout)) {
    if (layout.header.size() > size || layout.scan_offset >= size || layout.exif_offset + layout.exif_size > size) __builtin_trap();
    int orientation = platform::ReadExifOrientation(data + layout.exif_offset, layout.exif_size);
    if (orientation < 1 || orientation > 8) __builtin_trap();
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
