// Picture loading: files fitted to power-of-two 32-bit bitmaps and pixmaps, textures and sprites
// made from pixmaps, and the ignore list.
#include "core/picture_loading.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include <unistd.h>

#include <FreeImage.h>

#include "core/core_globals.h"
#include "core/log.h"
#include "platform/files.h"
#include "platform/object_memory.h"

std::list<std::string> IgnoreList;
int LastSpriteVram = 0;
int LastPictureWidth = 0;
int LastPictureHeight = 0;

namespace {

constexpr int kDefaultQuality = 3;
// What nearly every GL offers, for when no GL context has reported its own limit yet.
constexpr int kAssumedGlTextureLimit = 16384;
constexpr int kLargestLevel = 24;  // 64 << 24 is the last side an int holds

std::mutex ignore_list_mutex;

std::string FailureLine(const std::string& path) {
  return "Failed to load FreeImage with file " + path + " added to ignore list";
}

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The bitmap in 32 bits per pixel; the one given is consumed. Null when FreeImage cannot convert.
FIBITMAP* To32Bits(FIBITMAP* bitmap) {
  if (FreeImage_GetImageType(bitmap) == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 32) return bitmap;
  FIBITMAP* source = bitmap;
  FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
  // 16-bit greys and the like go through the standard 8-bit form first.
  if (type != FIT_BITMAP && type != FIT_RGB16 && type != FIT_RGBA16) source = FreeImage_ConvertToStandardType(bitmap, TRUE);
  FIBITMAP* converted = source ? FreeImage_ConvertTo32Bits(source) : nullptr;
  if (source && source != bitmap) FreeImage_Unload(source);
  FreeImage_Unload(bitmap);
  return converted;
}

// The top level of every frame, 4 bytes a pixel: the memory GL holds for the picture.
int64_t PictureTextureBytes(const TTexture& texture) {
  int64_t frames = 0;
  for (unsigned int name : texture.gltex) frames += name != 0 ? 1 : 0;
  return frames * texture.width * texture.height * 4;
}

// Why a file could not be read at all; the decoder's refusals give their own reasons.
std::string UnreadableReason(const std::string& path) {
  switch (platform::FileType(path)) {
    case platform::FileKind::Folder: return "it is a folder, not a file";
    case platform::FileKind::None: return "there is no such file";
    case platform::FileKind::File: break;
  }
  if (platform::FileSize(path) > platform::kMaxReadBytes) return "it is larger than a picture file may be (1 GiB)";
  if (access(path.c_str(), R_OK) != 0) return "the file may not be read (no permission)";
  return "the file cannot be read";
}

void FreeSpriteParts(const std::shared_ptr<TTexture>& texture, const std::shared_ptr<TSprite>& sprite) {
  if (texture) texture->FreeTexture();
  if (sprite) FreeEntity(sprite);
}

}  // namespace

int InitPictureLoading() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  InitEngineModule();
  platform::InitPixmapDecoding();
  std::lock_guard<std::mutex> lock(ignore_list_mutex);
  IgnoreList.clear();
  return 0;
}

bool IsIgnoredPicture(const std::string& path) {
  std::lock_guard<std::mutex> lock(ignore_list_mutex);
  return std::find(IgnoreList.begin(), IgnoreList.end(), path) != IgnoreList.end();
}

void IgnorePicture(const std::string& path) {
  std::lock_guard<std::mutex> lock(ignore_list_mutex);
  if (std::find(IgnoreList.begin(), IgnoreList.end(), path) == IgnoreList.end()) IgnoreList.push_back(path);
}

int MaxTextureSide(int quality) {
  int level = quality < 0 ? TextureQuality : quality;
  if (level < 0) level = kDefaultQuality;
  level = std::min(level, kLargestLevel);
  const int gl_limit = THardwareInfo::max_tex_size > 0 ? THardwareInfo::max_tex_size : kAssumedGlTextureLimit;
  while (level > 0 && (64 << level) > gl_limit) --level;
  return 64 << level;
}

int NextPowerOfTwo(int n) {
  int power = 1;
  while (power < n && power < (1 << 30)) power <<= 1;
  return power;
}

TextureFit FitPictureToTexture(int width, int height, int maxSide) {
  if (width <= 0 || height <= 0) return {};
  maxSide = std::max(maxSide, 1);
  if (IsPowerOfTwo(width) && IsPowerOfTwo(height)) {
    if (width <= maxSide && height <= maxSide) return {width, height};
    // The thumbnail: the longer side at the cap, the other in proportion, never below 1.
    const double scale = static_cast<double>(maxSide) / std::max(width, height);
    const auto shorter = [scale](int side) { return std::max(1, static_cast<int>(side * scale + 0.5)); };
    return width >= height ? TextureFit{maxSide, shorter(height)} : TextureFit{shorter(width), maxSide};
  }
  TextureFit fit{NextPowerOfTwo(width), NextPowerOfTwo(height)};
  while (fit.width > maxSide || fit.height > maxSide) {
    // Both halve together, but a side of 1 stays 1: a very long, thin picture would otherwise reach 0.
    if (fit.width > 1) fit.width /= 2;
    if (fit.height > 1) fit.height /= 2;
  }
  return fit;
}

