// Tests of the hardened decoding path: hostile JPEG metadata, header bombs refused before any pixel
// memory, Exif orientation, metadata-free JPEG decoding, reduced JPEG decoding and decoding on
// several threads at once.
#include "platform/pixmap.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "support/picture_fixtures.h"

namespace {

using platform::DecodeOptions;
using platform::PictureSize;
using platform::PixmapRef;
using testsupport::Rgb;

std::vector<uint8_t> PlainJpeg(int width, int height) {
  return testsupport::EncodeBitmap(
      testsupport::MakeBitmap(width, height, [](int x, int y) {
        return Rgb{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(x + y)};
      }),
      FIF_JPEG, JPEG_QUALITYGOOD);
}

// The fixture that crashed FreeImage's Exif parser: straight after SOI an APP1 whose first
// directory claims 65,535 entries but holds one orientation entry (6), and nothing more.
std::vector<uint8_t> ExifCountBombSegment() {
  return testsupport::JpegSegment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A, 0, 0, 0, 8, 0xFF, 0xFF,
                                         0x01, 0x12, 0x00, 0x03, 0, 0, 0, 1, 0x00, 0x06, 0, 0});
}

std::vector<uint8_t> ExifCountBomb() { return testsupport::InsertAfterSoi(PlainJpeg(16, 8), ExifCountBombSegment()); }

std::vector<uint8_t> WithSides(std::vector<uint8_t> bytes, size_t width_at, size_t height_at, int width, int height,
                               bool big_endian) {
  auto put = [&](size_t at, int value) {
    bytes[at + (big_endian ? 0 : 1)] = static_cast<uint8_t>(value >> 8);
    bytes[at + (big_endian ? 1 : 0)] = static_cast<uint8_t>(value);
  };
  put(width_at, width);
  put(height_at, height);
  return bytes;
}

std::vector<uint8_t> JpegClaiming(int width, int height) {
  std::vector<uint8_t> jpeg = PlainJpeg(64, 64);
  size_t sides = testsupport::JpegFrameSidesOffset(jpeg);
  return WithSides(jpeg, sides + 2, sides, width, height, true);
}

// Peak resident memory of this process, in kB: a decode that went ahead would raise it by gigabytes.
long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(PixmapDecode, ExifCountBombDecodesWithoutFreeImageReadingTheExif) {
  std::vector<uint8_t> bytes = ExifCountBomb();
  PictureSize upright;
  FIBITMAP* bitmap = platform::LoadFreeImageBitmapFromMemory(bytes.data(), bytes.size(), DecodeOptions{}, &upright);
  ASSERT_NE(bitmap, nullptr);
  // Our reader still finds the one entry there is: orientation 6 stands the 16 x 8 picture up.
  EXPECT_EQ(FreeImage_GetWidth(bitmap), 8u);
  EXPECT_EQ(FreeImage_GetHeight(bitmap), 16u);
  EXPECT_EQ(upright.width, 8);
  EXPECT_EQ(upright.height, 16);
  FreeImage_Unload(bitmap);
}

// A progressive file may carry segments between its scans, and the codec parses what it meets there
// as it parses a header: the count bomb between two scans must not reach it either.
TEST(PixmapDecode, ExifBetweenScansDecodesWithoutFreeImageReadingIt) {
  std::vector<uint8_t> progressive = testsupport::EncodeBitmap(
      testsupport::MakeBitmap(40, 24, [](int x, int y) {
        return Rgb{static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 9), 90};
      }),
      FIF_JPEG, JPEG_PROGRESSIVE | JPEG_QUALITYGOOD);
  const std::vector<uint8_t> start_of_scan = {0xFF, 0xDA};
  auto first = std::search(progressive.begin(), progressive.end(), start_of_scan.begin(), start_of_scan.end());
  auto second = std::search(first + 2, progressive.end(), start_of_scan.begin(), start_of_scan.end());
  ASSERT_NE(second, progressive.end());
  const std::vector<uint8_t> app1 = ExifCountBombSegment();
  std::vector<uint8_t> carrying = progressive;
  carrying.insert(carrying.begin() + (second - progressive.begin()), app1.begin(), app1.end());

  PixmapRef plain = platform::LoadPixmapFromMemory(progressive.data(), progressive.size());
  PixmapRef decoded = platform::LoadPixmapFromMemory(carrying.data(), carrying.size());
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(decoded, nullptr);
  ASSERT_EQ(decoded->Width(), 40);
  ASSERT_EQ(decoded->Height(), 24);  // the Exif after the scan does not turn the picture
  for (int y = 0; y < 24; ++y) EXPECT_EQ(std::memcmp(decoded->Row(y), plain->Row(y), 40 * 3), 0) << "row " << y;
}

