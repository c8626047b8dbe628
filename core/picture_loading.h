// Picture loading: files to power-of-two 32-bit pixmaps, pixmaps to textures and picture sprites,
// and the ignore list of files that would not decode.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "platform/pixmap.h"

struct FIBITMAP;

// Paths that failed to decode; never cleared during a run.
extern std::list<std::string> IgnoreList;
extern int LastSpriteVram;      // bytes of the last sprite's texture (width x height x 4)
extern int LastPictureWidth;    // the last decoded picture's sides as shown (upright), before rescale
extern int LastPictureHeight;

int InitPictureLoading();

// The ignore list is shared with decoding threads: touch it through these two while any run.
bool IsIgnoredPicture(const std::string& path);
void IgnorePicture(const std::string& path);

// 64 shifted left by the level; a negative level means TextureQuality, and a negative TextureQuality
// the default 3. Clamped to the largest level whose side GL allows (16384 while GL has not said).
int MaxTextureSide(int quality);
int NextPowerOfTwo(int n);

// The sides a picture of width x height gets: each rounded up to a power of two, then both halved
// together (a side stops at 1) until neither exceeds the cap; sides that are powers of two already
// shrink only when one exceeds the cap, keeping their aspect ratio with the longer side at the cap.
struct TextureFit {
  int width = 0;
  int height = 0;
};
TextureFit FitPictureToTexture(int width, int height, int maxSide);

// Decoding without any shared state (no log, no ignore list, no GL), so that it may run on several
// threads at once: the file fitted to FitPictureToTexture of its upright sides and converted to 32
// bits. A JPEG decodes already reduced by 2, 4 or 8 where the fit allows it (reducedDecoding false
// decodes it whole first; the sides come out the same). On failure the bitmap or pixmap is null,
// `failure` holds the log line for the main thread and `reason` says why in a few words.
struct DecodedPicture {
  FIBITMAP* bitmap = nullptr;  // the caller frees it with FreeImage_Unload
  int pictureWidth = 0;        // upright, before any rescale
  int pictureHeight = 0;
  std::string failure;
  std::string reason;
};
DecodedPicture DecodePictureBitmap(const std::string& path, int maxSide, bool reducedDecoding = true);
struct DecodedPixmap {
  platform::PixmapRef pixmap;  // RGBA 8888, row 0 the picture's top
  int pictureWidth = 0;
  int pictureHeight = 0;
  std::string failure;
  std::string reason;
};
// A picture for a card: cards are drawn without their texture's alpha, so a picture with transparent
// pixels is flattened onto black (opaque) here, and shows what it shows over a dark background
// instead of the colours its transparent pixels happen to hold.
DecodedPixmap DecodePicturePixmap(const std::string& path, int maxSide, bool reducedDecoding = true);
// Main thread: takes a decoding's outcome into the module, as LoadFreeImagePicture does. A failure
// is logged, followed by a line with its reason when there is one, and its path ignore-listed; a
// success sets LastPictureWidth and LastPictureHeight.
void RecordPictureOutcome(const std::string& path, int pictureWidth, int pictureHeight,
                          const std::string& failure, const std::string& reason = "");

// Main thread. A 32-bit FreeImage bitmap with power-of-two sides no larger than the cap, or null
// (free it with FreeImage_Unload). A file that fails is logged once and ignored from then on.
FIBITMAP* LoadFreeImagePicture(const std::string& path, float quality);
// The pixmap of DecodePicturePixmap, for a card.
platform::PixmapRef LoadPicturePixmap(const std::string& path, float quality);

// Textures made straight from pixmaps (no file); they join the engine's texture list.
class PixTTexture : public TTexture {
 public:
  static std::shared_ptr<TTexture> LoadAnimTexturePixMap(const platform::PixmapRef& pixmap, int flags,
                                                         int frame_width, int frame_height,
                                                         int first_frame, int frame_count,
                                                         std::shared_ptr<TTexture> texture);
  static std::shared_ptr<TTexture> LoadTexturePixMap(const platform::PixmapRef& pixmap, int flags,
                                                     std::shared_ptr<TTexture> texture);
};
std::shared_ptr<TTexture> LoadTexturePixMap(const platform::PixmapRef& pixmap, int flags);

class PixTBrush : public TBrush {
 public:
  static std::shared_ptr<TBrush> LoadBrushPixmap(const platform::PixmapRef& pixmap, int flags,
                                                 float u_scale, float v_scale);
};
std::shared_ptr<TBrush> LoadBrushPixmap(const platform::PixmapRef& pixmap, int flags, float u_scale,
                                        float v_scale);

// A camera-facing sprite textured with the pixmap, 1 on the picture's longer side; null on failure.
std::shared_ptr<TSprite> PixmapToSprite(const platform::PixmapRef& pixmap, EntityRef parent);
// For the overlay's images (sparks, buttons): unlike a card's picture, the pixmap keeps its alpha,
// which their blending uses.
std::shared_ptr<TSprite> LoadPictureSprite(const std::string& path, EntityRef parent, float quality);
