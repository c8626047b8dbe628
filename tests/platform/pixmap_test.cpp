// Tests for pixmaps: decoding files written here with FreeImage (channel order, row order, alpha),
// refusing broken files, and the pixel operations (create, window, convert, resize, flip, mask).
#include "platform/pixmap.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::PixelFormat;
using platform::Pixmap;
using platform::PixmapRef;

// One pixel in red, green, blue, alpha order, the order the tests read from RGB and RGBA pixmaps.
struct Colour {
  uint8_t r, g, b, a;
};

// Quadrants of the test picture as seen upright: top-left red, top-right green, bottom-left blue,
// bottom-right white (its alpha varies by fixture).
constexpr int kSide = 32;
constexpr Colour kTopLeft{255, 0, 0, 255}, kTopRight{0, 255, 0, 255}, kBottomLeft{0, 0, 255, 255};

// Splits the picture at kSide / 2 = 16 on each axis, with y counted from the top; only the
// bottom-right white takes the given alpha.
Colour QuadrantColour(int x, int top_down_y, uint8_t bottom_right_alpha) {
  bool top = top_down_y < kSide / 2, left = x < kSide / 2;
  if (top) return left ? kTopLeft : kTopRight;
  return left ? kBottomLeft : Colour{255, 255, 255, bottom_right_alpha};
}

// FreeImage counts rows from the bottom; fixtures are described top-down and turned here.
FIBITMAP* QuadrantBitmap(int bpp, uint8_t bottom_right_alpha = 255) {
  // Each top-down row y is written to FreeImage row kSide - 1 - y; for 24 bits
  // FreeImage_SetPixelColor ignores rgbReserved, so the alpha only lands in 32-bit bitmaps.
  FIBITMAP* bitmap = FreeImage_Allocate(kSide, kSide, bpp);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      Colour c = QuadrantColour(x, y, bottom_right_alpha);
      RGBQUAD quad{};
      quad.rgbRed = c.r;
      quad.rgbGreen = c.g;
      quad.rgbBlue = c.b;
      quad.rgbReserved = c.a;
      FreeImage_SetPixelColor(bitmap, x, kSide - 1 - y, &quad);
    }
  }
  return bitmap;
}

// Four palette entries, the white one marked transparent.
FIBITMAP* PaletteBitmap() {
  FIBITMAP* bitmap = FreeImage_Allocate(kSide, kSide, 8);
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  const Colour entries[] = {kTopLeft, kTopRight, kBottomLeft, {255, 255, 255, 0}};
  // RGBQUAD lists blue first, so each entry's channels are swapped in; the reserved byte stays 0
  // because transparency comes from the transparent index set below.
  for (int i = 0; i < 4; ++i) palette[i] = RGBQUAD{entries[i].b, entries[i].g, entries[i].r, 0};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Index 0 is top-left, 1 top-right, 2 bottom-left and 3 bottom-right, the order of the
      // palette entries.
      BYTE index = static_cast<BYTE>((y < kSide / 2 ? 0 : 2) + (x < kSide / 2 ? 0 : 1));
      FreeImage_SetPixelIndex(bitmap, x, kSide - 1 - y, &index);
    }
  }
  // Index 3, the white bottom-right, becomes fully transparent, which GIF keeps and BMP drops.
  FreeImage_SetTransparentIndex(bitmap, 3);
  return bitmap;
}

// 16 bits per channel, which FreeImage keeps as a separate image type.
FIBITMAP* DeepBitmap() {
  FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGB16, kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(bitmap, kSide - 1 - y));
    for (int x = 0; x < kSide; ++x) {
      Colour c = QuadrantColour(x, y, 255);
      // Multiplying by 257 spreads 0..255 over the full 16-bit range, 255 × 257 = 65535, so
      // reducing back to 8 bits should be off by at most 1.
      row[x] = FIRGB16{static_cast<WORD>(c.r * 257), static_cast<WORD>(c.g * 257), static_cast<WORD>(c.b * 257)};
    }
  }
  return bitmap;
}