TEST(PixmapDecode, HeaderBombsAreRefusedBeforeAnyPixelMemory) {
  auto png = [](int width, int height) {
    std::vector<uint8_t> bytes = testsupport::EncodeBitmap(testsupport::MakeBitmap(8, 8, [](int, int) { return Rgb{1, 2, 3}; }), FIF_PNG);
    for (int i = 0; i < 4; ++i) {
      bytes[16 + i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (24 - 8 * i));
      bytes[20 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (24 - 8 * i));
    }
    DWORD crc = FreeImage_ZLibCRC32(0, bytes.data() + 12, 17);
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return bytes;
  };
  FIBITMAP* grey = testsupport::MakeBitmap(8, 8, [](int, int) { return Rgb{9, 9, 9}; });
  std::vector<uint8_t> gif = testsupport::EncodeBitmap(FreeImage_ConvertTo8Bits(grey), FIF_GIF);
  FreeImage_Unload(grey);
  std::vector<uint8_t> bmp = testsupport::EncodeBitmap(testsupport::MakeBitmap(8, 8, [](int, int) { return Rgb{5, 5, 5}; }), FIF_BMP);
  // The GIF's first image descriptor follows its header, colour table and extension blocks.
  size_t image = 13 + ((gif[10] & 0x80) ? size_t{3} << ((gif[10] & 7) + 1) : 0);
  while (image < gif.size() && gif[image] == 0x21) {
    image += 2;
    while (image < gif.size() && gif[image] != 0) image += gif[image] + 1u;
    ++image;
  }
  ASSERT_LT(image + 9, gif.size());
  ASSERT_EQ(gif[image], 0x2C);
  std::vector<uint8_t> gif_image_bomb = WithSides(gif, image + 5, image + 7, 60000, 60000, false);
  std::vector<uint8_t> bmp_bomb = bmp;
  for (size_t at : {18u, 22u}) {  // 32-bit little-endian sides of 60,000
    bmp_bomb[at] = 0x60, bmp_bomb[at + 1] = 0xEA, bmp_bomb[at + 2] = 0, bmp_bomb[at + 3] = 0;
  }

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"JPEG of 60000 x 60000", JpegClaiming(60000, 60000)},
      {"JPEG of 20000 x 20000", JpegClaiming(20000, 20000)},
      {"JPEG of 10001 x 10000", JpegClaiming(10001, 10000)},
      {"PNG of 60000 x 60000", png(60000, 60000)},
      {"PNG of 70000 x 1", png(70000, 1)},
      {"GIF screen of 60000 x 60000", WithSides(gif, 6, 8, 60000, 60000, false)},
      {"GIF image of 60000 x 60000", gif_image_bomb},
      {"BMP of 60000 x 60000", bmp_bomb},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    long before = PeakResidentKb();
    EXPECT_EQ(platform::LoadPixmapFromMemory(test.bytes.data(), test.bytes.size()), nullptr);
    EXPECT_LT(PeakResidentKb() - before, 32 * 1024);
  }
  // At the limits themselves a picture is still decoded as far as its header goes.
  std::vector<uint8_t> fine = JpegClaiming(64, 64);
  EXPECT_NE(platform::LoadPixmapFromMemory(fine.data(), fine.size()), nullptr);
}

