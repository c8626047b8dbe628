// Tests of picture loading: texture sides and caps, the resize table on real files, row and channel
// order, Exif orientation, the ignore list and its one log line, broken and oversized files,
// decoding on several threads, and textures, brushes and sprites made from pixmaps.
#include "core/picture_loading.h"

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <FreeImage.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/core_globals.h"
#include "core/element.h"
#include "platform/object_memory.h"
#include "support/gl_test_window.h"
#include "support/log_lines.h"
#include "support/picture_fixtures.h"
#include "support/temp_folder.h"

namespace {

using testsupport::Rgb;

// Quadrants as seen upright: red top-left, green top-right, blue bottom-left, white bottom-right.
Rgb Quadrant(int x, int y, int width, int height) {
  // The halves are split with integer division, so for an odd side the extra row or column goes to
  // the bottom or right quadrants.
  bool top = y < height / 2, left = x < width / 2;
  if (top) return left ? Rgb{255, 0, 0} : Rgb{0, 255, 0};
  return left ? Rgb{0, 0, 255} : Rgb{255, 255, 255};
}

// JPEG is saved at good quality; the other formats are saved with default flags.
std::vector<uint8_t> Picture(int width, int height, int format) {
  return testsupport::EncodeBitmap(
      testsupport::MakeBitmap(width, height, [=](int x, int y) { return Quadrant(x, y, width, height); }), format,
      format == FIF_JPEG ? JPEG_QUALITYGOOD : 0);
}

// Fixture for the loader. The loading globals read by later tests are reset before each test, and
// each test gets its own temporary folder.
class PictureLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    // InitPictureLoading runs first. Then the quality setting is set to 3, the GL cap to 0 (no
    // cap) and the remembered picture sides to 0.
    InitPictureLoading();
    TextureQuality = 3;
    THardwareInfo::max_tex_size = 0;
    LastPictureWidth = LastPictureHeight = 0;
  }
  // The GL cap is a static that other tests also read, so it is cleared again.
  void TearDown() override { THardwareInfo::max_tex_size = 0; }

  // Loads and returns what the log printed meanwhile.
  std::string Logged(const std::function<void()>& action) {
    ::testing::internal::CaptureStdout();
    action();
    return ::testing::internal::GetCapturedStdout();
  }

  testsupport::TempFolder temp_;
};

// The table shows the rule. The side is 64 doubled quality times (0 → 64, 3 → 512, 6 → 4096),
// capped at 16384 from quality 8 up. A negative quality uses TextureQuality instead (-1 or -7 with
// setting 4 → 1024), and a negative setting counts as 3. A nonzero GL limit caps the result (6 →
// 4096 → 2048), while quality 2 under the same limit stays 256.
TEST_F(PictureLoading, MaxTextureSideClampsTheLevel) {
  struct Case {
    int quality, setting, gl_limit, want;
  } cases[] = {
      {0, 3, 0, 64},          {3, 3, 0, 512},          {6, 3, 0, 4096},
      {-1, 4, 0, 1024},       {-7, 4, 0, 1024},        {-1, -2, 0, 512},   // a negative setting means 3
      {8, 3, 0, 16384},       {9, 3, 0, 16384},        {25, 3, 0, 16384},  {1000, 3, 0, 16384},
      {9, 3, 2048, 2048},     {6, 3, 2048, 2048},      {2, 3, 2048, 256},  {-1, 40, 8192, 8192},
  };
  for (const Case& test : cases) {
    TextureQuality = test.setting;
    THardwareInfo::max_tex_size = test.gl_limit;
    EXPECT_EQ(MaxTextureSide(test.quality), test.want)
        << "quality " << test.quality << ", setting " << test.setting << ", GL " << test.gl_limit;
  }
}