// Takes ownership of bitmap and unloads it whether or not saving worked; a failed save gives an
// empty vector, which callers check.
std::vector<uint8_t> Encode(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags = 0) {
  FIMEMORY* memory = FreeImage_OpenMemory();
  std::vector<uint8_t> bytes;
  if (FreeImage_SaveToMemory(format, bitmap, memory, flags)) {
    BYTE* data = nullptr;
    DWORD size = 0;
    // The acquired bytes belong to the memory stream, so they are copied out before it is closed.
    FreeImage_AcquireMemory(memory, &data, &size);
    bytes.assign(data, data + size);
  }
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(bitmap);
  return bytes;
}

class PixmapFiles : public ::testing::Test {
 protected:
  // The hook may capture a test's locals by reference, so it is cleared before they go away.
  void TearDown() override { platform::SetPixmapDebugHook(nullptr); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const { return temp_.Write(name, bytes); }
  testsupport::TempFolder temp_;
  // Members are initialised in declaration order, so temp_ exists before folder_ reads its path.
  const std::string folder_ = temp_.Path();
};

// Each encoded fixture is checked twice, loaded from a file and from memory, for size, pixel
// format and the colour at each quadrant's centre.
TEST_F(PixmapFiles, DecodesUprightInRgbOrder) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    PixelFormat format;
    int tolerance;              // lossy codecs blur colours a little
    uint8_t bottom_right_alpha;  // only checked for formats with alpha
  } cases[] = {
      {"picture.png", Encode(QuadrantBitmap(24), FIF_PNG), PixelFormat::RGB888, 0, 255},
      {"alpha.png", Encode(QuadrantBitmap(32, 64), FIF_PNG), PixelFormat::RGBA8888, 0, 64},
      {"picture.bmp", Encode(QuadrantBitmap(24), FIF_BMP), PixelFormat::RGB888, 0, 255},
      {"picture.jpg", Encode(QuadrantBitmap(24), FIF_JPEG, JPEG_QUALITYSUPERB), PixelFormat::RGB888, 40, 255},
      {"alpha.tga", Encode(QuadrantBitmap(32, 0), FIF_TARGA), PixelFormat::RGBA8888, 0, 0},
      {"palette.gif", Encode(PaletteBitmap(), FIF_GIF), PixelFormat::RGBA8888, 0, 0},
      {"palette.bmp", Encode(PaletteBitmap(), FIF_BMP), PixelFormat::RGB888, 0, 255},  // BMP keeps no transparency
      {"deep.png", Encode(DeepBitmap(), FIF_PNG), PixelFormat::RGB888, 1, 255},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_FALSE(test.bytes.empty());
    std::string path = Write(test.name, test.bytes);
    for (PixmapRef pixmap : {platform::LoadPixmap(path), platform::LoadPixmapFromMemory(test.bytes.data(), test.bytes.size())}) {
      ASSERT_NE(pixmap, nullptr);
      ASSERT_EQ(pixmap->Width(), kSide);
      ASSERT_EQ(pixmap->Height(), kSide);
      // A palette GIF with a transparent index comes out as RGBA, a palette BMP as RGB, and a
      // 16-bit PNG as 8-bit RGB.
      ASSERT_EQ(pixmap->Format(), test.format);
      // Quadrant centres, top-down: row 0 is the picture's top.
      for (auto [x, y] : {std::pair{8, 8}, {24, 8}, {8, 24}, {24, 24}}) {
        SCOPED_TRACE(::testing::Message() << "at " << x << "," << y);
        Colour want = QuadrantColour(x, y, test.bottom_right_alpha);
        const uint8_t* got = pixmap->PixelPtr(x, y);
        EXPECT_NEAR(got[0], want.r, test.tolerance);
        EXPECT_NEAR(got[1], want.g, test.tolerance);
        EXPECT_NEAR(got[2], want.b, test.tolerance);
        // Alpha is only compared where the pixmap has a channel for it.
        if (pixmap->HasAlpha()) {
          EXPECT_EQ(got[3], want.a);
        }
      }
    }
  }
}

