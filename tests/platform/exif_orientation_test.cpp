// Tests of the Exif orientation reader: all eight values in both byte orders, and blocks whose
// offsets, counts or entries do not hold together.
#include "platform/exif_orientation.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/picture_fixtures.h"

namespace {

int Read(const std::vector<uint8_t>& block) { return platform::ReadExifOrientation(block.data(), block.size()); }

// Offsets into ExifOrientationPayload: "Exif\0\0" (6), then the TIFF header's offset field at 10,
// the entry count at 14, the entry's tag at 16, type at 18, count at 20 and value at 24.
std::vector<uint8_t> Patched(int orientation, size_t at, std::vector<uint8_t> bytes_big_endian) {
  std::vector<uint8_t> block = testsupport::ExifOrientationPayload(orientation, true);
  for (size_t i = 0; i < bytes_big_endian.size(); ++i) block[at + i] = bytes_big_endian[i];
  return block;
}

TEST(ExifOrientation, ReadsEveryValueInBothByteOrders) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    EXPECT_EQ(Read(testsupport::ExifOrientationPayload(orientation, true)), orientation);
    EXPECT_EQ(Read(testsupport::ExifOrientationPayload(orientation, false)), orientation);
  }
  EXPECT_FALSE(platform::OrientationSwapsSides(4));
  EXPECT_TRUE(platform::OrientationSwapsSides(5));
  EXPECT_TRUE(platform::OrientationSwapsSides(8));
}

TEST(ExifOrientation, ACountBeyondTheBlockReadsOnlyTheEntriesThere) {
  EXPECT_EQ(Read(Patched(6, 14, {0xFF, 0xFF})), 6);
  // The same with the entry cut in half: nothing complete to read.
  std::vector<uint8_t> cut = Patched(6, 14, {0xFF, 0xFF});
  cut.resize(16 + 6);
  EXPECT_EQ(Read(cut), 1);
}

TEST(ExifOrientation, MalformedBlocksGiveUpright) {
  std::vector<uint8_t> tiff_marker = testsupport::ExifOrientationPayload(6, true);
  tiff_marker[6] = 'X';
  std::vector<uint8_t> not_exif = testsupport::ExifOrientationPayload(6, true);
  not_exif[0] = 'e';
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
  } cases[] = {
      {"directory past the block", Patched(6, 10, {0, 0, 0x10, 0})},
      {"directory at the last byte", Patched(6, 10, {0, 0, 0, 28})},
      {"directory inside the header", Patched(6, 10, {0, 0, 0, 4})},
      {"directory offset that wraps", Patched(6, 10, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"wrong magic number", Patched(6, 8, {0, 43})},
      {"unknown byte order", tiff_marker},
      {"no Exif prefix", not_exif},
      {"value of type LONG", Patched(6, 18, {0, 4})},
      {"value count 0", Patched(6, 20, {0, 0, 0, 0})},
      {"value 0", Patched(0, 0, {})},
      {"value 9", Patched(9, 0, {})},
      {"other tag only", Patched(6, 16, {0x01, 0x13})},
      {"no entries", Patched(6, 14, {0, 0})},
  };
  for (const Case& test : cases) EXPECT_EQ(Read(test.block), 1) << test.name;
  EXPECT_EQ(platform::ReadExifOrientation(nullptr, 100), 1);
}

TEST(ExifOrientation, EveryTruncationIsSafe) {
  std::vector<uint8_t> block = testsupport::ExifOrientationPayload(8, false);
  for (size_t length = 0; length < block.size(); ++length) {
    // Exact-size copies, so that the address sanitizer sees any read past the end.
    std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
    int orientation = Read(cut);
    EXPECT_EQ(orientation, length >= 28 ? 8 : 1) << "length " << length;  // the entry ends at 28
  }
}

}  // namespace