TEST_F(PictureLoading, NextPowerOfTwo) {
  // Input of 0 or less gives 1, exact powers stay as they are, and anything else rounds up. Just
  // past 2^30 the answer stays 2^30 rather than doubling beyond int's range.
  for (auto [n, want] : {std::pair{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024},
                         {1025, 2048}, {(1 << 30) + 1, 1 << 30}})
    EXPECT_EQ(NextPowerOfTwo(n), want) << n;
}

// Real files through LoadPicturePixmap, each checked against the whole-decode path for equal sides.
TEST_F(PictureLoading, ResizeTable) {
  // The table follows one rule. Each side is rounded up to a power of two, then both are halved
  // together until neither exceeds the maximum side, with 1 as the floor. At quality 3 (512): 3000
  // x 2000 becomes 4096 x 2048, and three halvings give 512 x 256. 1000 x 750 becomes 1024 x 1024,
  // giving 512 x 512, while 640 x 480 becomes 1024 x 512, giving 512 x 256. 4000 x 3 becomes 4096
  // x 4, and its height stops at 1.
  struct Case {
    int width, height, quality, format;
    int want_width, want_height;
  } cases[] = {
      {3000, 2000, 3, FIF_JPEG, 512, 256},  {3000, 2000, 4, FIF_JPEG, 1024, 512},
      {1000, 750, 3, FIF_JPEG, 512, 512},   {640, 480, 3, FIF_PNG, 512, 256},
      {2048, 1024, 3, FIF_JPEG, 512, 256},  {256, 256, 3, FIF_BMP, 256, 256},
      {480, 640, 3, FIF_JPEG, 256, 512},    {100, 100, 3, FIF_GIF, 128, 128},
      {4000, 3, 3, FIF_PNG, 512, 1},        {4000, 3, 3, FIF_JPEG, 512, 1},
      {4096, 1, 3, FIF_PNG, 512, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::Message() << test.width << " x " << test.height << " at " << test.quality << ", "
                                      << FreeImage_GetFormatFromFIF(static_cast<FREE_IMAGE_FORMAT>(test.format)));
    FIBITMAP* source = testsupport::MakeBitmap(test.width, test.height, [&](int x, int y) { return Quadrant(x, y, test.width, test.height); });
    // GIF holds only 8-bit palette pictures, so the source is quantised first.
    if (test.format == FIF_GIF) {
      FIBITMAP* palette = FreeImage_ColorQuantize(source, FIQ_WUQUANT);
      FreeImage_Unload(source);
      source = palette;
    }
    std::string path = temp_.Write("picture", testsupport::EncodeBitmap(source, test.format));

    // The size rule is checked on its own before the real load.
    EXPECT_EQ(FitPictureToTexture(test.width, test.height, MaxTextureSide(test.quality)).width, test.want_width);
    platform::PixmapRef pixmap = LoadPicturePixmap(path, static_cast<float>(test.quality));
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->Width(), test.want_width);
    EXPECT_EQ(pixmap->Height(), test.want_height);
    EXPECT_EQ(pixmap->Format(), platform::PixelFormat::RGBA8888);
    // LastPictureWidth and LastPictureHeight keep the file's own sides, not the texture's.
    EXPECT_EQ(LastPictureWidth, test.width);
    EXPECT_EQ(LastPictureHeight, test.height);

    // The whole-decode path must agree on the sides and give 32 bits per pixel. The caller owns
    // the returned bitmap and unloads it.
    DecodedPicture whole = DecodePictureBitmap(path, MaxTextureSide(test.quality), false);
    ASSERT_NE(whole.bitmap, nullptr);
    EXPECT_EQ(static_cast<int>(FreeImage_GetWidth(whole.bitmap)), test.want_width);
    EXPECT_EQ(static_cast<int>(FreeImage_GetHeight(whole.bitmap)), test.want_height);
    EXPECT_EQ(FreeImage_GetBPP(whole.bitmap), 32u);
    FreeImage_Unload(whole.bitmap);
  }
}