DecodedPicture DecodePictureBitmap(const std::string& path, int maxSide, bool reducedDecoding) {
  DecodedPicture result;
  result.failure = FailureLine(path);
  std::vector<uint8_t> bytes;
  if (!platform::ReadFileBytes(path, bytes)) {
    result.reason = UnreadableReason(path);
    return result;
  }

  // The header gives the upright sides, so the fit is known before decoding: a JPEG then decodes
  // reduced as far as the fit allows and only the work shrinks, not the result.
  platform::PictureSize upright;
  if (!platform::ProbePictureFromMemory(bytes.data(), bytes.size(), upright)) {
    result.reason = platform::LastDecodeRefusal();
    return result;
  }
  const TextureFit fit = FitPictureToTexture(upright.width, upright.height, maxSide);
  platform::DecodeOptions options;
  if (reducedDecoding) {
    options.min_width = fit.width;
    options.min_height = fit.height;
  }
  FIBITMAP* bitmap = platform::LoadFreeImageBitmapFromMemory(bytes.data(), bytes.size(), options, &upright);
  bytes = {};
  if (!bitmap) {
    result.reason = platform::LastDecodeRefusal();
    return result;
  }

  if (static_cast<int>(FreeImage_GetWidth(bitmap)) != fit.width ||
      static_cast<int>(FreeImage_GetHeight(bitmap)) != fit.height) {
    FIBITMAP* rescaled = FreeImage_Rescale(bitmap, fit.width, fit.height, FILTER_BILINEAR);
    FreeImage_Unload(bitmap);
    bitmap = rescaled;
    if (!bitmap) {
      result.reason = "it could not be resized to " + std::to_string(fit.width) + " x " + std::to_string(fit.height);
      return result;
    }
  }
  bitmap = To32Bits(bitmap);
  if (!bitmap) {
    result.reason = "it could not be converted to 32 bits a pixel";
    return result;
  }
  result.bitmap = bitmap;
  result.pictureWidth = upright.width;
  result.pictureHeight = upright.height;
  result.failure.clear();
  return result;
}

namespace {

DecodedPixmap DecodePixmap(const std::string& path, int maxSide, bool reducedDecoding, bool flattenOntoBlack) {
  DecodedPicture decoded = DecodePictureBitmap(path, maxSide, reducedDecoding);
  DecodedPixmap result;
  result.failure = decoded.failure;
  result.reason = decoded.reason;
  if (!decoded.bitmap) return result;
  result.pixmap = platform::PixmapFromFreeImageRgba(decoded.bitmap);
  FreeImage_Unload(decoded.bitmap);
  if (!result.pixmap) {
    result.failure = FailureLine(path);
    result.reason = "its pixels could not be copied";
    return result;
  }
  if (flattenOntoBlack) result.pixmap->FlattenOntoBlack();
  result.pictureWidth = decoded.pictureWidth;
  result.pictureHeight = decoded.pictureHeight;
  return result;
}

}  // namespace

DecodedPixmap DecodePicturePixmap(const std::string& path, int maxSide, bool reducedDecoding) {
  return DecodePixmap(path, maxSide, reducedDecoding, true);
}

void RecordPictureOutcome(const std::string& path, int pictureWidth, int pictureHeight, const std::string& failure,
                          const std::string& reason) {
  if (!failure.empty()) {
    WriteLogLine(failure);
    if (!reason.empty()) WriteLogLine(" - Reason: " + reason);
    IgnorePicture(path);
    return;
  }
  LastPictureWidth = pictureWidth;
  LastPictureHeight = pictureHeight;
}

namespace {

// The quality as a level: truncated toward zero; what is not a number counts as "use the setting".
int QualityLevel(float quality) {
  if (!std::isfinite(quality)) return -1;
  return static_cast<int>(std::clamp(quality, -1.0f, static_cast<float>(kLargestLevel)));
}

// The pixmap of a file on the main thread, through the ignore list and the log.
platform::PixmapRef LoadCheckedPixmap(const std::string& path, float quality, bool flattenOntoBlack) {
  if (IsIgnoredPicture(path)) return nullptr;
  DecodedPixmap decoded = DecodePixmap(path, MaxTextureSide(QualityLevel(quality)), true, flattenOntoBlack);
  RecordPictureOutcome(path, decoded.pictureWidth, decoded.pictureHeight, decoded.failure, decoded.reason);
  return decoded.pixmap;
}

}  // namespace

FIBITMAP* LoadFreeImagePicture(const std::string& path, float quality) {
  if (IsIgnoredPicture(path)) return nullptr;
  DecodedPicture decoded = DecodePictureBitmap(path, MaxTextureSide(QualityLevel(quality)));
  RecordPictureOutcome(path, decoded.pictureWidth, decoded.pictureHeight, decoded.failure, decoded.reason);
  return decoded.bitmap;
}

