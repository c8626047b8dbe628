// Fuzz target: picture bytes through the platform decoder (BMP, PNG, JPEG, GIF, TGA), including the
// JPEG walk, the Exif orientation and reduced decoding.
#include <cstddef>
#include <cstdint>

#include <FreeImage.h>

#include "platform/pixmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The last byte picks a reduction to ask for, so the reduced JPEG paths are reached too.
  platform::DecodeOptions options;
  if (size > 0) options.min_width = options.min_height = data[size - 1] & 0x3F;
  // A lower pixel limit than the programs' keeps each run small; the limit's logic is the same.
  options.max_pixels = 4'000'000;
  platform::PictureSize upright;
  FIBITMAP* bitmap = platform::LoadFreeImageBitmapFromMemory(data, size, options, &upright);
  if (bitmap) {
    platform::PixmapRef pixmap = platform::PixmapFromFreeImageRgba(bitmap);
    FreeImage_Unload(bitmap);
    if (pixmap && (pixmap->Width() <= 0 || pixmap->Row(pixmap->Height() - 1) == nullptr)) __builtin_trap();
  }
  return 0;
}