TEST_F(PixmapFiles, FreeImageBitmapRoundTripMatchesTheDirectLoad) {
  // A 32-bit PNG with alpha 10 loads as RGBA, so each row compared below is kSide × 4 = 128 bytes.
  std::string path = Write("p.png", Encode(QuadrantBitmap(32, 10), FIF_PNG));
  FIBITMAP* bitmap = platform::LoadFreeImageBitmap(path);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(bitmap), static_cast<unsigned>(kSide));
  PixmapRef from_bitmap = platform::PixmapFromFreeImage(bitmap);
  FreeImage_Unload(bitmap);
  PixmapRef direct = platform::LoadPixmap(path);
  ASSERT_NE(from_bitmap, nullptr);
  ASSERT_NE(direct, nullptr);
  for (int y = 0; y < kSide; ++y) EXPECT_EQ(std::memcmp(from_bitmap->Row(y), direct->Row(y), kSide * 4), 0) << y;
  EXPECT_EQ(platform::PixmapFromFreeImage(nullptr), nullptr);
  // A folder is not a picture, so the bitmap loader gives null for it.
  EXPECT_EQ(platform::LoadFreeImageBitmap(folder_), nullptr);
}

std::vector<uint8_t> PngWithSize(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = Encode(QuadrantBitmap(24), FIF_PNG);
  // IHDR's data starts at byte 16 (signature 8, length 4, type 4); its CRC follows the 13 data bytes.
  for (int i = 0; i < 4; ++i) {
    // Sides are stored big-endian, most significant byte first.
    png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  // The CRC covers the chunk type and the 13 data bytes, 17 bytes from offset 12, and is stored at
  // 16 + 13 = 29.
  DWORD crc = FreeImage_ZLibCRC32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return png;
}

TEST_F(PixmapFiles, BrokenFilesGiveNull) {
  std::vector<uint8_t> png = Encode(QuadrantBitmap(24), FIF_PNG);
  std::vector<uint8_t> bad_crc = png;
  // Offset 18 lies inside the width (16 to 19), so the stored CRC no longer matches.
  bad_crc[18] ^= 0x40;  // width changed, CRC not
  // Keeps the 8-byte PNG signature and follows it with 200 bytes of arithmetic noise.
  std::vector<uint8_t> garbage_png(png.begin(), png.begin() + 8);
  for (int i = 0; i < 200; ++i) garbage_png.push_back(static_cast<uint8_t>(i * 37 + 11));
  // The JPEG start marker and the first byte of another marker, then noise.
  std::vector<uint8_t> garbage_jpg = {0xFF, 0xD8, 0xFF};
  for (int i = 0; i < 200; ++i) garbage_jpg.push_back(static_cast<uint8_t>(i * 53 + 7));
  std::string text = "not a picture at all\n";

  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", (fs::path(folder_) / "missing.png").string()},
      {"folder", folder_},
      {"folder named like a picture", (fs::create_directory(fs::path(folder_) / "dir.png"), (fs::path(folder_) / "dir.png").string())},
      {"empty", Write("empty.png", {})},
      {"text", Write("text.png", std::vector<uint8_t>(text.begin(), text.end()))},
      {"bad IHDR CRC", Write("crc.png", bad_crc)},
      {"PNG signature then garbage", Write("garbage.png", garbage_png)},
      {"JPEG markers then garbage", Write("garbage.jpg", garbage_jpg)},
      {"header claiming 100000 x 100000", Write("huge.png", PngWithSize(100000, 100000))},
      {"header claiming 0 x 0", Write("zero.png", PngWithSize(0, 0))},
      {"wider than the largest side", Write("wide.bmp", Encode(FreeImage_Allocate(70000, 1, 24), FIF_BMP))},
      {"missing embedded file", "incbin::Data/none.png"},
  };
  // Every path must give null: missing, a folder, empty, not a picture, damaged, too large, of
  // zero size, or naming nothing among the embedded files.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(platform::LoadPixmap(test.path), nullptr);
  }
  // Null data with a length, and real data with length zero, are refused too.
  EXPECT_EQ(platform::LoadPixmapFromMemory(nullptr, 10), nullptr);
  EXPECT_EQ(platform::LoadPixmapFromMemory(png.data(), 0), nullptr);
}

