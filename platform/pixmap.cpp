// Pixmaps: creation, pixel access, windows, format conversion, bilinear resize, flips, colour masks,
// and decoding picture files through FreeImage into upright, top-down RGB(A).
#include "platform/pixmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <FreeImage.h>

#include "platform/exif_orientation.h"
#include "platform/files.h"
#include "platform/jpeg_segments.h"
#include "platform/picture_probe.h"
#include "platform/tga_plain.h"

namespace platform {

namespace {

// Largest side and largest pixel buffer a pixmap may have. Beyond these a picture is refused rather
// than risking a multi-gigabyte allocation from a hostile or broken header.
constexpr int kMaxSide = 65535;
constexpr size_t kMaxBytes = size_t{1} << 30;

// Decoding runs on worker threads too, so the hook is read under a lock (and called outside it).
std::mutex debug_hook_mutex;
std::function<void(const std::string&)> debug_hook;

void DebugLog(const std::string& line) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(debug_hook_mutex);
    hook = debug_hook;
  }
  if (hook) hook(line);
}

// The reason the last decoding on this thread refused its picture; see LastDecodeRefusal.
thread_local std::string last_refusal;

// Refuses a picture: the reason is kept for LastDecodeRefusal and goes to the debug hook.
bool Refuse(const std::string& reason) {
  last_refusal = reason;
  DebugLog("Pixmap: " + reason);
  return false;
}

// Set while a decode runs, so that FreeImage's messages can mark it as failed.
struct DecodeWatch;
thread_local DecodeWatch* current_decode = nullptr;  // FreeImage reports on the decoding thread

struct DecodeWatch {
  bool premature_end = false;
  std::string last_message;  // FreeImage's last word on this decode, for the refusal's reason
  DecodeWatch() { current_decode = this; }
  ~DecodeWatch() { current_decode = nullptr; }
  DecodeWatch(const DecodeWatch&) = delete;
  DecodeWatch& operator=(const DecodeWatch&) = delete;
};

void FreeImageMessage(FREE_IMAGE_FORMAT format, const char* message) {
  if (current_decode && message && std::strstr(message, "Premature end")) current_decode->premature_end = true;
  if (current_decode && message) current_decode->last_message = message;
  const char* name = format == FIF_UNKNOWN ? nullptr : FreeImage_GetFormatFromFIF(format);
  DebugLog(std::string("FreeImage") + (name ? std::string(" (") + name + ")" : std::string()) + ": " +
           (message ? message : ""));
}


// FreeImage reads through this instead of its own memory stream, so that a short read (the codec
// wanted bytes past the end of the file) is noticed. The bytes may come in two pieces read as one:
// a cleaned JPEG is its rewritten header followed by the untouched rest of the original file.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  const uint8_t* rest = nullptr;  // the second piece, right after the first
  size_t rest_size = 0;
  size_t position = 0;
  bool short_read = false;

  size_t Total() const { return size + rest_size; }
  void Restart() {
    position = 0;
    short_read = false;
  }
};

unsigned DLL_CALLCONV ReadProc(void* buffer, unsigned item_size, unsigned count, fi_handle handle) {
  auto* reader = static_cast<MemoryReader*>(handle);
  size_t wanted = static_cast<size_t>(item_size) * count;
  size_t available = reader->position < reader->Total() ? reader->Total() - reader->position : 0;
  if (wanted > available) reader->short_read = true;
  size_t given = std::min(wanted, available);
  auto* to = static_cast<uint8_t*>(buffer);
  size_t copied = 0;
  if (reader->position < reader->size) {
    copied = std::min(given, reader->size - reader->position);
    std::memcpy(to, reader->data + reader->position, copied);
  }
  if (copied < given) {
    std::memcpy(to + copied, reader->rest + (reader->position + copied - reader->size), given - copied);
  }
  reader->position += given;
  return item_size == 0 ? 0 : static_cast<unsigned>(given / item_size);
}

