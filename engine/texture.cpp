// TTexture: loading pictures into GL textures (frames, mip chains, cube maps), the texture cache
// and the load-flag filters.
#include "engine/texture.h"

#include <algorithm>
#include <cmath>

#include <GL/glew.h>

#include "engine/brush.h"
#include "engine/engine_state.h"
#include "engine/global.h"
#include "platform/files.h"

namespace {

// A function-local static, made on first use, so it exists whenever DebugLog is first called.
std::function<void(const std::string&)>& DebugHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

void DebugLog(const std::string& line) {
  // Without a hook, messages are dropped.
  if (DebugHook()) DebugHook()(line);
}

// Strip order and upload targets of the six cube faces.
constexpr GLenum kCubeFaceTargets[6] = {
    GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
};
// BackBufferToTex swaps the two y faces: the back buffer's rows run bottom-up.
constexpr GLenum kCopyFaceTargets[6] = {
    GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
};

// Zero and negatives fail; n & (n - 1) clears the lowest set bit, so only a single-bit n gives 0:
// 64 passes, 96 does not.
bool IsPow2(int n) { return n > 0 && (n & (n - 1)) == 0; }

platform::PixmapRef AsRgba(const platform::PixmapRef& pixmap) {
  // A null pixmap comes back null; one already in RGBA8888 is returned itself, not converted.
  if (!pixmap || pixmap->Format() == platform::PixelFormat::RGBA8888) return pixmap;
  return pixmap->Convert(platform::PixelFormat::RGBA8888);
}

bool InCache(const TTexture* texture) {
  // Matches by identity, not by file and settings as TexInList does.
  return std::any_of(texture_list.begin(), texture_list.end(),
                     [texture](const std::shared_ptr<TTexture>& t) { return t.get() == texture; });
}

// Steps shared by the file loaders: find the file, apply the filters and consult the cache. On
// return either `cached` is another texture to hand out, or `tex` is in the cache and `appended`
// says whether this call put it there.
struct CacheLookup {
  std::shared_ptr<TTexture> tex;
  std::shared_ptr<TTexture> cached;
  bool appended = false;
};

bool FindAndCache(const std::string& file, int flags, std::shared_ptr<TTexture> tex,
                  CacheLookup& lookup) {
  std::string name = file;
  // FileFind may replace name with its last path part when the full name is not found; the texture
  // records the name that was found.
  if (!TTexture::FileFind(name)) return false;
  if (!tex) tex = std::make_shared<TTexture>();
  tex->file = name;
  tex->file_abs = TTexture::FileAbs(name);
  tex->flags = flags;
  // Filters run before the cache lookup, so the flags they add take part in the match.
  tex->FilterFlags();
  lookup.tex = tex;
  std::shared_ptr<TTexture> match = tex->TexInList();
  // Another cached texture with the same file and settings is returned in place of this one, which
  // is not added to the cache.
  if (match && match != tex) {
    lookup.cached = match;
    return true;
  }
  // Appended only when neither a match nor the texture itself is listed; when match is tex, it is
  // listed already and loading goes on into it.
  if (!match && !InCache(tex.get())) {
    texture_list.push_back(tex);
    lookup.appended = true;
  }
  return true;
}

// Decodes the file into the texture's source pixmap; on failure undoes the cache entry this call
// made, so no entry is left without a picture.
bool DecodeSource(CacheLookup& lookup) {
  TTexture& tex = *lookup.tex;
  platform::PixmapRef source = platform::LoadPixmap(tex.file);
  // The source is converted to RGBA and given alpha or masked per the flags before it is stored.
  if (source) source = tex.PrepareSource(source);
  if (!source) {
    DebugLog("ERROR: Cannot decode texture: " + tex.file);
    // Only an entry this call added is removed; one listed before stays.
    if (lookup.appended) RemoveFromList(texture_list, &tex);
    return false;
  }
  tex.pixmap = source;
  return true;
}

}  // namespace

void TTexture::SetDebugHook(std::function<void(const std::string&)> hook) {
  DebugHook() = std::move(hook);
}

// ---- construction ----