TEST_F(PictureLoading, RowZeroIsTheTopInRgbaOrder) {
  for (int format : {FIF_PNG, FIF_BMP, FIF_JPEG}) {
    SCOPED_TRACE(format);
    std::string path = temp_.Write("quadrants", Picture(64, 32, format));
    platform::PixmapRef pixmap = LoadPicturePixmap(path, 3);
    ASSERT_NE(pixmap, nullptr);
    ASSERT_EQ(pixmap->Width(), 64);
    // JPEG is lossy, so its colours may be off by up to 40; the lossless formats must match
    // exactly.
    int tolerance = format == FIF_JPEG ? 40 : 0;
    // Each sample point sits in the middle of a quadrant, away from the edges JPEG blurs.
    // FreeImage stores rows bottom-up, so finding red at y 8 shows that the loader made row 0 the
    // top.
    for (auto [x, y] : {std::pair{8, 8}, {56, 8}, {8, 24}, {56, 24}}) {
      Rgb want = Quadrant(x, y, 64, 32);
      const uint8_t* got = pixmap->PixelPtr(x, y);
      EXPECT_NEAR(got[0], want.r, tolerance) << x << "," << y;
      EXPECT_NEAR(got[1], want.g, tolerance) << x << "," << y;
      EXPECT_NEAR(got[2], want.b, tolerance) << x << "," << y;
      // None of these sources has alpha, so every pixel comes out opaque.
      EXPECT_EQ(got[3], 255);
    }
  }
}

TEST_F(PictureLoading, EmbeddedFilesLoadLikeFiles) {
  platform::PixmapRef spark = LoadPicturePixmap("incbin::Data/spark.png", 3);
  ASSERT_NE(spark, nullptr);
  EXPECT_GT(LastPictureWidth, 0);
  // At quality 3 the side is the next power of two above the picture's width, capped at 512.
  EXPECT_EQ(spark->Width(), NextPowerOfTwo(LastPictureWidth) > 512 ? 512 : NextPowerOfTwo(LastPictureWidth));
}

TEST_F(PictureLoading, ExifRotatedJpegLoadsUprightWithUprightSides) {
  // Stored lying on its side (orientation 6) as 1200 x 800: upright it is 800 x 1200.
  std::vector<uint8_t> jpeg = testsupport::EncodeBitmap(
      testsupport::StoredForOrientation(800, 1200, 6, [](int x, int y) { return Quadrant(x, y, 800, 1200); }), FIF_JPEG,
      JPEG_QUALITYGOOD);
  // The Exif orientation is carried in an APP1 segment (marker 0xE1), placed right after the
  // start-of-image marker.
  jpeg = testsupport::InsertAfterSoi(jpeg, testsupport::JpegSegment(0xE1, testsupport::ExifOrientationPayload(6, false)));
  std::string path = temp_.Write("rotated.jpg", jpeg);
  platform::PixmapRef pixmap = LoadPicturePixmap(path, 3);
  ASSERT_NE(pixmap, nullptr);
  // The recorded sides are the upright ones, 800 x 1200, not the stored 1200 x 800.
  EXPECT_EQ(LastPictureWidth, 800);
  EXPECT_EQ(LastPictureHeight, 1200);
  ASSERT_EQ(pixmap->Width(), 256);  // 1024 x 2048 halved twice
  ASSERT_EQ(pixmap->Height(), 512);
  // These are the quadrant centres of the upright 256 x 512 result; finding red at the top left
  // proves the rotation was undone.
  for (auto [x, y] : {std::pair{32, 32}, {224, 32}, {32, 480}, {224, 480}}) {
    Rgb want = Quadrant(x, y, 256, 512);
    const uint8_t* got = pixmap->PixelPtr(x, y);
    EXPECT_NEAR(got[0], want.r, 40) << x << "," << y;
    EXPECT_NEAR(got[1], want.g, 40) << x << "," << y;
    EXPECT_NEAR(got[2], want.b, 40) << x << "," << y;
  }
}