unsigned DLL_CALLCONV WriteProc(void*, unsigned, unsigned, fi_handle) { return 0; }

int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin) {
  auto* reader = static_cast<MemoryReader*>(handle);
  int64_t base = origin == SEEK_SET ? 0
                 : origin == SEEK_CUR ? static_cast<int64_t>(reader->position)
                                      : static_cast<int64_t>(reader->Total());
  int64_t target = base + offset;
  if (target < 0) return -1;
  reader->position = static_cast<size_t>(target);  // past the end is allowed, as with fseek
  return 0;
}

long DLL_CALLCONV TellProc(fi_handle handle) { return static_cast<long>(static_cast<MemoryReader*>(handle)->position); }

FreeImageIO ReaderIO() {
  FreeImageIO io{};
  io.read_proc = ReadProc;
  io.write_proc = WriteProc;
  io.seek_proc = SeekProc;
  io.tell_proc = TellProc;
  return io;
}

bool SizeAllowed(int64_t width, int64_t height, int bytes_per_pixel) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytes_per_pixel) <=
         kMaxBytes;
}

struct Rgba {
  uint8_t r, g, b, a;
};

Rgba ReadPixel(const uint8_t* p, PixelFormat format) {
  switch (format) {
    case PixelFormat::A8: return {255, 255, 255, p[0]};  // alpha-only reads as white with that coverage
    case PixelFormat::I8: return {p[0], p[0], p[0], 255};
    case PixelFormat::RGB888: return {p[0], p[1], p[2], 255};
    case PixelFormat::BGR888: return {p[2], p[1], p[0], 255};
    case PixelFormat::RGBA8888: return {p[0], p[1], p[2], p[3]};
    case PixelFormat::BGRA8888: return {p[2], p[1], p[0], p[3]};
  }
  return {0, 0, 0, 0};
}

void WritePixel(uint8_t* p, PixelFormat format, Rgba c) {
  switch (format) {
    case PixelFormat::A8: p[0] = c.a; break;
    // Luma with the usual video weights, rounded.
    case PixelFormat::I8: p[0] = static_cast<uint8_t>((c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000); break;
    case PixelFormat::RGB888: p[0] = c.r; p[1] = c.g; p[2] = c.b; break;
    case PixelFormat::BGR888: p[0] = c.b; p[1] = c.g; p[2] = c.r; break;
    case PixelFormat::RGBA8888: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; break;
    case PixelFormat::BGRA8888: p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a; break;
  }
}

// Source coordinate sampled for destination index `i`, pixel centres aligned, and its two neighbours.
struct Tap {
  int low, high;
  float weight;  // of `high`
};

std::vector<Tap> BilinearTaps(int source_size, int target_size) {
  std::vector<Tap> taps(static_cast<size_t>(target_size));
  double scale = static_cast<double>(source_size) / target_size;
  for (int i = 0; i < target_size; ++i) {
    double at = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(source_size - 1));
    int low = static_cast<int>(at);
    taps[static_cast<size_t>(i)] = {low, std::min(low + 1, source_size - 1), static_cast<float>(at - low)};
  }
  return taps;
}

// The copying below works on FreeImage's plain 8-bit-per-channel bitmaps only; other image types
// (16 bits per channel, floating point, ...) are converted to one first.
FIBITMAP* ToStandardBitmap(FIBITMAP* bitmap) {
  FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
  if (type == FIT_RGB16 || type == FIT_RGBA16) return FreeImage_ConvertTo32Bits(bitmap);
  if (type == FIT_RGBF || type == FIT_RGBAF) return FreeImage_ToneMapping(bitmap, FITMO_DRAGO03);
  return FreeImage_ConvertToStandardType(bitmap, TRUE);
}

bool BitmapHasAlpha(FIBITMAP* bitmap) {
  return FreeImage_IsTransparent(bitmap) || FreeImage_GetColorType(bitmap) == FIC_RGBALPHA;
}