platform::PixmapRef LoadPicturePixmap(const std::string& path, float quality) {
  return LoadCheckedPixmap(path, quality, true);
}

std::shared_ptr<TTexture> PixTTexture::LoadAnimTexturePixMap(const platform::PixmapRef& pixmap, int flags,
                                                             int frame_width, int frame_height, int first_frame,
                                                             int frame_count, std::shared_ptr<TTexture> texture) {
  if (!pixmap) return nullptr;
  const bool made_here = !texture;
  if (made_here) texture = std::make_shared<TTexture>();
  texture->file.clear();
  texture->file_abs.clear();
  texture->flags = flags;
  texture->FilterFlags();
  platform::PixmapRef source = texture->PrepareSource(pixmap);
  if (!source) return nullptr;
  platform::PixmapRef old_source = texture->pixmap;
  texture->pixmap = source;
  if (!texture->UploadFrames(frame_width, frame_height, first_frame, frame_count)) {
    texture->pixmap = old_source;
    return nullptr;
  }
  // Nothing uploads a picture's texture again from its pixels, and a show holds hundreds of them:
  // once GL has the frames, the texture lets its copy go. What GL holds of each frame's top level is
  // still counted as the texture's memory, which the pools' memory limit weighs.
  texture->pixmap.reset();
  texture->gl_memory = platform::ObjectMemoryCharge(PictureTextureBytes(*texture));
  if (std::find(texture_list.begin(), texture_list.end(), texture) == texture_list.end()) texture_list.push_back(texture);
  return texture;
}

std::shared_ptr<TTexture> PixTTexture::LoadTexturePixMap(const platform::PixmapRef& pixmap, int flags,
                                                         std::shared_ptr<TTexture> texture) {
  return LoadAnimTexturePixMap(pixmap, flags, 0, 0, 0, 1, std::move(texture));
}

std::shared_ptr<TTexture> LoadTexturePixMap(const platform::PixmapRef& pixmap, int flags) {
  return PixTTexture::LoadTexturePixMap(pixmap, flags, nullptr);
}

std::shared_ptr<TBrush> PixTBrush::LoadBrushPixmap(const platform::PixmapRef& pixmap, int flags, float /*u_scale*/,
                                                   float /*v_scale*/) {
  auto brush = std::make_shared<TBrush>();
  brush->tex[0] = LoadTexturePixMap(pixmap, flags);
  brush->no_texs = 1;
  return brush;
}

std::shared_ptr<TBrush> LoadBrushPixmap(const platform::PixmapRef& pixmap, int flags, float u_scale, float v_scale) {
  return PixTBrush::LoadBrushPixmap(pixmap, flags, u_scale, v_scale);
}

std::shared_ptr<TSprite> PixmapToSprite(const platform::PixmapRef& pixmap, EntityRef parent) {
  if (!pixmap) {
    WriteLogLine("No pixmap to make sprite from");
    return nullptr;
  }
  std::shared_ptr<TTexture> texture = LoadTexturePixMap(pixmap, TTexture::kColour);
  if (!texture) {
    WriteLogLine("Failed to make texture for sprite");
    return nullptr;
  }
  LastSpriteVram = texture->height * texture->width * 4;

  std::shared_ptr<TSprite> sprite = CreateSprite(parent);
  TSurface* surface = GetSurface(sprite, 1);
  if (!surface) {
    WriteLogLine("Failed to get surface for sprite");
    FreeSpriteParts(texture, sprite);
    return nullptr;
  }
  std::shared_ptr<TBrush> brush = CreateBrush(255, 255, 255);
  if (!brush) {
    WriteLogLine("Failed to get brush for sprite texture");
    FreeSpriteParts(texture, sprite);
    return nullptr;
  }
  BrushTexture(brush, texture, 0, 0);
  PaintSurface(surface, brush);
  FreeBrush(brush);

  // The longer side gets scale 1. A pixmap made without decoding a picture has no recorded sides
  // (0): its own sides give the ratio then, never a division by 0.
  float width = static_cast<float>(LastPictureWidth), height = static_cast<float>(LastPictureHeight);
  if (width <= 0 || height <= 0) {
    width = static_cast<float>(pixmap->Width());
    height = static_cast<float>(pixmap->Height());
  }
  if (height <= width) ScaleSprite(sprite, 1.0f, height / width);
  else ScaleSprite(sprite, width / height, 1.0f);
  platform::CollectObjects();
  return sprite;
}

std::shared_ptr<TSprite> LoadPictureSprite(const std::string& path, EntityRef parent, float quality) {
  platform::PixmapRef pixmap = LoadCheckedPixmap(path, quality, false);
  if (!pixmap) return nullptr;
  return PixmapToSprite(pixmap, parent);
}