TEST_F(PixmapFiles, TruncatedFilesGiveNullAtEveryLength) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"png", Encode(QuadrantBitmap(24), FIF_PNG)},
      {"bmp", Encode(QuadrantBitmap(24), FIF_BMP)},
      {"jpg", Encode(QuadrantBitmap(24), FIF_JPEG)},
      {"gif", Encode(PaletteBitmap(), FIF_GIF)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The whole file must decode first, so each null below comes from the cut alone.
    ASSERT_NE(platform::LoadPixmapFromMemory(test.bytes.data(), test.bytes.size()), nullptr);
    // Tries at most about 300 lengths per file: a 3000-byte file steps by 10, and a file under 600
    // bytes tries every length.
    size_t step = std::max<size_t>(1, test.bytes.size() / 300);
    // Length never reaches the full size, so every cut lacks at least its last byte.
    for (size_t length = 0; length < test.bytes.size(); length += step) {
      std::vector<uint8_t> cut(test.bytes.begin(), test.bytes.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_EQ(platform::LoadPixmapFromMemory(cut.data(), cut.size()), nullptr) << "length " << length;
    }
  }
}

// Damaged bytes anywhere must never crash or hand back a pixmap that lies about its size.
TEST_F(PixmapFiles, DamagedBytesNeverCrash) {
  // Each damaged copy has one byte flipped with 0xA5 and the next set to 0xFF.
  const std::vector<uint8_t> originals[] = {
      Encode(QuadrantBitmap(32, 7), FIF_PNG), Encode(QuadrantBitmap(24), FIF_BMP),
      Encode(QuadrantBitmap(24), FIF_JPEG), Encode(PaletteBitmap(), FIF_GIF)};
  for (const std::vector<uint8_t>& original : originals) {
    // The step 1 + size / 150 gives about 150 positions per file: a 1500-byte file is damaged
    // every 11 bytes.
    for (size_t at = 0; at < original.size(); at += 1 + original.size() / 150) {
      std::vector<uint8_t> damaged = original;
      damaged[at] ^= 0xA5;
      if (at + 1 < damaged.size()) damaged[at + 1] = 0xFF;
      PixmapRef pixmap = platform::LoadPixmapFromMemory(damaged.data(), damaged.size());
      // A damaged file may still decode; whatever comes back must have positive sides and a
      // reachable last row.
      if (!pixmap) continue;
      ASSERT_GT(pixmap->Width(), 0);
      ASSERT_GT(pixmap->Height(), 0);
      ASSERT_NE(pixmap->Row(pixmap->Height() - 1), nullptr);
    }
  }
}

TEST_F(PixmapFiles, FreeImageMessagesGoToTheHookNotTheConsole) {
  std::vector<std::string> lines;
  platform::SetPixmapDebugHook([&](const std::string& line) { lines.push_back(line); });
  std::vector<uint8_t> png = Encode(QuadrantBitmap(24), FIF_PNG);
  // Half a PNG fails to decode, so FreeImage has something to report.
  png.resize(png.size() / 2);
  std::string path = Write("half.png", png);
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(platform::LoadPixmap(path), nullptr);
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  // Nothing may reach standard output or error while loading.
  EXPECT_EQ(out + err, "");
  ASSERT_FALSE(lines.empty());
  // The hook's last line names the file that failed.
  EXPECT_NE(lines.back().find(path), std::string::npos);

  platform::SetPixmapDebugHook(nullptr);  // and with no hook, nothing breaks
  EXPECT_EQ(platform::LoadPixmap(path), nullptr);
}