// The formats the system shows (and TGA, which textures use), in the order FreeImage tries them.
constexpr FREE_IMAGE_FORMAT kDecodedFormats[] = {FIF_BMP, FIF_JPEG, FIF_PNG, FIF_TARGA, FIF_GIF};

// Which of our formats the bytes hold, or FIF_UNKNOWN. Only these formats' own checks ever see
// outside bytes: FreeImage's general recognition runs every codec's check, and some of those (the
// camera-raw one above all) parse the whole file and can be driven to corrupt memory.
FREE_IMAGE_FORMAT RecogniseFormat(const uint8_t* bytes, size_t size) {
  for (FREE_IMAGE_FORMAT format : kDecodedFormats) {
    MemoryReader reader{bytes, size};
    FreeImageIO io = ReaderIO();
    if (FreeImage_ValidateFromHandle(format, &io, &reader)) return format;
  }
  return FIF_UNKNOWN;
}

struct DecodePlan {
  HeaderSides stored;  // the sides as stored in the file
  int orientation = 1;
  int flags = 0;       // FreeImage load flags
  JpegLayout jpeg;     // JPEG only: the walk, whose cleaned header is what gets decoded
};

// The largest power-of-two reduction (up to 8) that keeps both stored sides at or above their
// minimums; libjpeg rounds reduced sides up.
int JpegReduction(int64_t width, int64_t height, int64_t min_width, int64_t min_height) {
  for (int divisor = 8; divisor > 1; divisor /= 2) {
    if ((width + divisor - 1) / divisor >= min_width && (height + divisor - 1) / divisor >= min_height)
      return divisor;
  }
  return 1;
}

// Reads the sides (and for JPEG the segment layout and orientation) and refuses what must not be
// decoded, before any pixel memory exists.
bool PlanDecode(FREE_IMAGE_FORMAT format, const uint8_t* bytes, size_t size, const DecodeOptions& options,
                DecodePlan& plan) {
  bool read = false;
  switch (format) {
    case FIF_JPEG:
      read = ReadJpegLayout(bytes, size, plan.jpeg);
      if (!read) return Refuse("its JPEG segments do not hold together (damaged or cut short)");
      plan.stored = {plan.jpeg.width, plan.jpeg.height};
      if (plan.jpeg.exif_size > 0) plan.orientation = ReadExifOrientation(bytes + plan.jpeg.exif_offset, plan.jpeg.exif_size);
      break;
    case FIF_PNG: read = ReadPngSides(bytes, size, plan.stored); break;
    case FIF_GIF: read = ReadGifSides(bytes, size, plan.stored); break;
    case FIF_BMP: read = ReadBmpSides(bytes, size, plan.stored); break;
    default: read = ReadTgaSides(bytes, size, plan.stored); break;
  }
  if (!read) return Refuse("its header does not hold together (damaged or cut short)");
  if (!PictureSidesAllowed(plan.stored.width, plan.stored.height, options.max_pixels)) {
    return Refuse(PictureSidesRefusal(plan.stored.width, plan.stored.height, options.max_pixels));
  }
  if (format == FIF_JPEG) {
    bool turned = OrientationSwapsSides(plan.orientation);
    int64_t min_width = std::max(options.size_hint, turned ? options.min_height : options.min_width);
    int64_t min_height = std::max(options.size_hint, turned ? options.min_width : options.min_height);
    int divisor = options.size_hint > 0 || options.min_width > 0 || options.min_height > 0
                      ? JpegReduction(plan.stored.width, plan.stored.height, min_width, min_height)
                      : 1;
    // FreeImage takes a size in the flags' upper half and picks the largest reduction that keeps
    // the longer side at or above it; the longer side over our divisor makes it pick ours.
    int64_t longer = std::max(plan.stored.width, plan.stored.height);
    if (divisor > 1 && longer / divisor >= 1) plan.flags = static_cast<int>((longer / divisor) << 16);
  }
  return true;
}

