// 2D overlay drawing in window pixels (top-left origin): clear, images with handle, scale, alpha,
// blend and colour, and text in a built-in bitmap font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pixmap.h"

namespace platform {

// How 2D drawing combines with what is on screen; the numbers are the ones callers pass around.
enum class BlendMode {
  Mask = 1,   // opaque, pixels with alpha below one half left out
  Solid = 2,  // opaque
  Alpha = 3,  // mixed by alpha
  Light = 4,  // added (lightens)
  Shade = 5,  // multiplied (darkens)
};

class Image;
using ImageRef = std::shared_ptr<Image>;

// A picture for 2D drawing. The pixels are decoded once and kept; the GL texture is made on first
// draw in each graphics context, so an image outlives closing and reopening the graphics.
class Image {
 public:
  // A copy of the pixmap's pixels in RGBA; null for a null pixmap.
  static ImageRef FromPixmap(const PixmapRef& pixmap);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int Width() const { return pixels_->Width(); }
  int Height() const { return pixels_->Height(); }
  const PixmapRef& Pixels() const { return pixels_; }

  // The handle is the point of the image (in image pixels) that DrawImage puts at the given place.
  void SetHandle(float x, float y);
  void MidHandle() { SetHandle(Width() / 2.0f, Height() / 2.0f); }
  float HandleX() const { return handleX_; }
  float HandleY() const { return handleY_; }

  // The texture in the open context, uploaded when needed; 0 when closed or when the upload fails.
  unsigned Texture();

 private:
  explicit Image(PixmapRef pixels) : pixels_(std::move(pixels)) {}

  PixmapRef pixels_;
  float handleX_ = 0, handleY_ = 0;
  unsigned texture_ = 0;
  uint64_t textureGeneration_ = 0;  // the graphics context the texture belongs to
  float textureU_ = 1, textureV_ = 1;  // texture coordinates of the far corner (padded textures)

  friend void DrawImage(const ImageRef& image, float x, float y);
};

// Decodes a picture file or an "incbin::" path. Null, with a log line, when it cannot be decoded.
ImageRef LoadImage(const std::string& path);

// Clears colour and depth of the whole window (whatever the GL state) to the clear colour.
void Cls();
void SetClsColor(int red, int green, int blue);  // 0 .. 255 each, clamped

// Settings of later drawing; they stay until changed, also across reopening the graphics.
void SetBlend(BlendMode mode);  // a number outside the enumeration counts as Solid
BlendMode GetBlend();
void SetAlpha(float alpha);  // clamped to 0 .. 1; a non-finite value is ignored
float GetAlpha();
void SetScale(float x, float y);  // non-finite values are ignored
float GetScaleX();
float GetScaleY();
void SetColor(int red, int green, int blue);  // 0 .. 255 each, clamped
int GetColorRed();
int GetColorGreen();
int GetColorBlue();
// Back to the settings of a fresh program: white, alpha 1, Solid, scale 1, black clear colour.
void ResetDrawingSettings();

// Draws the image with its handle at (x, y) window pixels, scaled, coloured and blended as set.
void DrawImage(const ImageRef& image, float x, float y);

// Text in the built-in font with its top-left corner at (x, y). Glyphs are at most 14 pixels high
// (descenders included) at scale 1; bytes outside printable ASCII show as '?'.
void DrawText(const std::string& text, float x, float y);
int TextWidth(const std::string& text);   // pixels at scale 1
int TextHeight(const std::string& text);  // pixels at scale 1

// Puts the 2D drawing state into GL: pixel projection with the top-left origin over the whole window,
// identity model view and texture matrices, no depth test, lighting, fog or culling, blending as set.
// The graphics call it after every open; drawing calls set what they need themselves as well.
void ApplyDrawingState();

}  // namespace platform