TEST(PixmapDecode, EveryExifOrientationLoadsUpright) {
  // A 2 x 3 upright picture, white in its top-left corner and black elsewhere; brightness is kept
  // exactly enough at this quality without chroma subsampling.
  auto upright_colour = [](int x, int y) { return x == 0 && y == 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; };
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (bool big_endian : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "orientation " << orientation << (big_endian ? " MM" : " II"));
      std::vector<uint8_t> jpeg = testsupport::EncodeBitmap(
          testsupport::StoredForOrientation(2, 3, orientation, upright_colour), FIF_JPEG,
          JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444);
      jpeg = testsupport::InsertAfterSoi(
          jpeg, testsupport::JpegSegment(0xE1, testsupport::ExifOrientationPayload(orientation, big_endian)));
      PictureSize upright;
      FIBITMAP* bitmap = platform::LoadFreeImageBitmapFromMemory(jpeg.data(), jpeg.size(), DecodeOptions{}, &upright);
      ASSERT_NE(bitmap, nullptr);
      EXPECT_EQ(upright.width, 2);
      EXPECT_EQ(upright.height, 3);
      PixmapRef pixmap = platform::PixmapFromFreeImage(bitmap);
      FreeImage_Unload(bitmap);
      ASSERT_NE(pixmap, nullptr);
      ASSERT_EQ(pixmap->Width(), 2);
      ASSERT_EQ(pixmap->Height(), 3);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
          int red = pixmap->PixelPtr(x, y)[0];
          if (x == 0 && y == 0) EXPECT_GT(red, 180) << x << "," << y;
          else EXPECT_LT(red, 75) << x << "," << y;
        }
    }
  }
}

TEST(PixmapDecode, MetadataFreeJpegDecodesToTheOriginalsPixels) {
  std::vector<uint8_t> jpeg = PlainJpeg(40, 24);
  const std::string xmp = "http://ns.adobe.com/xap/1.0/";
  jpeg = testsupport::InsertAfterSoi(jpeg, testsupport::JpegSegment(0xFE, {'h', 'e', 'l', 'l', 'o'}));
  jpeg = testsupport::InsertAfterSoi(jpeg, testsupport::JpegSegment(0xED, {'P', 'h', 'o', 't', 'o', 0}));
  jpeg = testsupport::InsertAfterSoi(jpeg, testsupport::JpegSegment(0xE1, std::vector<uint8_t>(xmp.begin(), xmp.end() + 1)));
  jpeg = testsupport::InsertAfterSoi(jpeg, testsupport::JpegSegment(0xE1, testsupport::ExifOrientationPayload(1, false)));

  FIMEMORY* memory = FreeImage_OpenMemory(jpeg.data(), static_cast<DWORD>(jpeg.size()));
  FIBITMAP* original = FreeImage_LoadFromMemory(FIF_JPEG, memory, 0);
  FreeImage_CloseMemory(memory);
  ASSERT_NE(original, nullptr);
  PixmapRef want = platform::PixmapFromFreeImage(original);
  FreeImage_Unload(original);
  PixmapRef got = platform::LoadPixmapFromMemory(jpeg.data(), jpeg.size());
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->Width(), want->Width());
  ASSERT_EQ(got->Height(), want->Height());
  for (int y = 0; y < got->Height(); ++y) ASSERT_EQ(std::memcmp(got->Row(y), want->Row(y), got->Width() * 3), 0) << y;
}

TEST(PixmapDecode, JpegDecodesReducedWhileBothSidesKeepTheirMinimum) {
  struct Case {
    const char* name;
    int orientation;
    DecodeOptions options;
    unsigned want_width, want_height;  // of the decoded, upright bitmap
  } cases[] = {
      {"no hint", 1, {}, 800, 600},
      {"size hint keeps both sides above it", 1, {.size_hint = 140}, 200, 150},
      {"size hint of a side's own length", 1, {.size_hint = 600}, 800, 600},
      {"per-side minimums", 1, {.min_width = 200, .min_height = 70}, 200, 150},
      {"width alone", 1, {.min_width = 100}, 100, 75},
      {"a minimum above the picture", 1, {.min_width = 1024, .min_height = 16}, 800, 600},
      {"lying on its side swaps the minimums", 6, {.min_width = 150, .min_height = 200}, 150, 200},
      {"turned minimums that only fit half", 8, {.min_width = 300, .min_height = 200}, 300, 400},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<uint8_t> jpeg = PlainJpeg(800, 600);
    if (test.orientation != 1)
      jpeg = testsupport::InsertAfterSoi(
          jpeg, testsupport::JpegSegment(0xE1, testsupport::ExifOrientationPayload(test.orientation, true)));
    PictureSize upright;
    FIBITMAP* bitmap = platform::LoadFreeImageBitmapFromMemory(jpeg.data(), jpeg.size(), test.options, &upright);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(bitmap), test.want_width);
    EXPECT_EQ(FreeImage_GetHeight(bitmap), test.want_height);
    bool turned = test.orientation >= 5;
    EXPECT_EQ(upright.width, turned ? 600 : 800);  // the full sides, whatever the reduction
    EXPECT_EQ(upright.height, turned ? 800 : 600);
    FreeImage_Unload(bitmap);
  }
}