// Applies an Exif orientation; the bitmap given is consumed. Null when FreeImage cannot turn it.
FIBITMAP* TurnUpright(FIBITMAP* bitmap, int orientation) {
  auto replace = [&bitmap](FIBITMAP* turned) {
    FreeImage_Unload(bitmap);
    bitmap = turned;
  };
  // FreeImage_Rotate turns counter-clockwise; Exif says how the stored picture lies, so 6 (top on
  // the right) needs a quarter turn clockwise.
  switch (orientation) {
    case 2: FreeImage_FlipHorizontal(bitmap); break;
    case 3: replace(FreeImage_Rotate(bitmap, 180)); break;
    case 4: FreeImage_FlipVertical(bitmap); break;
    case 5: replace(FreeImage_Rotate(bitmap, -90)); if (bitmap) FreeImage_FlipHorizontal(bitmap); break;
    case 6: replace(FreeImage_Rotate(bitmap, -90)); break;
    case 7: replace(FreeImage_Rotate(bitmap, -90)); if (bitmap) FreeImage_FlipVertical(bitmap); break;
    case 8: replace(FreeImage_Rotate(bitmap, 90)); break;
    default: break;
  }
  return bitmap;
}
}  // namespace

int BytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::A8:
    case PixelFormat::I8: return 1;
    case PixelFormat::RGB888:
    case PixelFormat::BGR888: return 3;
    case PixelFormat::RGBA8888:
    case PixelFormat::BGRA8888: return 4;
  }
  return 4;
}

bool FormatHasAlpha(PixelFormat format) {
  return format == PixelFormat::RGBA8888 || format == PixelFormat::BGRA8888 || format == PixelFormat::A8;
}

PixmapRef Pixmap::Create(int width, int height, PixelFormat format) {
  int bytes_per_pixel = BytesPerPixel(format);
  if (!SizeAllowed(width, height, bytes_per_pixel)) return nullptr;
  size_t pitch = static_cast<size_t>(width) * static_cast<size_t>(bytes_per_pixel);
  auto* pixels = static_cast<uint8_t*>(std::calloc(pitch * static_cast<size_t>(height), 1));
  if (!pixels) return nullptr;
  PixmapRef pixmap(new Pixmap());
  pixmap->storage_ = std::shared_ptr<uint8_t>(pixels, [](uint8_t* bytes) { std::free(bytes); });
  pixmap->pixels_ = pixels;
  pixmap->width_ = width;
  pixmap->height_ = height;
  pixmap->pitch_ = static_cast<int>(pitch);
  pixmap->format_ = format;
  return pixmap;
}

uint8_t* Pixmap::Row(int y) {
  if (y < 0 || y >= height_) return nullptr;
  return pixels_ + static_cast<ptrdiff_t>(y) * pitch_;
}

const uint8_t* Pixmap::Row(int y) const { return const_cast<Pixmap*>(this)->Row(y); }

uint8_t* Pixmap::PixelPtr(int x, int y) {
  if (x < 0 || x >= width_) return nullptr;
  uint8_t* row = Row(y);
  return row ? row + static_cast<ptrdiff_t>(x) * BytesPerPixel(format_) : nullptr;
}

const uint8_t* Pixmap::PixelPtr(int x, int y) const { return const_cast<Pixmap*>(this)->PixelPtr(x, y); }

PixmapRef Pixmap::Window(int x, int y, int width, int height) {
  // 64-bit sums: x + width must not overflow for callers that pass huge sizes.
  int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  int64_t right = std::min<int64_t>(int64_t{x} + width, width_);
  int64_t bottom = std::min<int64_t>(int64_t{y} + height, height_);
  if (right <= left || bottom <= top) return nullptr;
  PixmapRef window(new Pixmap());
  window->storage_ = storage_;
  window->pixels_ = PixelPtr(static_cast<int>(left), static_cast<int>(top));
  window->width_ = static_cast<int>(right - left);
  window->height_ = static_cast<int>(bottom - top);
  window->pitch_ = pitch_;
  window->format_ = format_;
  return window;
}