TEST_F(PictureLoading, ABrokenFileIsLoggedOnceAndIgnoredFromThenOn) {
  // The file begins like a JPEG but stops after its first marker and a few bytes of text.
  std::string path = temp_.Write("broken.jpg", std::string("\xFF\xD8\xFF\xE0 broken", 11));
  std::string first = Logged([&] { EXPECT_EQ(LoadPicturePixmap(path, 3), nullptr); });
  EXPECT_EQ(testsupport::LoggedMessages(first),
            (std::vector<std::string>{"Failed to load FreeImage with file " + path + " added to ignore list",
                                      " - Reason: its JPEG segments do not hold together (damaged or cut short)"}));
  // After the failure, the path is on the ignore list exactly once.
  EXPECT_TRUE(IsIgnoredPicture(path));
  EXPECT_EQ(std::count(IgnoreList.begin(), IgnoreList.end(), path), 1);

  // Even once the file is mended, the run never tries it again, and says nothing.
  temp_.Write("broken.jpg", Picture(16, 16, FIF_JPEG));
  // All three entry points return nullptr for an ignored path without logging anything, even
  // though the file on disk is now a valid picture.
  std::string second = Logged([&] {
    EXPECT_EQ(LoadPicturePixmap(path, 3), nullptr);
    EXPECT_EQ(LoadFreeImagePicture(path, 3), nullptr);
    EXPECT_EQ(LoadPictureSprite(path, nullptr, 3), nullptr);
  });
  EXPECT_EQ(second, "");
  // A repeated refusal does not add the path a second time.
  EXPECT_EQ(std::count(IgnoreList.begin(), IgnoreList.end(), path), 1);
}

TEST_F(PictureLoading, CorruptEmptyAndOversizedFilesFail) {
  std::vector<uint8_t> huge = Picture(64, 64, FIF_JPEG);
  // The offset of the frame header's sides; 0 means none was found.
  size_t sides = testsupport::JpegFrameSidesOffset(huge);
  ASSERT_NE(sides, 0u);
  // Height and width are each written big-endian as 60000.
  huge[sides] = 0xEA, huge[sides + 1] = 0x60, huge[sides + 2] = 0xEA, huge[sides + 3] = 0x60;  // 60000 x 60000
  std::vector<uint8_t> truncated = Picture(200, 100, FIF_PNG);
  // Only the first half of the file is kept, which cuts into the picture data.
  truncated.resize(truncated.size() / 2);
  // A TIFF is saved under a .gif name, so the format is judged by content, not by extension.
  std::vector<uint8_t> tiff = Picture(16, 16, FIF_TIFF);
  std::vector<uint8_t> noWidth = Picture(5, 5, FIF_PNG);
  // In a PNG the IHDR width is the four bytes from offset 16 (8-byte signature, 4-byte length,
  // 4-byte type). Zeroing them leaves a 0 x 5 picture.
  std::fill(noWidth.begin() + 16, noWidth.begin() + 20, uint8_t{0});  // the header's width: 0 x 5
  // Each refusal logs the same line, then one that says why.
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  } cases[] = {
      {"empty", temp_.Write("empty.png", std::vector<uint8_t>{}), "the file is empty"},
      {"text", temp_.Write("text.jpg", std::string("just text")), "not a BMP, PNG, JPEG, GIF or TGA picture"},
      {"truncated", temp_.Write("half.png", truncated), "it ends before its picture data does (truncated)"},
      {"header of 60000 x 60000", temp_.Write("huge.jpg", huge),
       "it claims 60000 x 60000 pixels, more than a picture may have (100 megapixels, 65535 a side)"},
      {"header of 0 x 5", temp_.Write("flat.png", noWidth), "it claims 0 x 5 pixels, so it has no pixels"},
      {"not one of the formats shown", temp_.Write("picture.gif", tiff), "not a BMP, PNG, JPEG, GIF or TGA picture"},
      {"missing", temp_.Path("missing.bmp"), "there is no such file"},
      {"a folder", temp_.Path(), "it is a folder, not a file"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // 7 is a marker value: a failed load must leave LastPictureWidth untouched.
    LastPictureWidth = 7;
    std::string log = Logged([&] { EXPECT_EQ(LoadFreeImagePicture(test.path, 3), nullptr); });
    EXPECT_EQ(testsupport::LoggedMessages(log),
              (std::vector<std::string>{"Failed to load FreeImage with file " + test.path + " added to ignore list",
                                        " - Reason: " + test.reason}));
    // Every kind of failure puts the path on the ignore list.
    EXPECT_TRUE(IsIgnoredPicture(test.path));
    EXPECT_EQ(LastPictureWidth, 7);  // only a decoded picture sets the sides
  }
}

