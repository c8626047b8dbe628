// TTexture and TTextureFilter: GL textures made from picture files or empty pixmaps, the texture
// cache and the load-flag filters.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/object_memory.h"
#include "platform/pixmap.h"

class TBrush;

// Adds its flags to every texture loaded from a file whose name contains its text.
class TTextureFilter {
 public:
  std::string text;  // empty text matches every name
  int flags = 0;
};

class TTexture : public std::enable_shared_from_this<TTexture> {
 public:
  // Load flags.
  static constexpr int kColour = 1;
  static constexpr int kAlpha = 2;
  static constexpr int kMasked = 4;
  static constexpr int kMipmapped = 8;
  static constexpr int kClampU = 16;
  static constexpr int kClampV = 32;
  static constexpr int kSphereMap = 64;
  static constexpr int kCubeMap = 128;

  TTexture() = default;
  virtual ~TTexture() = default;

  std::string file;  // the name as found (possibly reduced to its bare name)
  int flags = 0;     // after the filters were applied
  int blend = 2;     // texture environment when drawn; 2 multiply
  int coords = 0;    // texture-coordinate set 0 or 1
  float u_scale = 1.0f, v_scale = 1.0f;
  float u_pos = 0.0f, v_pos = 0.0f;
  float angle = 0.0f;  // degrees
  std::string file_abs;  // absolute, "/" separators
  int width = 0, height = 0;  // of the uploaded images: powers of two for file textures
  platform::PixmapRef pixmap;  // the whole source image after conversion
  std::vector<unsigned int> gltex{0};  // one GL name per frame; a cube map uses entry 0
  std::vector<platform::PixmapRef> cube_pixmap = std::vector<platform::PixmapRef>(7);
  int no_frames = 1;
  int no_mipmaps = 0;  // index of the last uploaded level
  int cube_face = 0;   // 0 .. 5, the face BackBufferToTex copies into
  int cube_mode = 1;   // 1 reflection map, 2 normal map
  // Bytes counted as this texture's object memory while its GL names live (its maker decides what
  // to count); deleting the names gives them back.
  platform::ObjectMemoryCharge gl_memory;

  // Removes the texture from the cache and deletes its GL names. Brushes that still hold it keep a
  // valid object without names (HasGLNames false), which drawing skips.
  int FreeTexture();
  // True while at least one GL name is held; false after FreeTexture or a failed upload.
  bool HasGLNames() const;
  // The GL name of a frame, 0 when the frame is out of range or the texture was freed.
  unsigned int FrameName(int frame) const;
  // True when a frame's name has not had these filter and wrap flags applied yet, and records
  // them as applied: drawing sets sampling parameters only on a change, because setting them on
  // every draw makes the GL driver revalidate the texture each time.
  bool SamplingFlagsChanged(int frame, int sampling_flags);

  // The last argument of each constructor is an existing texture to fill, or null for a new one.
  static std::shared_ptr<TTexture> CreateTexture(int width, int height, int flags = 9,
                                                 int frames = 1,
                                                 std::shared_ptr<TTexture> tex = nullptr);
  static std::shared_ptr<TTexture> LoadTexture(const std::string& file, int flags = 1,
                                               std::shared_ptr<TTexture> tex = nullptr);
  // Null when the file is missing or does not decode, or the frame layout does not fit the image.
  static std::shared_ptr<TTexture> LoadAnimTexture(const std::string& file, int flags,
                                                   int frame_width, int frame_height,
                                                   int first_frame, int frame_count,
                                                   std::shared_ptr<TTexture> tex = nullptr);
  static std::shared_ptr<TTexture> CreateCubeMapTexture(int width, int height, int flags,
                                                        std::shared_ptr<TTexture> tex = nullptr);
  static std::shared_ptr<TTexture> LoadCubeMapTexture(const std::string& file, int flags = 1,
                                                      std::shared_ptr<TTexture> tex = nullptr);

  int TextureBlend(int mode);
  int TextureCoords(int set);
  int ScaleTexture(float u, float v);     // stores the reciprocals
  int PositionTexture(float u, float v);  // stores the negations
  int RotateTexture(float degrees);
  int TextureWidth() const { return width; }
  int TextureHeight() const { return height; }
  std::string TextureName() const { return file_abs; }

  // The brush's texture in a layer; null for a null brush or a layer outside 0 .. 7.
  static std::shared_ptr<TTexture> GetBrushTexture(const TBrush* brush, int layer = 0);
  static int ClearTextureFilters();
  static int TextureFilter(const std::string& text, int flags);

  int SetCubeFace(int face);
  int SetCubeMode(int mode);
  // Copies the top-left width x height pixels of the back buffer into a level of a frame (or of
  // the cube face chosen with SetCubeFace).
  int BackBufferToTex(int mipmap_level = 0, int frame = 0);

  int CountMipmaps() const { return no_mipmaps; }
  int MipmapWidth(int level) const;
  int MipmapHeight(int level) const;

  // True when the name (or, failing that, its bare name in the current folder) exists; the bare
  // name is then left in `name`.
  static bool FileFind(std::string& name);
  static std::string FileAbs(const std::string& name);
  // The first cached texture loaded from the same file with the same settings, or null.
  std::shared_ptr<TTexture> TexInList() const;
  // Ors in the flags of every filter whose text occurs in `file`.
  int FilterFlags();
  static platform::PixmapRef AdjustPixmap(const platform::PixmapRef& pixmap);
  static int Pow2Size(int n);
  // A new RGBA copy whose alpha is the mean of red, green and blue.
  static platform::PixmapRef ApplyAlpha(const platform::PixmapRef& pixmap);

  // Where lookup and decode failures are reported, one line each ("ERROR: Cannot find texture: "
  // + bare name). The programs leave it empty and stay quiet; tests and debugging set it.
  static void SetDebugHook(std::function<void(const std::string&)> hook);

  // Building blocks shared with textures made from pixmaps in memory:
  // RGBA conversion, alpha from colour (flag 2, when the source has no alpha) and black masking
  // (flag 4), by this texture's flags. Null for a null pixmap.
  platform::PixmapRef PrepareSource(const platform::PixmapRef& source) const;
  // Uploads `pixmap` as frames cut from its grid into fresh GL names (replacing any old ones).
  // A frame size of 0 x 0 is the whole image. The first frame wraps around the grid and the count
  // is clamped to the cells that follow it. False, with nothing uploaded, when a frame side is
  // negative, exactly one is 0, or a frame is larger than the image.
  bool UploadFrames(int frame_width, int frame_height, int first_frame, int frame_count);
  // Generates, binds and fills one GL_TEXTURE_2D name from an image (power-of-two adjusted, mip
  // chain with flag 8); sets width, height and no_mipmaps. 0 when the image is null.
  unsigned int UploadImage(const platform::PixmapRef& image);

 private:
  void DeleteGLNames();
  std::vector<int> sampling_flags_applied_;  // per GL name, -1 until set; emptied with the names
  void UploadLevels(unsigned int target, platform::PixmapRef image, bool mipmaps);
  bool UploadCubeFaces(const platform::PixmapRef& strip, int face_width, int face_height);
};