std::shared_ptr<TTexture> TTexture::CreateTexture(int width, int height, int flags, int frames,
                                                  std::shared_ptr<TTexture> tex) {
  // Cube maps take no frame count.
  if (flags & kCubeMap) return CreateCubeMapTexture(width, height, flags, tex);
  if (frames < 1) frames = 1;
  // The guard keeps width * frames at or below 2^30: with 4 frames, widths up to 268435456 pass. A
  // frames of 0 or less means 1.
  if (width <= 0 || height <= 0 || width > (1 << 30) / frames) return nullptr;
  platform::PixmapRef image =
      platform::Pixmap::Create(width * frames, height, platform::PixelFormat::RGBA8888);
  if (!image) return nullptr;
  if (!tex) {
    tex = std::make_shared<TTexture>();
    // A new texture is cached straight away; a given one is reused without checking the cache.
    texture_list.push_back(tex);
  }
  tex->pixmap = image;
  tex->flags = flags;
  // The pixmap is one strip of frames side by side, cut into frames of width by height.
  if (!tex->UploadFrames(width, height, 0, frames)) return nullptr;
  return tex;
}

std::shared_ptr<TTexture> TTexture::LoadTexture(const std::string& file, int flags,
                                                std::shared_ptr<TTexture> tex) {
  // A frame size of 0 by 0 means the whole picture as one frame.
  return LoadAnimTexture(file, flags, 0, 0, 0, 1, std::move(tex));
}

std::shared_ptr<TTexture> TTexture::LoadAnimTexture(const std::string& file, int flags,
                                                    int frame_width, int frame_height,
                                                    int first_frame, int frame_count,
                                                    std::shared_ptr<TTexture> tex) {
  if (flags & kCubeMap) return LoadCubeMapTexture(file, flags, std::move(tex));
  // Refused before anything is found or cached: these layouts describe no grid at all.
  if (frame_width < 0 || frame_height < 0 || (frame_width == 0) != (frame_height == 0)) {
    DebugLog("ERROR: Bad frame size for texture: " + file);
    return nullptr;
  }
  CacheLookup lookup;
  if (!FindAndCache(file, flags, std::move(tex), lookup)) return nullptr;
  if (lookup.cached) return lookup.cached;
  // Kept so that a failed frame upload puts the previous picture back.
  platform::PixmapRef old_source = lookup.tex->pixmap;
  if (!DecodeSource(lookup)) return nullptr;
  if (!lookup.tex->UploadFrames(frame_width, frame_height, first_frame, frame_count)) {
    DebugLog("ERROR: Frames do not fit texture: " + lookup.tex->file);
    if (lookup.appended) RemoveFromList(texture_list, lookup.tex.get());
    lookup.tex->pixmap = old_source;
    return nullptr;
  }
  return lookup.tex;
}

std::shared_ptr<TTexture> TTexture::CreateCubeMapTexture(int width, int height, int flags,
                                                         std::shared_ptr<TTexture> tex) {
  // Same overflow guard as CreateTexture, for a strip six faces wide.
  if (width <= 0 || height <= 0 || width > (1 << 30) / 6) return nullptr;
  platform::PixmapRef strip =
      platform::Pixmap::Create(width * 6, height, platform::PixelFormat::RGBA8888);
  if (!strip) return nullptr;
  if (!tex) {
    tex = std::make_shared<TTexture>();
    texture_list.push_back(tex);
  }
  tex->pixmap = strip;
  tex->flags = flags;
  tex->no_frames = 1;
  tex->UploadCubeFaces(strip, width, height);
  return tex;
}

std::shared_ptr<TTexture> TTexture::LoadCubeMapTexture(const std::string& file, int flags,
                                                       std::shared_ptr<TTexture> tex) {
  CacheLookup lookup;
  if (!FindAndCache(file, flags, std::move(tex), lookup)) return nullptr;
  if (lookup.cached) return lookup.cached;
  platform::PixmapRef old_source = lookup.tex->pixmap;
  if (!DecodeSource(lookup)) return nullptr;
  TTexture& t = *lookup.tex;
  // The strip is cut into six equal faces side by side, each as tall as the picture: 1536 by 256
  // gives faces of 256 by 256. Remainder columns on the right are not used.
  const int face_width = t.pixmap->Width() / 6;
  if (face_width < 1) {
    DebugLog("ERROR: Cube map strip too narrow: " + t.file);
    if (lookup.appended) RemoveFromList(texture_list, &t);
    t.pixmap = old_source;
    return nullptr;
  }
  t.no_frames = 1;
  t.UploadCubeFaces(t.pixmap, face_width, t.pixmap->Height());
  return lookup.tex;
}

// ---- uploads ----