PixmapRef Pixmap::Copy() const {
  PixmapRef copy = Create(width_, height_, format_);
  if (!copy) return nullptr;
  size_t row_bytes = static_cast<size_t>(width_) * BytesPerPixel(format_);
  for (int y = 0; y < height_; ++y) std::copy_n(Row(y), row_bytes, copy->Row(y));
  return copy;
}

PixmapRef Pixmap::Convert(PixelFormat format) const {
  if (format == format_) return Copy();
  PixmapRef result = Create(width_, height_, format);
  if (!result) return nullptr;
  int from_step = BytesPerPixel(format_), to_step = BytesPerPixel(format);
  for (int y = 0; y < height_; ++y) {
    const uint8_t* from = Row(y);
    uint8_t* to = result->Row(y);
    for (int x = 0; x < width_; ++x, from += from_step, to += to_step) WritePixel(to, format, ReadPixel(from, format_));
  }
  return result;
}

PixmapRef Pixmap::Resize(int width, int height) const {
  PixmapRef result = Create(width, height, format_);
  if (!result) return nullptr;
  int channels = BytesPerPixel(format_);
  std::vector<Tap> across = BilinearTaps(width_, width);
  std::vector<Tap> down = BilinearTaps(height_, height);
  for (int y = 0; y < height; ++y) {
    const Tap& row_tap = down[static_cast<size_t>(y)];
    const uint8_t* upper = Row(row_tap.low);
    const uint8_t* lower = Row(row_tap.high);
    uint8_t* out = result->Row(y);
    for (int x = 0; x < width; ++x) {
      const Tap& column = across[static_cast<size_t>(x)];
      size_t left = static_cast<size_t>(column.low) * channels, right = static_cast<size_t>(column.high) * channels;
      for (int c = 0; c < channels; ++c) {
        float top = upper[left + c] + (upper[right + c] - upper[left + c]) * column.weight;
        float bottom = lower[left + c] + (lower[right + c] - lower[left + c]) * column.weight;
        float value = top + (bottom - top) * row_tap.weight;
        out[static_cast<size_t>(x) * channels + c] = static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
      }
    }
  }
  return result;
}

PixmapRef Pixmap::FlipVertical() const {
  PixmapRef flipped = Create(width_, height_, format_);
  if (!flipped) return nullptr;
  size_t row_bytes = static_cast<size_t>(width_) * BytesPerPixel(format_);
  for (int y = 0; y < height_; ++y) std::copy_n(Row(y), row_bytes, flipped->Row(height_ - 1 - y));
  return flipped;
}

PixmapRef Pixmap::MaskColour(uint8_t red, uint8_t green, uint8_t blue) const {
  PixmapRef masked = Convert(PixelFormat::RGBA8888);
  if (!masked) return nullptr;
  for (int y = 0; y < height_; ++y) {
    uint8_t* p = masked->Row(y);
    for (int x = 0; x < width_; ++x, p += 4) p[3] = (p[0] == red && p[1] == green && p[2] == blue) ? 0 : 255;
  }
  return masked;
}

bool Pixmap::FlattenOntoBlack() {
  if (format_ != PixelFormat::RGBA8888 && format_ != PixelFormat::BGRA8888) return false;
  bool flattened = false;
  for (int y = 0; y < height_; ++y) {
    uint8_t* p = Row(y);
    for (int x = 0; x < width_; ++x, p += 4) {
      const unsigned alpha = p[3];
      if (alpha == 255) continue;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * alpha + 127) / 255);
      p[3] = 255;
      flattened = true;
    }
  }
  return flattened;
}

void InitPixmapDecoding() {
  // FreeImage is usually self-initialising on Linux; calling it again is harmless and the message
  // hook must be installed either way, so FreeImage never prints to the console.
  static std::once_flag once;
  std::call_once(once, [] {
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(FreeImageMessage);
  });
}