// A8 holds alpha alone and counts as having alpha; I8 holds grey and does not.
TEST(Pixmap, FormatFacts) {
  struct Case {
    PixelFormat format;
    int bytes;
    bool alpha;
  } cases[] = {{PixelFormat::A8, 1, true},         {PixelFormat::I8, 1, false},
               {PixelFormat::RGB888, 3, false},    {PixelFormat::BGR888, 3, false},
               {PixelFormat::RGBA8888, 4, true},   {PixelFormat::BGRA8888, 4, true}};
  for (const Case& test : cases) {
    EXPECT_EQ(platform::BytesPerPixel(test.format), test.bytes);
    EXPECT_EQ(platform::FormatHasAlpha(test.format), test.alpha);
  }
}

TEST(Pixmap, CreateIsZeroFilledAndRefusesBadSizes) {
  for (PixelFormat format : {PixelFormat::A8, PixelFormat::RGB888, PixelFormat::RGBA8888}) {
    PixmapRef pixmap = Pixmap::Create(5, 3, format);
    ASSERT_NE(pixmap, nullptr);
    // Rows are packed with no padding: 5 RGBA pixels are 20 bytes.
    EXPECT_EQ(pixmap->Pitch(), 5 * platform::BytesPerPixel(format));
    for (int y = 0; y < 3; ++y)
      for (int i = 0; i < pixmap->Pitch(); ++i) ASSERT_EQ(pixmap->Row(y)[i], 0);
  }
  // Zero and negative sides, a side of 70000, and 40000 x 40000, 1.6 billion pixels, are all
  // refused.
  for (auto [width, height] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {4, -8}, {70000, 1}, {40000, 40000}}) {
    EXPECT_EQ(Pixmap::Create(width, height, PixelFormat::RGBA8888), nullptr) << width << " x " << height;
  }
}

TEST(Pixmap, RowsAndPixelsOutsideGiveNull) {
  PixmapRef pixmap = Pixmap::Create(4, 3, PixelFormat::RGB888);
  // Pixel 1 of an RGB888 row starts 3 bytes in.
  EXPECT_EQ(pixmap->PixelPtr(1, 2), pixmap->Row(2) + 3);
  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}}) EXPECT_EQ(pixmap->PixelPtr(x, y), nullptr) << x << "," << y;
  EXPECT_EQ(pixmap->Row(-1), nullptr);
  EXPECT_EQ(pixmap->Row(3), nullptr);
}

// A 4 x 4 RGBA pixmap whose pixel (x, y) holds (x, y, 10 x + y, 255).
PixmapRef NumberedPixmap() {
  PixmapRef pixmap = Pixmap::Create(4, 4, PixelFormat::RGBA8888);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = pixmap->PixelPtr(x, y);
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(10 * x + y), p[3] = 255;
    }
  return pixmap;
}

