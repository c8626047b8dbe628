// Picture fixtures: FreeImage encoding, JPEG segments and Exif orientation blocks made by hand.
#include "support/picture_fixtures.h"

#include <FreeImage.h>

namespace testsupport {

// colour is asked for each pixel with y counted from the top. The bitmap is 24-bit, and the caller
// owns it.
FIBITMAP* MakeBitmap(int width, int height, const std::function<Rgb(int x, int y)>& colour) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb c = colour(x, y);
      RGBQUAD quad{};
      quad.rgbRed = c.r;
      quad.rgbGreen = c.g;
      quad.rgbBlue = c.b;
      FreeImage_SetPixelColor(bitmap, x, height - 1 - y, &quad);  // FreeImage counts rows from the bottom
    }
  }
  return bitmap;
}

// The bitmap is unloaded in every case, so the caller must not use it afterwards. A failed save
// returns an empty vector.
std::vector<uint8_t> EncodeBitmap(FIBITMAP* bitmap, int format, int flags) {
  FIMEMORY* memory = FreeImage_OpenMemory();
  std::vector<uint8_t> bytes;
  if (FreeImage_SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(format), bitmap, memory, flags)) {
    BYTE* data = nullptr;
    DWORD size = 0;
    // The pointer refers to the memory stream's own buffer, which CloseMemory frees. That is why
    // the bytes are copied into the vector first.
    FreeImage_AcquireMemory(memory, &data, &size);
    bytes.assign(data, data + size);
  }
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(bitmap);
  return bytes;
}

std::vector<uint8_t> NoisePng(int width, int height, unsigned seed) {
  // The hash depends only on x, y and seed, so the same arguments always give the same picture.
  // Its low three bytes become red, green and blue.
  const auto noise = [seed](int x, int y) {
    const unsigned hash =
        (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u) ^ (seed * 83492791u);
    return Rgb{static_cast<uint8_t>(hash), static_cast<uint8_t>(hash >> 8), static_cast<uint8_t>(hash >> 16)};
  };
  return EncodeBitmap(MakeBitmap(width, height, noise), FIF_PNG);
}

namespace {

// Appending byte by byte: GCC 12 warns falsely about vector range inserts here.
void Append(std::vector<uint8_t>& out, const uint8_t* from, const uint8_t* to) {
  for (; from < to; ++from) out.push_back(*from);
}

}  // namespace

std::vector<uint8_t> JpegSegment(uint8_t marker, const std::vector<uint8_t>& payload) {
  // The length field counts its own two bytes. A 10-byte payload gives 00 0C, written high byte
  // first.
  size_t length = payload.size() + 2;
  std::vector<uint8_t> segment = {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  Append(segment, payload.data(), payload.data() + payload.size());
  return segment;
}

// The first two bytes of jpeg, its start-of-image marker, stay in front, and the segment goes
// straight after them. jpeg must hold at least two bytes.
std::vector<uint8_t> InsertAfterSoi(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& segment) {
  std::vector<uint8_t> out;
  out.reserve(jpeg.size() + segment.size());
  Append(out, jpeg.data(), jpeg.data() + 2);
  Append(out, segment.data(), segment.data() + segment.size());
  Append(out, jpeg.data() + 2, jpeg.data() + jpeg.size());
  return out;
}

std::vector<uint8_t> ExifOrientationPayload(int orientation, bool big_endian) {
  auto put16 = [big_endian](std::vector<uint8_t>& out, int value) {
    uint8_t high = static_cast<uint8_t>(value >> 8), low = static_cast<uint8_t>(value);
    out.push_back(big_endian ? high : low);
    out.push_back(big_endian ? low : high);
  };
  // The half that comes first in the chosen byte order is written first: the high half for "MM",
  // the low half for "II".
  auto put32 = [&put16, big_endian](std::vector<uint8_t>& out, uint32_t value) {
    put16(out, static_cast<int>(big_endian ? value >> 16 : value & 0xFFFF));
    put16(out, static_cast<int>(big_endian ? value & 0xFFFF : value >> 16));
  };
  std::vector<uint8_t> out = {'E', 'x', 'i', 'f', 0, 0};
  out.push_back(big_endian ? 'M' : 'I');
  out.push_back(big_endian ? 'M' : 'I');
  put16(out, 42);
  put32(out, 8);       // the first directory follows the header
  put16(out, 1);       // one entry
  put16(out, 0x0112);  // orientation
  put16(out, 3);       // SHORT
  put32(out, 1);
  // The SHORT value fills the first two bytes of the entry's four-byte value field, and the zero
  // after it pads the rest.
  put16(out, orientation);
  put16(out, 0);
  put32(out, 0);  // no next directory
  return out;
}

size_t JpegFrameSidesOffset(const std::vector<uint8_t>& jpeg) {
  // The walk jumps from marker to marker by each segment's length. It returns 0 on a byte that is
  // not 0xFF or when no frame header is found. Requiring at + 9 below the size keeps the four
  // bytes of height and width inside the buffer.
  for (size_t at = 2; at + 9 < jpeg.size();) {
    if (jpeg[at] != 0xFF) return 0;
    uint8_t marker = jpeg[at + 1];
    // The height starts five bytes after the marker, past the marker, length and precision. For a
    // frame straight after the start-of-image marker, that is offset 7.
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) return at + 5;
    at += 2 + ((jpeg[at + 2] << 8) | jpeg[at + 3]);
  }
  return 0;
}

FIBITMAP* StoredForOrientation(int upright_width, int upright_height, int orientation,
                               const std::function<Rgb(int x, int y)>& upright_colour) {
  bool turned = orientation >= 5;
  // Orientations 5 to 8 store the picture with its sides swapped. An upright 4 x 3 picture is
  // stored as 3 x 4.
  int width = turned ? upright_height : upright_width, height = turned ? upright_width : upright_height;
  // Where stored pixel (x, y) shows in the upright picture, by the Exif table of row 0 / column 0.
  return MakeBitmap(width, height, [=](int x, int y) {
    int w = width - 1, h = height - 1;
    switch (orientation) {
      case 2: return upright_colour(w - x, y);
      case 3: return upright_colour(w - x, h - y);
      case 4: return upright_colour(x, h - y);
      case 5: return upright_colour(y, x);
      // For orientation 6 with a 3 x 4 stored picture, h is 3, so stored (0, 0) takes upright (3,
      // 0), the top-right pixel of the 4-wide upright picture.
      case 6: return upright_colour(h - y, x);
      case 7: return upright_colour(h - y, w - x);
      case 8: return upright_colour(y, w - x);
      default: return upright_colour(x, y);
    }
  });
}

}  // namespace testsupport