platform::PixmapRef TTexture::PrepareSource(const platform::PixmapRef& source) const {
  if (!source) return nullptr;
  const bool had_alpha = source->HasAlpha();
  platform::PixmapRef image = AsRgba(source);
  // had_alpha is read from the source before conversion; alpha is made from colour only when the
  // source had none of its own.
  if (image && (flags & kAlpha) && !had_alpha) image = ApplyAlpha(image);
  // Masking uses the colour black (0, 0, 0).
  if (image && (flags & kMasked)) image = image->MaskColour(0, 0, 0);
  return image;
}

bool TTexture::UploadFrames(int frame_width, int frame_height, int first_frame,
                            int frame_count) {
  if (!pixmap) return false;
  const int image_width = pixmap->Width();
  const int image_height = pixmap->Height();
  if (frame_width < 0 || frame_height < 0) return false;
  if ((frame_width == 0) != (frame_height == 0)) return false;
  // 0 by 0 means one frame the size of the whole picture.
  if (frame_width == 0) {
    frame_width = image_width;
    frame_height = image_height;
  }
  if (frame_width > image_width || frame_height > image_height) return false;

  // Partial cells at the right or bottom edge are not used: a picture 200 wide with frames 64 wide
  // has 3 columns.
  const int across = image_width / frame_width;
  const int rows = image_height / frame_height;
  first_frame = std::max(first_frame, 0);
  // Example: 256 by 128 with 64 by 64 frames gives 4 across and 2 rows; first_frame 5 starts at
  // column 1, row 1, leaving 3 cells, so a frame_count of 10 becomes 3. The row wraps by modulo,
  // so first_frame 9 starts at column 1, row 0.
  int column = first_frame % across;
  int row = (first_frame / across) % rows;
  // Frames past the last cell of the grid would read outside the picture.
  const int cells_left = across * rows - (row * across + column);
  // clamp keeps at least one frame; cells_left is at least 1 since row and column lie inside the
  // grid.
  frame_count = std::clamp(frame_count, 1, cells_left);

  // Old names are deleted only after every check has passed, so a refused layout keeps the
  // previous frames.
  DeleteGLNames();
  no_frames = frame_count;
  gltex.assign(frame_count, 0);
  for (int i = 0; i < frame_count; ++i) {
    // Windows share the parent's pixels; frames run left to right, then down a row.
    platform::PixmapRef cell =
        pixmap->Window(column * frame_width, row * frame_height, frame_width, frame_height);
    // A frame that fails to upload keeps name 0.
    gltex[i] = UploadImage(cell);
    if (++column == across) {
      column = 0;
      ++row;
    }
  }
  return true;
}

unsigned int TTexture::UploadImage(const platform::PixmapRef& image) {
  platform::PixmapRef adjusted = AdjustPixmap(AsRgba(image));
  if (!adjusted) return 0;
  // width and height end up as those of the last frame uploaded, after power-of-two resizing.
  width = adjusted->Width();
  height = adjusted->Height();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  UploadLevels(GL_TEXTURE_2D, adjusted, (flags & kMipmapped) != 0);
  return name;
}

void TTexture::UploadLevels(unsigned int target, platform::PixmapRef image, bool mipmaps) {
  int level = 0;
  while (image) {
    int w = image->Width();
    int h = image->Height();
    // Windows share their parent's rows, so the row length is the parent's, not the window's.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image->Pitch() / platform::BytesPerPixel(image->Format()));
    glTexImage2D(target, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->Row(0));
    // Stops after level 0 without mipmaps, or after the 1 by 1 level.
    if (!mipmaps || (w == 1 && h == 1)) break;
    // Each side halves until it reaches 1: 8 by 2 gives levels 8x2, 4x1, 2x1 and 1x1, and
    // no_mipmaps ends at 3.
    if (w > 1) w /= 2;
    if (h > 1) h /= 2;
    image = image->Resize(w, h);
    // A failed resize ends the chain; level stays at the last level uploaded.
    if (image) ++level;
  }
  // Set back to 0 so later uploads read tightly packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  no_mipmaps = level;
}

bool TTexture::UploadCubeFaces(const platform::PixmapRef& strip, int face_width,
                               int face_height) {
  DeleteGLNames();
  gltex.assign(1, 0);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_CUBE_MAP, name);
  // Face i is column i of the strip, uploaded to kCubeFaceTargets[i]; all six share one name.
  for (int face = 0; face < 6; ++face) {
    platform::PixmapRef adjusted =
        AdjustPixmap(AsRgba(strip->Window(face_width * face, 0, face_width, face_height)));
    // A face that fails to resize is skipped.
    if (!adjusted) continue;
    width = adjusted->Width();
    height = adjusted->Height();
    UploadLevels(kCubeFaceTargets[face], adjusted, false);  // cube maps get no mip chain
  }
  gltex[0] = name;
  no_mipmaps = 0;
  return true;
}