TEST(Pixmap, WindowSharesPixelsAndIsClipped) {
  PixmapRef pixmap = NumberedPixmap();
  // A 2 x 2 window at (1, 2): its pixel (0, 0) is the parent's (1, 2), whose blue is 12.
  PixmapRef window = pixmap->Window(1, 2, 2, 2);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Width(), 2);
  EXPECT_EQ(window->Height(), 2);
  EXPECT_EQ(window->Pitch(), pixmap->Pitch());
  EXPECT_EQ(window->PixelPtr(0, 0)[2], 12);
  // Window pixel (1, 1) is parent pixel (1 + 1, 2 + 1) = (2, 3).
  window->PixelPtr(1, 1)[0] = 99;
  EXPECT_EQ(pixmap->PixelPtr(2, 3)[0], 99);  // the same memory
  // Coordinates are the window's own, so x = 2 is outside it although the parent has that column.
  EXPECT_EQ(window->PixelPtr(2, 0), nullptr);

  // Each asked rectangle is clipped to the 4 x 4 pixmap: (-2, -1) with 4 x 3 covers columns -2 to
  // 1 and rows -1 to 1, leaving 2 x 2 at the origin; a rectangle wholly outside, ending at the
  // left edge, or of zero or negative size gives null. The last case's far edge, 2 + 2147483647,
  // is past int's range, yet the window must still clip to 2 x 2.
  struct Case {
    int x, y, width, height;
    int want_x, want_y, want_width, want_height;  // want_width 0: null
  } cases[] = {
      {-2, -1, 4, 3, 0, 0, 2, 2},  {3, 3, 10, 10, 3, 3, 1, 1},  {0, 0, 4, 4, 0, 0, 4, 4},
      {4, 0, 1, 1, 0, 0, 0, 0},    {-5, 0, 5, 4, 0, 0, 0, 0},   {1, 1, 0, 2, 0, 0, 0, 0},
      {1, 1, -3, 2, 0, 0, 0, 0},   {2, 2, 2147483647, 2147483647, 2, 2, 2, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::Message() << test.x << "," << test.y << " " << test.width << "x" << test.height);
    PixmapRef cut = pixmap->Window(test.x, test.y, test.width, test.height);
    if (test.want_width == 0) {
      EXPECT_EQ(cut, nullptr);
      continue;
    }
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->Width(), test.want_width);
    EXPECT_EQ(cut->Height(), test.want_height);
    EXPECT_EQ(cut->PixelPtr(0, 0), pixmap->PixelPtr(test.want_x, test.want_y));
  }

  // A window keeps the pixels alive after the pixmap it came from is gone.
  PixmapRef survivor = NumberedPixmap()->Window(3, 3, 1, 1);
  ASSERT_NE(survivor, nullptr);
  EXPECT_EQ(survivor->PixelPtr(0, 0)[2], 33);
}

TEST(Pixmap, ConvertMapsChannels) {
  struct Case {
    const char* name;
    PixelFormat from, to;
    std::vector<uint8_t> in, out;
  } cases[] = {
      {"RGBA to BGRA", PixelFormat::RGBA8888, PixelFormat::BGRA8888, {10, 20, 30, 40}, {30, 20, 10, 40}},
      {"BGRA to RGBA", PixelFormat::BGRA8888, PixelFormat::RGBA8888, {30, 20, 10, 40}, {10, 20, 30, 40}},
      {"BGR to RGBA", PixelFormat::BGR888, PixelFormat::RGBA8888, {3, 2, 1}, {1, 2, 3, 255}},
      {"RGB to BGR", PixelFormat::RGB888, PixelFormat::BGR888, {1, 2, 3}, {3, 2, 1}},
      {"RGBA to RGB drops alpha", PixelFormat::RGBA8888, PixelFormat::RGB888, {1, 2, 3, 0}, {1, 2, 3}},
      {"alpha-only to RGBA is white", PixelFormat::A8, PixelFormat::RGBA8888, {77}, {255, 255, 255, 77}},
      {"grey to RGBA", PixelFormat::I8, PixelFormat::RGBA8888, {77}, {77, 77, 77, 255}},
      {"RGBA to alpha-only", PixelFormat::RGBA8888, PixelFormat::A8, {1, 2, 3, 200}, {200}},
      {"white to grey", PixelFormat::RGB888, PixelFormat::I8, {255, 255, 255}, {255}},
      {"red to grey by luma", PixelFormat::RGB888, PixelFormat::I8, {255, 0, 0}, {76}},
      {"same format copies", PixelFormat::RGB888, PixelFormat::RGB888, {4, 5, 6}, {4, 5, 6}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PixmapRef source = Pixmap::Create(1, 1, test.from);
    // The 1 x 1 source is filled with the case's bytes in the source format's order.
    std::copy(test.in.begin(), test.in.end(), source->Row(0));
    PixmapRef converted = source->Convert(test.to);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->Format(), test.to);
    // A8 becomes white with that alpha, I8 copies grey into all three colours, and RGBA to A8
    // keeps only alpha.
    EXPECT_EQ(std::vector<uint8_t>(converted->Row(0), converted->Row(0) + test.out.size()), test.out);
    // Even converting to the same format gives a new buffer.
    EXPECT_NE(converted->Row(0), source->Row(0));
  }
}