namespace {

// Recognises the format and plans the decode; false, with a debug line, for what must not be decoded.
bool Examine(const uint8_t* bytes, size_t size, const DecodeOptions& options, FREE_IMAGE_FORMAT& format,
             DecodePlan& plan) {
  InitPixmapDecoding();
  last_refusal.clear();
  if (!bytes || size == 0) return Refuse("the file is empty");
  format = RecogniseFormat(bytes, size);
  if (format == FIF_UNKNOWN) return Refuse("not a BMP, PNG, JPEG, GIF or TGA picture");
  return PlanDecode(format, bytes, size, options, plan);
}

PictureSize UprightSides(const DecodePlan& plan) {
  bool turned = OrientationSwapsSides(plan.orientation);
  return {static_cast<int>(turned ? plan.stored.height : plan.stored.width),
          static_cast<int>(turned ? plan.stored.width : plan.stored.height)};
}

}  // namespace

bool ProbePictureFromMemory(const uint8_t* bytes, size_t size, PictureSize& upright, const DecodeOptions& options) {
  upright = PictureSize{};
  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
  DecodePlan plan;
  if (!Examine(bytes, size, options, format, plan)) return false;
  upright = UprightSides(plan);
  return true;
}

FIBITMAP* LoadFreeImageBitmapFromMemory(const uint8_t* bytes, size_t size, const DecodeOptions& options,
                                        PictureSize* upright) {
  if (upright) *upright = PictureSize{};
  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
  DecodePlan plan;
  if (!Examine(bytes, size, options, format, plan)) return nullptr;

  // The codec reads a rewritten file where the original holds what it must not parse: a JPEG without
  // its metadata segments, a TGA in its plainest form.
  FreeImageIO io = ReaderIO();
  MemoryReader source{bytes, size};
  std::vector<uint8_t> rewritten;
  if (format == FIF_JPEG) {
    const uint8_t* scans = bytes + plan.jpeg.scan_offset;
    size_t scans_size = size - plan.jpeg.scan_offset;
    if (StripMetadataAfterScan(bytes, size, plan.jpeg.scan_offset, rewritten)) {
      scans = rewritten.data();
      scans_size = rewritten.size();
    }
    source = MemoryReader{plan.jpeg.header.data(), plan.jpeg.header.size(), scans, scans_size};
  } else if (format == FIF_TARGA) {
    std::string reason;
    if (!PlainTga(bytes, size, rewritten, reason)) {
      Refuse(reason);
      return nullptr;
    }
    source = MemoryReader{rewritten.data(), rewritten.size()};
  }
  DecodeWatch watch;
  FIBITMAP* bitmap = FreeImage_LoadFromHandle(format, &io, &source, plan.flags);
  // libjpeg fills a cut-off picture with grey and only warns, and the BMP codec ignores a short
  // read of its pixel block; both mean the file is truncated, which we refuse like any broken file.
  bool truncated = watch.premature_end || (format == FIF_BMP && source.short_read);
  if (!bitmap && (truncated || source.short_read)) {
    Refuse("it ends before its picture data does (truncated)");
    return nullptr;
  }
  if (!bitmap) {
    Refuse("the decoder could not read its picture data" +
           (watch.last_message.empty() ? std::string() : " (" + watch.last_message + ")"));
    return nullptr;
  }
  if (truncated) {
    Refuse("it ends before its picture data does (truncated)");
  } else if (!FreeImage_HasPixels(bitmap)) {
    Refuse("the decoder gave no pixels");
  } else if (!PictureSidesAllowed(FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap), options.max_pixels)) {
    Refuse("it decodes to more pixels than its header said");
  }
  if (!last_refusal.empty()) {
    FreeImage_Unload(bitmap);
    return nullptr;
  }

  bitmap = TurnUpright(bitmap, plan.orientation);
  if (!bitmap) {
    Refuse("it could not be turned upright");
    return nullptr;
  }
  if (upright) *upright = UprightSides(plan);
  return bitmap;
}