void TTexture::DeleteGLNames() {
  for (unsigned int name : gltex) {
    if (name != 0) {
      GLuint gl_name = name;
      glDeleteTextures(1, &gl_name);
    }
  }
  gltex.clear();
  // Cached sampling flags refer to the deleted names, so they go too.
  sampling_flags_applied_.clear();
  gl_memory.Release();
}

// ---- release and state ----

int TTexture::FreeTexture() {
  // Also removed from the cache, so a later load of the same file decodes it again.
  RemoveFromList(texture_list, this);
  pixmap.reset();
  cube_pixmap.clear();
  DeleteGLNames();
  return 0;
}

bool TTexture::HasGLNames() const {
  return std::any_of(gltex.begin(), gltex.end(), [](unsigned int name) { return name != 0; });
}

unsigned int TTexture::FrameName(int frame) const {
  if (frame < 0 || frame >= static_cast<int>(gltex.size())) return 0;
  return gltex[frame];
}

bool TTexture::SamplingFlagsChanged(int frame, int sampling_flags) {
  // An unknown frame always reports a change.
  if (frame < 0 || frame >= static_cast<int>(gltex.size())) return true;
  // Resized and filled with -1 when the frame count differs, so the first query for every frame
  // reports a change.
  if (sampling_flags_applied_.size() != gltex.size()) sampling_flags_applied_.assign(gltex.size(), -1);
  if (sampling_flags_applied_[frame] == sampling_flags) return false;
  sampling_flags_applied_[frame] = sampling_flags;
  return true;
}

// ---- settings ----

int TTexture::TextureBlend(int mode) {
  blend = mode;
  return 0;
}

int TTexture::TextureCoords(int set) {
  coords = set;
  return 0;
}

int TTexture::ScaleTexture(float u, float v) {
  // A zero (or non-finite) scale would put infinity into the texture matrix: that axis keeps its
  // current scale.
  const float u_inverse = 1.0f / u;
  const float v_inverse = 1.0f / v;
  // The reciprocal is stored: ScaleTexture(2, 4) gives u_scale 0.5 and v_scale 0.25;
  // ScaleTexture(0, 2) leaves u_scale as it was.
  if (std::isfinite(u_inverse)) u_scale = u_inverse;
  if (std::isfinite(v_inverse)) v_scale = v_inverse;
  return 0;
}

int TTexture::PositionTexture(float u, float v) {
  // PositionTexture(0.25, 0) gives u_pos -0.25.
  u_pos = -u;
  v_pos = -v;
  return 0;
}

int TTexture::RotateTexture(float degrees) {
  angle = degrees;
  return 0;
}

std::shared_ptr<TTexture> TTexture::GetBrushTexture(const TBrush* brush, int layer) {
  // A null brush and layers outside 0 .. kMaxLayers - 1 give null.
  if (!brush || layer < 0 || layer >= TBrush::kMaxLayers) return nullptr;
  return brush->tex[layer];
}

int TTexture::ClearTextureFilters() {
  filter_list.clear();
  return 0;
}

int TTexture::TextureFilter(const std::string& text, int flags) {
  auto filter = std::make_shared<TTextureFilter>();
  filter->text = text;
  filter->flags = flags;
  // Filters stay until ClearTextureFilters; FilterFlags ORs in every filter whose text occurs in a
  // loaded file's name.
  filter_list.push_back(filter);
  return 0;
}

int TTexture::SetCubeFace(int face) {
  cube_face = face;
  return 0;
}

int TTexture::SetCubeMode(int mode) {
  cube_mode = mode;
  return 0;
}

int TTexture::BackBufferToTex(int mipmap_level, int frame) {
  GLenum target = GL_TEXTURE_2D;
  if (flags & kCubeMap) {
    // Faces outside 0 .. 5 copy nothing.
    if (cube_face < 0 || cube_face > 5) return 0;
    const GLuint name = FrameName(0);
    if (name == 0) return 0;  // freed
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    // A cube map has a single name, bound once for whichever face is copied.
    target = kCopyFaceTargets[cube_face];
  } else {
    const GLuint name = FrameName(frame);
    if (name == 0) return 0;  // freed, or no such frame
    glBindTexture(GL_TEXTURE_2D, name);
  }
  // GL window coordinates start at the bottom left, so y = screen_height - height takes the top
  // width by height of the screen: 600 high with a texture 256 high reads rows 344 up. The size is
  // the texture's, whatever the level.
  glCopyTexImage2D(target, mipmap_level, GL_RGBA8, 0, TGlobal::screen_height - height, width,
                   height, 0);
  return 0;
}