// Window pixel (x, y) is parent pixel (x + 1, y + 1), whose blue is 10 (x + 1) + (y + 1).
TEST(Pixmap, OperationsOnAWindowReadOnlyTheWindow) {
  PixmapRef pixmap = NumberedPixmap();
  PixmapRef window = pixmap->Window(1, 1, 2, 2);
  PixmapRef converted = window->Convert(PixelFormat::BGR888);
  PixmapRef copy = window->Copy();
  PixmapRef flipped = window->FlipVertical();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      uint8_t want = static_cast<uint8_t>(10 * (x + 1) + (y + 1));
      // In BGR888 byte 0 is blue.
      EXPECT_EQ(converted->PixelPtr(x, y)[0], want);
      EXPECT_EQ(copy->PixelPtr(x, y)[2], want);
      // Row y of the window lands at row 1 - y of the flipped copy.
      EXPECT_EQ(flipped->PixelPtr(x, 1 - y)[2], want);
    }
  // The parent's pitch is 16 bytes, the copy's only its 2 pixels of 4 bytes.
  EXPECT_EQ(copy->Pitch(), 2 * 4);  // copies are packed
}

TEST(Pixmap, ResizeIsBilinearWithCentredSamples) {
  PixmapRef ramp = Pixmap::Create(2, 1, PixelFormat::I8);
  ramp->Row(0)[1] = 255;
  // Centred samples map target x to source (x + 0.5) × 2 / 4 - 0.5, kept within the source: 0
  // gives 0, 1 maps to 0.25 giving 63.75 → 64, 2 maps to 0.75 giving 191.25 → 191, and 3 gives
  // 255.
  PixmapRef wide = ramp->Resize(4, 1);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(wide->Row(0), wide->Row(0) + 4), (std::vector<uint8_t>{0, 64, 191, 255}));

  // 2 x 2 blocks halve to their own colours exactly.
  PixmapRef blocks = Pixmap::Create(4, 4, PixelFormat::RGB888);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) blocks->PixelPtr(x, y)[(x / 2) + (y / 2)] = 200;
  PixmapRef half = blocks->Resize(2, 2);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->Format(), PixelFormat::RGB888);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(half->PixelPtr(x, y)[c], c == x + y ? 200 : 0) << x << y << c;

  // A flat colour stays flat, whatever the scale, and a window's neighbours never bleed in.
  PixmapRef canvas = Pixmap::Create(6, 6, PixelFormat::RGBA8888);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) std::memset(canvas->PixelPtr(x, y), (x >= 2 && x < 5 && y >= 1 && y < 4) ? 120 : 7, 4);
  PixmapRef stretched = canvas->Window(2, 1, 3, 3)->Resize(7, 5);
  ASSERT_NE(stretched, nullptr);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(stretched->PixelPtr(x, y)[c], 120);

  // Zero, negative and 100000-wide targets give null.
  for (auto [width, height] : {std::pair{0, 1}, {1, 0}, {-3, 2}, {100000, 1}}) EXPECT_EQ(ramp->Resize(width, height), nullptr);
}

TEST(Pixmap, FlipVerticalReversesRows) {
  PixmapRef flipped = NumberedPixmap()->FlipVertical();
  // Green holds y, so after reversing, row y holds 3 - y.
  for (int y = 0; y < 4; ++y) EXPECT_EQ(flipped->PixelPtr(2, y)[1], 3 - y);
}