TEST_F(PictureLoading, DecodingRunsOnSeveralThreadsAtOnce) {
  // Two valid pictures and one broken file, so failure results are compared across threads as
  // well.
  std::vector<std::string> paths = {temp_.Write("a.jpg", Picture(1000, 750, FIF_JPEG)),
                                    temp_.Write("b.png", Picture(640, 480, FIF_PNG)),
                                    temp_.Write("c.jpg", std::string("broken"))};
  std::vector<DecodedPixmap> serial;
  // A serial pass gives the reference results before any thread starts.
  for (const std::string& path : paths) serial.push_back(DecodePicturePixmap(path, 512));
  ASSERT_NE(serial[0].pixmap, nullptr);
  ASSERT_EQ(serial[2].pixmap, nullptr);

  constexpr int kThreads = 4;
  // Each thread counts its mismatches in its own slot, so no counter is written by two threads.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < paths.size(); ++i) {
          DecodedPixmap got = DecodePicturePixmap(paths[i], 512);
          const DecodedPixmap& want = serial[i];
          // A result matches when its failure, its having a pixmap and its original width all
          // agree, and then every row's RGBA bytes are equal.
          bool same = got.failure == want.failure && (got.pixmap == nullptr) == (want.pixmap == nullptr) &&
                      got.pictureWidth == want.pictureWidth;
          if (same && got.pixmap)
            for (int y = 0; same && y < got.pixmap->Height(); ++y)
              same = std::memcmp(got.pixmap->Row(y), want.pixmap->Row(y), got.pixmap->Width() * 4u) == 0;
          if (!same) ++mismatches[static_cast<size_t>(t)];
        }
      }
    });
  }
  // All threads are joined before their counts are read.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
  // The outcome is taken in afterwards on this thread.
  std::string log = Logged([&] { RecordPictureOutcome(paths[2], 0, 0, serial[2].failure); });
  EXPECT_EQ(log.find("Failed to load FreeImage with file " + paths[2]) != std::string::npos, true);
  EXPECT_TRUE(IsIgnoredPicture(paths[2]));
}

// ---- textures, brushes and sprites (need GL) ----

platform::PixmapRef SolidPixmap(int width, int height, platform::PixelFormat format, uint8_t value) {
  platform::PixmapRef pixmap = platform::Pixmap::Create(width, height, format);
  // Pitch bytes are set for each row, so any row padding is filled too.
  for (int y = 0; y < height; ++y) std::memset(pixmap->Row(y), value, pixmap->Pitch());
  return pixmap;
}

