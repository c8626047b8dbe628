// Picture files for the folder loader and pool tests: noisy pictures written with FreeImage, so that
// even small ones stay above the loader's smallest file size.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include <FreeImage.h>

namespace testpictures {

// Writes a width x height picture of random colours; returns the path, or "" when it failed.
inline std::string WriteNoisePicture(const std::string& path, int width, int height,
                                     FREE_IMAGE_FORMAT format = FIF_PNG, unsigned seed = 1) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  if (!bitmap) return "";
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < width * 3; ++x) row[x] = static_cast<BYTE>(random() & 0xFF);
  }
  if (format == FIF_GIF) {  // GIF holds 8-bit palette pictures only
    FIBITMAP* palette = FreeImage_ColorQuantize(bitmap, FIQ_WUQUANT);
    FreeImage_Unload(bitmap);
    bitmap = palette;
    if (!bitmap) return "";
  }
  const int flags = format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0;
  const bool saved = FreeImage_Save(format, bitmap, path.c_str(), flags) != 0;
  FreeImage_Unload(bitmap);
  return saved ? path : "";
}

}  // namespace testpictures