int TTexture::MipmapWidth(int level) const {
  // Only levels 0 .. no_mipmaps have a size; others give 0.
  if (level < 0 || level > no_mipmaps) return 0;
  int w = width;
  // Halves once per level, never below 1: width 256 at level 3 gives 32, width 4 at level 3 gives
  // 1.
  for (int i = 0; i < level && w > 1; ++i) w /= 2;
  return w;
}

int TTexture::MipmapHeight(int level) const {
  if (level < 0 || level > no_mipmaps) return 0;
  int h = height;
  for (int i = 0; i < level && h > 1; ++i) h /= 2;
  return h;
}

// ---- files, cache and filters ----

bool TTexture::FileFind(std::string& name) {
  // A name that exists as given is kept unchanged.
  if (platform::FileType(name) != platform::FileKind::None) return true;
  // Stripping every "\"-part and then every "/"-part leaves what follows the last separator.
  name = platform::StripFolder(name);
  if (!name.empty() && platform::FileType(name) != platform::FileKind::None) return true;
  // The message names the stripped form.
  DebugLog("ERROR: Cannot find texture: " + name);
  return false;
}

std::string TTexture::FileAbs(const std::string& name) {
  std::string result = name;
  // A drive letter (":") or, on this system, a leading "/" marks an absolute name.
  const bool absolute = name.find(':') != std::string::npos || (!name.empty() && name[0] == '/');
  if (!absolute) {
    std::string folder = platform::CurrentFolder();
    // A separator is added unless the folder already ends with one; an empty folder gives a
    // leading "/".
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += "/";
    result = folder + name;
  }
  // Backslashes become "/": folder /games with name pics\card.png gives /games/pics/card.png.
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::shared_ptr<TTexture> TTexture::TexInList() const {
  for (const std::shared_ptr<TTexture>& t : texture_list) {
    if (!t) continue;
    // Two textures match when file, flags, blend, scale, position and angle are all equal; frame
    // layout takes no part, so loads that differ only in frame size share one entry.
    if (t->file == file && t->flags == flags && t->blend == blend && t->u_scale == u_scale &&
        t->v_scale == v_scale && t->u_pos == u_pos && t->v_pos == v_pos && t->angle == angle) {
      return t;
    }
  }
  return nullptr;
}

int TTexture::FilterFlags() {
  for (const std::shared_ptr<TTextureFilter>& filter : filter_list) {
    // A plain substring test on the file name: filter text "card" matches "cards/card01.png".
    if (filter && file.find(filter->text) != std::string::npos) flags |= filter->flags;
  }
  return 0;
}

platform::PixmapRef TTexture::AdjustPixmap(const platform::PixmapRef& pixmap) {
  if (!pixmap) return nullptr;
  // Power-of-two sides pass through untouched; otherwise each side rounds up: 100 by 64 becomes
  // 128 by 64.
  if (IsPow2(pixmap->Width()) && IsPow2(pixmap->Height())) return pixmap;
  return pixmap->Resize(Pow2Size(pixmap->Width()), Pow2Size(pixmap->Height()));
}

int TTexture::Pow2Size(int n) {
  int size = 1;
  // Stops below the sign bit; no picture comes near that size.
  while (size < n && size < (1 << 30)) size *= 2;
  return size;
}

platform::PixmapRef TTexture::ApplyAlpha(const platform::PixmapRef& pixmap) {
  platform::PixmapRef rgba = AsRgba(pixmap);
  if (!rgba) return nullptr;
  platform::PixmapRef result =
      platform::Pixmap::Create(rgba->Width(), rgba->Height(), platform::PixelFormat::RGBA8888);
  if (!result) return nullptr;
  for (int y = 0; y < rgba->Height(); ++y) {
    const uint8_t* in = rgba->Row(y);
    uint8_t* out = result->Row(y);
    // Reading each row through Row(y) follows any row padding of the source.
    for (int x = 0; x < rgba->Width(); ++x, in += 4, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      // Alpha is the truncated mean of red, green and blue: (255, 0, 0) gives 85, white gives 255.
      out[3] = static_cast<uint8_t>((in[0] + in[1] + in[2]) / 3.0);
    }
  }
  return result;
}