// The RGBA pixels of one frame's top level as GL holds them.
std::vector<uint8_t> UploadedPixels(const TTexture& texture, int frame) {
  // One frame's top level at four bytes per pixel, sized from the texture's width and height.
  std::vector<uint8_t> pixels(static_cast<size_t>(texture.width) * texture.height * 4);
  glBindTexture(GL_TEXTURE_2D, texture.gltex[frame]);
  // Pack alignment 1 makes GL write rows back to back, matching the vector's size for any width.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

TEST_F(PictureLoading, TexturesFromPixmapsJoinTheTextureList) {
  QV_REQUIRE_GL();
  size_t textures_before = texture_list.size();
  std::shared_ptr<TTexture> texture =
      LoadTexturePixMap(SolidPixmap(64, 32, platform::PixelFormat::RGB888, 90), TTexture::kColour | TTexture::kAlpha | TTexture::kMipmapped);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture_list.size(), textures_before + 1);
  EXPECT_EQ(texture->file, "");
  EXPECT_EQ(texture->width, 64);
  EXPECT_EQ(texture->height, 32);
  // Halving 64 x 32 down to 1 x 1 takes six steps, counted by the longer side: 64 → 32 → 16 → 8 →
  // 4 → 2 → 1.
  EXPECT_EQ(texture->no_mipmaps, 6);  // 64 x 32 down to 1 x 1
  EXPECT_TRUE(texture->HasGLNames());
  EXPECT_EQ(texture->pixmap, nullptr);  // GL holds the pixels; the texture keeps no copy
  // Grey 90 with no source alpha gives alpha 90, taken from the brightness.
  EXPECT_EQ(UploadedPixels(*texture, 0)[3], 90);  // alpha from brightness: the source had none

  // Frames from a grid, into a texture given: it is filled, not added twice.
  std::shared_ptr<TTexture> framed = PixTTexture::LoadAnimTexturePixMap(
      SolidPixmap(64, 64, platform::PixelFormat::RGBA8888, 0), TTexture::kMasked, 32, 32, 1, 2, texture);
  // With texture passed as the target, the same texture comes back, refilled in place. The list
  // does not grow; the texture now holds two 32 x 32 frames and, without kMipmapped, no mip
  // levels.
  ASSERT_EQ(framed, texture);
  EXPECT_EQ(texture_list.size(), textures_before + 1);
  EXPECT_EQ(texture->no_frames, 2);
  EXPECT_EQ(texture->width, 32);
  EXPECT_EQ(texture->no_mipmaps, 0);
  // Pixel (5,5) of the second frame is black in the source, and kMasked makes black transparent.
  EXPECT_EQ(UploadedPixels(*texture, 1)[(5 * 32 + 5) * 4 + 3], 0);  // black masked out

  std::shared_ptr<TBrush> brush = LoadBrushPixmap(SolidPixmap(8, 8, platform::PixelFormat::RGBA8888, 200), 1, 3, 4);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->no_texs, 1);
  ASSERT_NE(brush->tex[0], nullptr);
  EXPECT_EQ(brush->tex[0]->width, 8);
  // A null pixmap makes no texture.
  EXPECT_EQ(LoadTexturePixMap(nullptr, 1), nullptr);
  // Textures stay in texture_list until they are freed, so the test frees the two it made.
  texture->FreeTexture();
  brush->tex[0]->FreeTexture();
}