// Each colour channel becomes channel × alpha / 255 rounded, and alpha 255: 255 × 128 / 255 = 128,
// and 200 × 1 / 255 = 0.78 rounds to 1 where truncation would give 0; BGRA scales the same way,
// 254 × 64 / 255 = 63.75 → 64. The result says whether any pixel changed, so opaque pixels and
// pixmaps without alpha give false.
TEST(Pixmap, FlattenOntoBlackWeighsColourByAlphaAndMakesItOpaque) {
  struct Case {
    const char* name;
    PixelFormat format;
    std::vector<uint8_t> pixel, flat;  // in the format's byte order
    bool changed;
  } cases[] = {
      {"transparent pink", PixelFormat::RGBA8888, {255, 0, 255, 0}, {0, 0, 0, 255}, true},
      {"half-covered white", PixelFormat::RGBA8888, {255, 255, 255, 128}, {128, 128, 128, 255}, true},
      {"rounded, not truncated", PixelFormat::RGBA8888, {200, 100, 3, 1}, {1, 0, 0, 255}, true},
      {"opaque kept", PixelFormat::RGBA8888, {10, 20, 30, 255}, {10, 20, 30, 255}, false},
      {"BGRA: alpha last too", PixelFormat::BGRA8888, {0, 0, 254, 64}, {0, 0, 64, 255}, true},
      {"no alpha channel", PixelFormat::RGB888, {9, 8, 7}, {9, 8, 7}, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PixmapRef pixmap = Pixmap::Create(3, 2, test.format);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) std::copy(test.pixel.begin(), test.pixel.end(), pixmap->PixelPtr(x, y));
    // Flattening works in place on the pixmap itself.
    EXPECT_EQ(pixmap->FlattenOntoBlack(), test.changed);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_TRUE(std::equal(test.flat.begin(), test.flat.end(), pixmap->PixelPtr(x, y))) << x << "," << y;
  }
}

TEST(Pixmap, MaskColourClearsExactlyThatColour) {
  struct Case {
    PixelFormat format;
    std::vector<uint8_t> masked_pixel, other_pixel;  // in the format's byte order
  } cases[] = {
      {PixelFormat::RGB888, {0, 0, 0}, {1, 0, 0}},
      {PixelFormat::RGBA8888, {0, 0, 0, 255}, {0, 0, 1, 90}},
      {PixelFormat::BGRA8888, {0, 0, 0, 77}, {0, 1, 0, 0}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.format));
    PixmapRef source = Pixmap::Create(2, 1, test.format);
    std::copy(test.masked_pixel.begin(), test.masked_pixel.end(), source->PixelPtr(0, 0));
    std::copy(test.other_pixel.begin(), test.other_pixel.end(), source->PixelPtr(1, 0));
    // MaskColour gives a new RGBA pixmap: alpha 0 only where red, green and blue all match, 255
    // elsewhere whatever the source's alpha was, such as 90 or 0 above.
    PixmapRef masked = source->MaskColour(0, 0, 0);
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(masked->Format(), PixelFormat::RGBA8888);
    EXPECT_EQ(masked->PixelPtr(0, 0)[3], 0);
    EXPECT_EQ(masked->PixelPtr(1, 0)[3], 255);
    PixmapRef rgba = source->Convert(PixelFormat::RGBA8888);
    EXPECT_EQ(std::memcmp(masked->PixelPtr(1, 0), rgba->PixelPtr(1, 0), 3), 0);  // colour kept
    // The source keeps its own pixel.
    EXPECT_TRUE(std::equal(test.masked_pixel.begin(), test.masked_pixel.end(), source->PixelPtr(0, 0)));  // source untouched
  }
  PixmapRef magenta = Pixmap::Create(1, 1, PixelFormat::RGB888);
  magenta->Row(0)[0] = 255, magenta->Row(0)[2] = 255;
  EXPECT_EQ(magenta->MaskColour(255, 0, 255)->Row(0)[3], 0);
  // One step off in blue, 254 for 255, keeps the pixel opaque.
  EXPECT_EQ(magenta->MaskColour(255, 0, 254)->Row(0)[3], 255);
}

}  // namespace
