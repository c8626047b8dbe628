// Pixmaps: images in memory (width, height, pitch, pixel format), loaded through FreeImage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/picture_probe.h"

struct FIBITMAP;  // FreeImage's bitmap, for the callers that work on FreeImage bitmaps themselves

namespace platform {

enum class PixelFormat {
  A8,        // alpha only
  I8,        // intensity (grey)
  RGB888,    // bytes r, g, b
  BGR888,    // bytes b, g, r
  RGBA8888,  // bytes r, g, b, a: the engine's working format
  BGRA8888,  // bytes b, g, r, a
};

int BytesPerPixel(PixelFormat format);
// RGBA 8888, BGRA 8888 and alpha-only count as formats with alpha.
bool FormatHasAlpha(PixelFormat format);

class Pixmap;
using PixmapRef = std::shared_ptr<Pixmap>;

// Pixels are stored top row first: row 0 is the top of the picture. A window shares the pixels of
// the pixmap it was cut from and keeps them alive.
class Pixmap {
 public:
  // A new pixmap of the given size, every byte zero. Null when a side is not positive or absurdly large.
  static PixmapRef Create(int width, int height, PixelFormat format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Pitch() const { return pitch_; }  // bytes from one row to the next
  PixelFormat Format() const { return format_; }
  bool HasAlpha() const { return FormatHasAlpha(format_); }

  uint8_t* Row(int y);  // null when y is outside 0 .. height - 1
  const uint8_t* Row(int y) const;
  uint8_t* PixelPtr(int x, int y);  // null outside the pixmap
  const uint8_t* PixelPtr(int x, int y) const;

  // A window onto a rectangle that shares this pixmap's pixels; the rectangle is clipped to the
  // pixmap, and null when nothing of it is inside.
  PixmapRef Window(int x, int y, int width, int height);

  PixmapRef Copy() const;                          // packed copy, same format
  PixmapRef Convert(PixelFormat format) const;     // copy in another format (grey and alpha expand sensibly)
  PixmapRef Resize(int width, int height) const;   // bilinear resample, same format; null on bad sizes
  PixmapRef FlipVertical() const;                  // copy with the rows in reverse order
  // RGBA copy in which every pixel of exactly this colour gets alpha 0 and every other pixel alpha 255.
  PixmapRef MaskColour(uint8_t red, uint8_t green, uint8_t blue) const;
  // In place: every pixel of an RGBA or BGRA pixmap composited over black and made opaque (colour x
  // alpha / 255, rounded; alpha 255). Returns whether any pixel was not opaque; other formats are left
  // alone and give false.
  bool FlattenOntoBlack();

 private:
  Pixmap() = default;
  // Pixel bytes come from calloc, not operator new: picture memory is budgeted as VRAM, so it stays
  // out of the object-memory count that operator new keeps.
  std::shared_ptr<uint8_t> storage_;
  uint8_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0, pitch_ = 0;
  PixelFormat format_ = PixelFormat::RGBA8888;
};

// Decoding reads BMP, PNG, JPEG, GIF and TGA pictures; other formats are refused unread, and only
// these five formats' own checks recognise a file. Before any pixel memory is allocated the header's
// sides are checked against PictureSidesAllowed. JPEG files are walked segment by segment first and
// decoded without their metadata segments, before the first scan and after it, so the codec never
// parses Exif, XMP or ICC data, and a JPEG's Exif orientation is applied after decoding: every
// decoded picture stands upright. TGA files reach the codec uncompressed and without their footer.
// All of it may run on several threads at once.

// Decodes a picture file into a pixmap: RGBA 8888 for pictures with alpha, RGB 888 otherwise, row 0
// the picture's top. A path that starts with "incbin::" reads an embedded file. Missing, empty,
// truncated, corrupt, oversized or non-picture files give null; this never crashes.
PixmapRef LoadPixmap(const std::string& path);
PixmapRef LoadPixmapFromMemory(const uint8_t* bytes, size_t size);

// The same decoding, stopping at the FreeImage bitmap (its own pixel layout: BGR(A) on this machine,
// bottom row first) for callers that rescale with FreeImage. Free it with FreeImage_Unload. Null on
// every failure listed above.
FIBITMAP* LoadFreeImageBitmap(const std::string& path);
FIBITMAP* LoadFreeImageBitmapFromMemory(const uint8_t* bytes, size_t size);
// A pixmap copy of a FreeImage bitmap: RGBA 8888 when it has alpha, else RGB 888, row 0 the top.
// The bitmap stays the caller's. Null for a null or empty bitmap.
PixmapRef PixmapFromFreeImage(FIBITMAP* bitmap);
// The same copy, always RGBA 8888 (alpha 255 where the bitmap has none).
PixmapRef PixmapFromFreeImageRgba(FIBITMAP* bitmap);

// How a picture is to be decoded. A JPEG may decode reduced by 2, 4 or 8 (libjpeg scales while it
// transforms, so the reduction saves most of the work) as long as both upright sides stay at or
// above size_hint and at or above min_width x min_height; callers rescale to the final size after.
struct DecodeOptions {
  int size_hint = 0;
  int min_width = 0;   // of the upright picture
  int min_height = 0;
  int64_t max_pixels = kMaxPicturePixels;  // pictures with more are refused before decoding
};
// The sides of the picture as it is shown (upright), before any reduction; 0 x 0 when unknown.
struct PictureSize {
  int width = 0;
  int height = 0;
};
// LoadFreeImageBitmap with options; upright (may be null) receives the full upright sides.
FIBITMAP* LoadFreeImageBitmap(const std::string& path, const DecodeOptions& options, PictureSize* upright);
FIBITMAP* LoadFreeImageBitmapFromMemory(const uint8_t* bytes, size_t size, const DecodeOptions& options,
                                        PictureSize* upright);

// The upright sides from the header alone (the JPEG walk and its orientation included), false for
// everything that decoding would refuse before allocating pixels. Nothing is decoded.
bool ProbePictureFromMemory(const uint8_t* bytes, size_t size, PictureSize& upright,
                            const DecodeOptions& options = DecodeOptions{});

// Why the last decoding or probe on the calling thread refused its picture, in a few words that a log
// line can carry ("not a BMP, PNG, JPEG, GIF or TGA picture", "it ends before its picture data does
// (truncated)"); "" when it succeeded. Decodings on other threads leave it alone.
std::string LastDecodeRefusal();

// Starts FreeImage and routes its messages to the debug hook; decoding does it on first use, and it
// runs once however many threads call it.
void InitPixmapDecoding();

// Where FreeImage's own messages and our decode failures go, one line each. By default they go
// nowhere (the programs stay quiet); tests and debugging set a hook. An empty function removes it.
// Decoding on other threads calls the hook on those threads.
void SetPixmapDebugHook(std::function<void(const std::string&)> hook);

}  // namespace platform