// GL keeps a picture's only copy, so its top level counts as object memory for as long as the names
// live: once per frame, never the mip levels, replaced (not added) by a new upload.
TEST_F(PictureLoading, TexturesFromPixmapsCountTheirTopLevelAsObjectMemory) {
  QV_REQUIRE_GL();
  struct Case {
    const char* what;
    int width, height, flags, frame_side, frames;
    int64_t bytes;
  } cases[] = {
      {"one frame", 64, 32, TTexture::kColour, 0, 1, 64 * 32 * 4},
      {"mipmapped: the top level only", 64, 32, TTexture::kColour | TTexture::kMipmapped, 0, 1, 64 * 32 * 4},
      {"two frames from a grid", 64, 64, TTexture::kColour, 32, 2, 2 * 32 * 32 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::PixmapRef pixmap = SolidPixmap(c.width, c.height, platform::PixelFormat::RGBA8888, 120);
    const int64_t before = platform::AllocatedObjectBytes();
    std::shared_ptr<TTexture> texture =
        PixTTexture::LoadAnimTexturePixMap(pixmap, c.flags, c.frame_side, c.frame_side, 0, c.frames, nullptr);
    ASSERT_NE(texture, nullptr);
    // The texture's own count is width x height x 4, summed over the frames; mip levels add
    // nothing (64 x 32 x 4 = 8192 with or without them).
    EXPECT_EQ(texture->gl_memory.Bytes(), c.bytes);
    const int64_t loaded = platform::AllocatedObjectBytes();
    EXPECT_GE(loaded - before, c.bytes);
    // The rest of the growth is the texture object itself, under 1 KiB.
    EXPECT_LT(loaded - before, c.bytes + 1024) << "the texture object itself is small";

    // Uploading into the same texture again swaps the count for the new size.
    PixTTexture::LoadTexturePixMap(SolidPixmap(16, 16, platform::PixelFormat::RGBA8888, 7), TTexture::kColour, texture);
    EXPECT_EQ(texture->gl_memory.Bytes(), 16 * 16 * 4);
    // The total moves by the difference; for the two-frame case that is 1024 - 8192 = -7168 bytes.
    EXPECT_EQ(platform::AllocatedObjectBytes() - loaded, 16 * 16 * 4 - c.bytes);

    const int64_t reloaded = platform::AllocatedObjectBytes();
    // Freeing drops the count to 0 and gives back at least the 1024 bytes of the last upload.
    texture->FreeTexture();
    EXPECT_EQ(texture->gl_memory.Bytes(), 0);
    EXPECT_GE(reloaded - platform::AllocatedObjectBytes(), 16 * 16 * 4) << "freed names give the bytes back";
  }
}

TEST_F(PictureLoading, PicturesBecomeSpritesScaledToTheirAspect) {
  QV_REQUIRE_GL();
  struct Case {
    int width, height;
    float scale_x, scale_y;
    int vram;
  } cases[] = {
      {1000, 750, 1.0f, 0.75f, 512 * 512 * 4},
      {480, 640, 0.75f, 1.0f, 256 * 512 * 4},
      {256, 256, 1.0f, 1.0f, 256 * 256 * 4},
  };
  // The longer side is scaled to 1 and the other by the picture's ratio. A 1000 x 750 picture
  // gives 1 x 0.75 although its texture is square, 512 x 512; LastSpriteVram is the texture's size
  // in bytes.
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::Message() << test.width << " x " << test.height);
    std::string path = temp_.Write("card.png", Picture(test.width, test.height, FIF_PNG));
    size_t textures_before = texture_list.size();
    std::shared_ptr<TSprite> sprite = LoadPictureSprite(path, nullptr, 3);
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->scale_x, test.scale_x);
    EXPECT_FLOAT_EQ(sprite->scale_y, test.scale_y);
    EXPECT_EQ(LastSpriteVram, test.vram);
    ASSERT_EQ(texture_list.size(), textures_before + 1);
    // The sprite's first surface uses the texture just made, with its brush's red at full.
    TSurface* surface = GetSurface(sprite, 1);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->brush.tex[0], texture_list.back());
    EXPECT_EQ(surface->brush.red, 1.0f);
    // The texture and entity are freed in each round, so the next case counts from the same state.
    texture_list.back()->FreeTexture();
    FreeEntity(sprite);
  }
}

// A 64 x 64 PNG with alpha: transparent pink on the left (what a paint program leaves under cut-out
// parts), a half-covered white band, and opaque orange on the right.
std::vector<uint8_t> TransparentPng() {
  // Columns 0 to 23 are transparent pink, 24 to 39 white at alpha 128, and 40 to 63 opaque orange.
  // The FI_RGBA_* indices put each channel where FreeImage's byte order expects it.
  FIBITMAP* bitmap = FreeImage_Allocate(64, 64, 32);
  for (int y = 0; y < 64; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < 64; ++x, row += 4) {
      const uint8_t rgba[3][4] = {{255, 0, 255, 0}, {255, 255, 255, 128}, {240, 120, 10, 255}};
      const uint8_t* c = rgba[x < 24 ? 0 : x < 40 ? 1 : 2];
      row[FI_RGBA_RED] = c[0], row[FI_RGBA_GREEN] = c[1], row[FI_RGBA_BLUE] = c[2], row[FI_RGBA_ALPHA] = c[3];
    }
  }
  return testsupport::EncodeBitmap(bitmap, FIF_PNG);
}

