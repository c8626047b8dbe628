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

// 64 shifted left by the level; a negative level means TextureQuality. Clamped to what GL allows.
int MaxTextureSide(int quality);
int NextPowerOfTwo(int n);

// A 32-bit FreeImage bitmap with power-of-two sides no larger than the cap, or null (free it with
// FreeImage_Unload).
FIBITMAP* LoadFreeImagePicture(const std::string& path, float quality);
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
std::shared_ptr<TSprite> LoadPictureSprite(const std::string& path, EntityRef parent, float quality);
