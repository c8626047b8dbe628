// Small picture files made in memory for tests: encoded bitmaps, JPEG segments, Exif blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FIBITMAP;

namespace testsupport {

struct Rgb {
  uint8_t r, g, b;
};

// A 24-bit FreeImage bitmap whose pixel (x, y), y counted from the top, is colour(x, y).
FIBITMAP* MakeBitmap(int width, int height, const std::function<Rgb(int x, int y)>& colour);
// A PNG of noise, different for every seed: noise keeps even a small picture above the 2048 bytes
// below which a file does not count as a picture.
std::vector<uint8_t> NoisePng(int width, int height, unsigned seed);

// The bitmap encoded in the FreeImage format (FIF_PNG, FIF_JPEG, ...) with the save flags; the
// bitmap is freed.
std::vector<uint8_t> EncodeBitmap(FIBITMAP* bitmap, int format, int flags = 0);

// A JPEG segment: 0xFF, the marker, the big-endian length (payload + 2), the payload.
std::vector<uint8_t> JpegSegment(uint8_t marker, const std::vector<uint8_t>& payload);
// The JPEG with the segment inserted straight after its SOI.
std::vector<uint8_t> InsertAfterSoi(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& segment);
// An APP1 payload "Exif\0\0" + a TIFF header and a first directory holding only the orientation entry.
std::vector<uint8_t> ExifOrientationPayload(int orientation, bool big_endian);
// The offset of the first frame header's height in a JPEG (width follows), or 0 when there is none.
size_t JpegFrameSidesOffset(const std::vector<uint8_t>& jpeg);

// The stored picture of an upright picture for an Exif orientation: what a camera lying that way
// writes, so that turning it by the orientation gives the upright picture back.
FIBITMAP* StoredForOrientation(int upright_width, int upright_height, int orientation,
                               const std::function<Rgb(int x, int y)>& upright_colour);

}  // namespace testsupport