TEST_F(PictureLoading, ATransparentPictureShowsOnItsCardAsOverBlack) {
  QV_REQUIRE_GL();
  const std::string path = temp_.Write("cut-out.png", TransparentPng());
  // Elements need InitElements before a card can be made.
  InitElements();
  TElement card;
  ASSERT_EQ(card.init(LoadPicturePixmap(path, 3), "cut-out.png", 0), 1);
  std::shared_ptr<TTexture> texture = GetSurface(card.sprite, 1)->brush.tex[0];
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->flags, TTexture::kColour);  // the card is made as before: no alpha flag
  ASSERT_EQ(texture->width, 64);
  const std::vector<uint8_t> pixels = UploadedPixels(*texture, 0);
  const struct {
    int x;
    uint8_t rgba[4];
  } expected[] = {{0, {0, 0, 0, 255}}, {23, {0, 0, 0, 255}}, {30, {128, 128, 128, 255}}, {63, {240, 120, 10, 255}}};
  // Composited over black: pink at alpha 0 becomes black, white at alpha 128 becomes grey 128, and
  // opaque orange stays as it is. Every pixel ends up opaque, on the top row and on the bottom row
  // alike.
  for (const auto& e : expected) {
    for (int y : {0, 63}) {
      const uint8_t* got = &pixels[(static_cast<size_t>(y) * 64 + e.x) * 4];
      EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(e.rgba, e.rgba + 4)) << e.x << "," << y;
    }
  }
  card.Free(0);

  // The overlay's images keep their alpha: their blending cuts them out.
  std::shared_ptr<TSprite> overlay = LoadPictureSprite(path, nullptr, 3);
  ASSERT_NE(overlay, nullptr);
  const std::vector<uint8_t> overlayPixels = UploadedPixels(*GetSurface(overlay, 1)->brush.tex[0], 0);
  EXPECT_EQ(overlayPixels[3], 0);
  EXPECT_EQ(overlayPixels[63 * 4 + 3], 255);
  texture_list.back()->FreeTexture();
  FreeEntity(overlay);
}

TEST_F(PictureLoading, NoPixmapMakesNoSprite) {
  QV_REQUIRE_GL();
  size_t textures_before = texture_list.size(), entities_before = entity_list.size();
  // A null pixmap is refused with its own log line.
  std::string log = Logged([] { EXPECT_EQ(PixmapToSprite(nullptr, nullptr), nullptr); });
  EXPECT_NE(log.find("No pixmap to make sprite from"), std::string::npos);
  // A failed load logs its own line, not the sprite's.
  std::string missing = temp_.Path("missing.png");
  log = Logged([&] { EXPECT_EQ(LoadPictureSprite(missing, nullptr, 3), nullptr); });
  EXPECT_EQ(log.find("No pixmap"), std::string::npos);
  EXPECT_NE(log.find("Failed to load FreeImage with file " + missing), std::string::npos);
  // Neither refusal leaves a texture or an entity behind.
  EXPECT_EQ(texture_list.size(), textures_before);
  EXPECT_EQ(entity_list.size(), entities_before);

  // A pixmap made by hand, with no picture decoded before it, takes its ratio from its own sides.
  LastPictureWidth = LastPictureHeight = 0;
  std::shared_ptr<TSprite> sprite = PixmapToSprite(SolidPixmap(32, 64, platform::PixelFormat::RGBA8888, 1), nullptr);
  ASSERT_NE(sprite, nullptr);
  // For 32 x 64 the longer side, the height, gets 1, and the width gets 32 / 64 = 0.5.
  EXPECT_FLOAT_EQ(sprite->scale_x, 0.5f);
  EXPECT_FLOAT_EQ(sprite->scale_y, 1.0f);
  texture_list.back()->FreeTexture();
  FreeEntity(sprite);
}

}  // namespace