// A codec of our own, registered with FreeImage, that only counts how often it is asked whether
// bytes are its format and always says no.
std::atomic<int> watch_codec_checks{0};

void InitWatchCodec(Plugin* plugin, int) {
  plugin->format_proc = [] { return "QVWATCH"; };
  plugin->validate_proc = [](FreeImageIO*, fi_handle) -> BOOL {
    ++watch_codec_checks;
    return FALSE;
  };
}

TEST(PixmapDecode, OnlyTheFiveFormatsAreDecoded) {
  std::vector<uint8_t> tiff =
      testsupport::EncodeBitmap(testsupport::MakeBitmap(8, 8, [](int, int) { return Rgb{1, 2, 3}; }), FIF_TIFF);
  ASSERT_FALSE(tiff.empty());
  EXPECT_EQ(platform::LoadPixmapFromMemory(tiff.data(), tiff.size()), nullptr);

  // Only our formats' own checks may see outside bytes: other codecs' checks (camera raw parses the
  // whole file) were found by fuzzing to corrupt memory. A registered codec stands for them.
  platform::InitPixmapDecoding();
  ASSERT_NE(FreeImage_RegisterLocalPlugin(InitWatchCodec), FIF_UNKNOWN);
  const std::string unknown = "neither a picture nor any format at all";
  EXPECT_EQ(platform::LoadPixmapFromMemory(reinterpret_cast<const uint8_t*>(unknown.data()), unknown.size()), nullptr);
  EXPECT_EQ(platform::LastDecodeRefusal(), "not a BMP, PNG, JPEG, GIF or TGA picture");
  std::vector<uint8_t> png = testsupport::EncodeBitmap(testsupport::MakeBitmap(8, 8, [](int, int) { return Rgb{1, 2, 3}; }), FIF_PNG);
  EXPECT_NE(platform::LoadPixmapFromMemory(png.data(), png.size()), nullptr);
  EXPECT_EQ(watch_codec_checks.load(), 0);
}

TEST(PixmapDecode, SeveralThreadsDecodeAtOnceWithTheSameResults) {
  std::vector<std::vector<uint8_t>> files = {PlainJpeg(64, 48), ExifCountBomb(), JpegClaiming(60000, 60000),
                                             testsupport::EncodeBitmap(testsupport::MakeBitmap(33, 17, [](int x, int y) {
                                               return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7};
                                             }), FIF_PNG)};
  std::vector<PixmapRef> serial;
  for (const auto& file : files) serial.push_back(platform::LoadPixmapFromMemory(file.data(), file.size()));

  constexpr int kThreads = 4, kRounds = 10;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < files.size(); ++i) {
          PixmapRef got = platform::LoadPixmapFromMemory(files[i].data(), files[i].size());
          const PixmapRef& want = serial[i];
          bool same = (got == nullptr) == (want == nullptr);
          if (same && got) {
            same = got->Width() == want->Width() && got->Height() == want->Height();
            for (int y = 0; same && y < got->Height(); ++y)
              same = std::memcmp(got->Row(y), want->Row(y), got->Width() * platform::BytesPerPixel(got->Format())) == 0;
          }
          if (!same) ++mismatches[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
  EXPECT_EQ(serial[2], nullptr);
  EXPECT_NE(serial[1], nullptr);
}

}  // namespace

namespace {

// Found by fuzzing: a TGA too short for its own footer made the codec ask for an allocation of
// nearly 2^64 bytes. Such files are refused from their header.
TEST(PixmapDecode, TgaShorterThanItsFooterIsRefused) {
  const std::string bytes("\x00\x02\x00\x00\x00TRUEVISION-XFILE.\x00", 23);
  EXPECT_EQ(platform::LoadPixmapFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), nullptr);
  std::vector<uint8_t> tga = testsupport::EncodeBitmap(testsupport::MakeBitmap(8, 8, [](int, int) { return Rgb{4, 5, 6}; }), FIF_TARGA);
  EXPECT_NE(platform::LoadPixmapFromMemory(tga.data(), tga.size()), nullptr);
}

}  // namespace
