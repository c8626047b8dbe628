// Tests of the header probes (PNG, GIF, BMP) and the picture size limits.
#include "platform/picture_probe.h"

#include <string>
#include <vector>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "support/picture_fixtures.h"

namespace {

using platform::HeaderSides;

// Makes a picture of the given sides in one of FreeImage's formats, with a gradient so the encoder
// has real pixels to store.
std::vector<uint8_t> Encoded(int width, int height, int format) {
  FIBITMAP* bitmap = testsupport::MakeBitmap(width, height, [](int x, int y) {
    return testsupport::Rgb{static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 3), 1};
  });
  // GIF stores palette pictures only, so the 24-bit bitmap is quantised with Wu's method and the
  // original unloaded before encoding.
  if (format == FIF_GIF) {
    FIBITMAP* palette = FreeImage_ColorQuantize(bitmap, FIQ_WUQUANT);
    FreeImage_Unload(bitmap);
    bitmap = palette;
  }
  return testsupport::EncodeBitmap(bitmap, format);
}

// Each reader must find the sides in its own format's file, refuse every length short of 13 bytes,
// and refuse the other two formats.
TEST(PictureProbe, ReadsTheSidesOfEncodedPictures) {
  struct Case {
    const char* name;
    int format;
    bool (*read)(const uint8_t*, size_t, HeaderSides&);
  } cases[] = {
      {"png", FIF_PNG, platform::ReadPngSides},
      {"gif", FIF_GIF, platform::ReadGifSides},
      {"bmp", FIF_BMP, platform::ReadBmpSides},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<uint8_t> bytes = Encoded(37, 21, test.format);
    HeaderSides sides;
    // sides is reused by the refusals below, so only their boolean results are checked.
    ASSERT_TRUE(test.read(bytes.data(), bytes.size(), sides));
    EXPECT_EQ(sides.width, 37);
    EXPECT_EQ(sides.height, 21);
    // Too short for the header at every length up to it.
    for (size_t length = 0; length < 13; ++length) EXPECT_FALSE(test.read(bytes.data(), length, sides)) << length;
    // And each refuses the others' headers.
    for (const Case& other : cases) {
      if (other.format == test.format) continue;
      // A 4 x 4 picture is enough to give a complete header of the other format.
      std::vector<uint8_t> foreign = Encoded(4, 4, other.format);
      EXPECT_FALSE(test.read(foreign.data(), foreign.size(), sides)) << other.name;
    }
  }
}

TEST(PictureProbe, GifTakesTheLargerOfScreenAndFirstImage) {
  // Header with a 2-entry global table, a comment extension, then an image of 300 x 5 on a
  // 10 x 400 screen.
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 10, 0, 0x90, 1, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                              0x21, 0xFE, 3, 'a', 'b', 'c', 0,
                              0x2C, 0, 0, 0, 0, 0x2C, 1, 5, 0, 0};
  HeaderSides sides;
  ASSERT_TRUE(platform::ReadGifSides(gif.data(), gif.size(), sides));
  EXPECT_EQ(sides.width, 300);
  // The width comes from the image and the height from the screen, each the larger of the two.
  EXPECT_EQ(sides.height, 400);
  // An extension whose sub-blocks run off the end finds no image.
  std::vector<uint8_t> cut(gif.begin(), gif.begin() + 23);
  EXPECT_FALSE(platform::ReadGifSides(cut.data(), cut.size(), sides));
}

TEST(PictureProbe, BmpHeightMayBeNegativeForTopDownRows) {
  std::vector<uint8_t> bmp = Encoded(5, 7, FIF_BMP);
  // Offset 22 is the BMP info header's 32-bit little-endian height; writing -7 marks top-down
  // rows, and the reader must report the row count, 7.
  for (size_t i = 0; i < 4; ++i) bmp[22 + i] = static_cast<uint8_t>(static_cast<uint32_t>(-7) >> (8 * i));
  HeaderSides sides;
  ASSERT_TRUE(platform::ReadBmpSides(bmp.data(), bmp.size(), sides));
  EXPECT_EQ(sides.height, 7);
}

// Each side must be from 1 to 65535 and the area at most 100 million pixels, so 10000 x 10000 is
// allowed exactly while 10001 x 10000, 100,010,000 pixels, is not; 60000 x 60000 fails on area
// alone.
TEST(PictureProbe, SizeLimits) {
  struct Case {
    int64_t width, height;
    bool allowed;
  } cases[] = {
      {1, 1, true},           {65535, 1, true},          {65536, 1, false},      {1, 65536, false},
      {10000, 10000, true},   {10001, 10000, false},     {0, 5, false},          {5, 0, false},
      {-4, 5, false},         {60000, 60000, false},     {4294967295, 2, false},
  };
  for (const Case& test : cases)
    EXPECT_EQ(platform::PictureSidesAllowed(test.width, test.height), test.allowed) << test.width << " x " << test.height;
  // The third argument lowers the pixel limit: 2000 x 2000 is 4,000,000 pixels, over 1,000,000.
  EXPECT_FALSE(platform::PictureSidesAllowed(2000, 2000, 1'000'000));
}

// An allowed size gives an empty reason; a zero or negative side is reported before size, so 0 x
// 70000 says it has no pixels rather than too many.
TEST(PictureProbe, RefusedSidesSayWhy) {
  const std::string tooMany = ", more than a picture may have (100 megapixels, 65535 a side)";
  const struct {
    int64_t width, height;
    std::string reason;
  } cases[] = {
      {0, 5, "it claims 0 x 5 pixels, so it has no pixels"},
      {5, 0, "it claims 5 x 0 pixels, so it has no pixels"},
      {0, 0, "it claims 0 x 0 pixels, so it has no pixels"},
      {-4, 5, "it claims -4 x 5 pixels, so it has no pixels"},
      {0, 70000, "it claims 0 x 70000 pixels, so it has no pixels"},
      {60000, 60000, "it claims 60000 x 60000 pixels" + tooMany},
      {65536, 1, "it claims 65536 x 1 pixels" + tooMany},
      {65535, 1, ""},
      {1, 1, ""},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(platform::PictureSidesRefusal(test.width, test.height), test.reason) << test.width << " x " << test.height;
  }
  // The message names the lowered limit in megapixels.
  EXPECT_EQ(platform::PictureSidesRefusal(2000, 2000, 1'000'000),
            "it claims 2000 x 2000 pixels, more than a picture may have (1 megapixels, 65535 a side)");
}

}  // namespace

namespace {

// Each case changes one byte of a 60-byte copy: the colour map type at 1, the image type at 2, the
// pixel depth at 16, or an id length of 255 at 0 that reaches past the copy's end.
TEST(PictureProbe, TgaHeadersMustDescribeAPicture) {
  std::vector<uint8_t> tga = Encoded(37, 21, FIF_TARGA);
  HeaderSides sides;
  ASSERT_TRUE(platform::ReadTgaSides(tga.data(), tga.size(), sides));
  EXPECT_EQ(sides.width, 37);
  EXPECT_EQ(sides.height, 21);
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  } cases[] = {{"colour map type 2", 1, 2}, {"image type 4", 2, 4}, {"depth 7", 16, 7}, {"id past the end", 0, 255}};
  for (const Case& test : cases) {
    std::vector<uint8_t> bad(tga.begin(), tga.begin() + 60);
    bad[test.at] = test.value;
    EXPECT_FALSE(platform::ReadTgaSides(bad.data(), bad.size(), sides)) << test.name;
  }
  EXPECT_FALSE(platform::ReadTgaSides(tga.data(), 43, sides));  // header and footer need 44 bytes
}

}  // namespace