FIBITMAP* LoadFreeImageBitmapFromMemory(const uint8_t* bytes, size_t size) {
  return LoadFreeImageBitmapFromMemory(bytes, size, DecodeOptions{}, nullptr);
}

FIBITMAP* LoadFreeImageBitmap(const std::string& path, const DecodeOptions& options, PictureSize* upright) {
  if (upright) *upright = PictureSize{};
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) {
    last_refusal = "the file cannot be read";
    DebugLog("Pixmap: cannot read " + path);
    return nullptr;
  }
  FIBITMAP* bitmap = LoadFreeImageBitmapFromMemory(bytes.data(), bytes.size(), options, upright);
  if (!bitmap) DebugLog("Pixmap: cannot decode " + path);
  return bitmap;
}

FIBITMAP* LoadFreeImageBitmap(const std::string& path) { return LoadFreeImageBitmap(path, DecodeOptions{}, nullptr); }

namespace {

PixmapRef PackFreeImage(FIBITMAP* bitmap, bool always_alpha) {
  if (!bitmap || !FreeImage_HasPixels(bitmap)) return nullptr;
  InitPixmapDecoding();
  // A plain bitmap is packed straight from the caller's, saving a whole copy of the picture.
  FIBITMAP* standard = FreeImage_GetImageType(bitmap) == FIT_BITMAP ? bitmap : ToStandardBitmap(bitmap);
  if (!standard) return nullptr;
  bool alpha = always_alpha || BitmapHasAlpha(standard);
  FIBITMAP* packed = alpha ? FreeImage_ConvertTo32Bits(standard) : FreeImage_ConvertTo24Bits(standard);
  if (standard != bitmap) FreeImage_Unload(standard);
  if (!packed) return nullptr;

  int width = static_cast<int>(FreeImage_GetWidth(packed));
  int height = static_cast<int>(FreeImage_GetHeight(packed));
  int step = alpha ? 4 : 3;
  PixmapRef pixmap = Pixmap::Create(width, height, alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888);
  if (pixmap && static_cast<int>(FreeImage_GetBPP(packed)) == step * 8) {
    // FreeImage keeps the bottom row first and orders channels by FI_RGBA_*; we want top-down RGB(A).
    for (int y = 0; y < height; ++y) {
      const BYTE* from = FreeImage_GetScanLine(packed, height - 1 - y);
      uint8_t* to = pixmap->Row(y);
      for (int x = 0; x < width; ++x, from += step, to += step) {
        to[0] = from[FI_RGBA_RED];
        to[1] = from[FI_RGBA_GREEN];
        to[2] = from[FI_RGBA_BLUE];
        if (alpha) to[3] = from[FI_RGBA_ALPHA];
      }
    }
  } else {
    pixmap = nullptr;
  }
  FreeImage_Unload(packed);
  return pixmap;
}

}  // namespace

PixmapRef PixmapFromFreeImage(FIBITMAP* bitmap) { return PackFreeImage(bitmap, false); }
PixmapRef PixmapFromFreeImageRgba(FIBITMAP* bitmap) { return PackFreeImage(bitmap, true); }

PixmapRef LoadPixmapFromMemory(const uint8_t* bytes, size_t size) {
  FIBITMAP* bitmap = LoadFreeImageBitmapFromMemory(bytes, size);
  if (!bitmap) return nullptr;
  PixmapRef pixmap = PixmapFromFreeImage(bitmap);
  FreeImage_Unload(bitmap);
  return pixmap;
}

PixmapRef LoadPixmap(const std::string& path) {
  FIBITMAP* bitmap = LoadFreeImageBitmap(path);
  if (!bitmap) return nullptr;
  PixmapRef pixmap = PixmapFromFreeImage(bitmap);
  FreeImage_Unload(bitmap);
  if (!pixmap) DebugLog("Pixmap: cannot convert " + path);
  return pixmap;
}

std::string LastDecodeRefusal() { return last_refusal; }

void SetPixmapDebugHook(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(debug_hook_mutex);
  debug_hook = std::move(hook);
}

}  // namespace platform
