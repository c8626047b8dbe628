// Tests of the JPEG segment walk: what the cleaned file keeps and drops, the frame header and Exif
// block it finds, and every broken segment structure refused.
#include "platform/jpeg_segments.h"

#include <string>
#include <vector>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "support/picture_fixtures.h"

namespace {

using platform::JpegLayout;
using testsupport::JpegSegment;

// SOI, then the given segments, then a scan: a start of scan and two bytes of entropy data.
std::vector<uint8_t> Jpeg(const std::vector<std::vector<uint8_t>>& segments) {
  std::vector<uint8_t> bytes = {0xFF, 0xD8};
  for (const auto& segment : segments)
    for (uint8_t byte : segment) bytes.push_back(byte);
  for (uint8_t byte : JpegSegment(0xDA, {1, 1, 0, 0, 63, 0})) bytes.push_back(byte);
  for (uint8_t byte : {0x12, 0x34, 0xFF, 0xD9}) bytes.push_back(byte);
  return bytes;
}

const std::vector<uint8_t> kFrame = JpegSegment(0xC0, {8, 0x01, 0x2C, 0x02, 0x58, 1, 1, 0x11, 0});  // 600 x 300
const std::vector<uint8_t> kTable = JpegSegment(0xDB, std::vector<uint8_t>(65, 1));
const std::vector<uint8_t> kJfif = JpegSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
const std::vector<uint8_t> kAdobe = JpegSegment(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1});
const std::vector<uint8_t> kExif = JpegSegment(0xE1, testsupport::ExifOrientationPayload(6, true));

// The file as the decoder reads it: the cleaned header, then the original from the scan on.
std::vector<uint8_t> Cleaned(const JpegLayout& layout, const std::vector<uint8_t>& original) {
  std::vector<uint8_t> cleaned = layout.header;
  cleaned.insert(cleaned.end(), original.begin() + static_cast<std::ptrdiff_t>(layout.scan_offset), original.end());
  return cleaned;
}

bool Contains(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST(JpegSegments, KeepsWhatDecodingNeedsAndDropsMetadata) {
  const std::string xmp_text = "http://ns.adobe.com/xap/1.0/";
  const std::vector<uint8_t> xmp = JpegSegment(0xE1, std::vector<uint8_t>(xmp_text.begin(), xmp_text.end()));
  const std::vector<uint8_t> icc = JpegSegment(0xE2, {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0});
  const std::vector<uint8_t> iptc = JpegSegment(0xED, {'P', 'h', 'o', 't', 'o'});
  const std::vector<uint8_t> other_app = JpegSegment(0xE7, {1, 2, 3});
  const std::vector<uint8_t> comment = JpegSegment(0xFE, {'h', 'i'});
  const std::vector<uint8_t> restart = JpegSegment(0xDD, {0, 4});
  std::vector<uint8_t> bytes = Jpeg({kJfif, kExif, xmp, icc, iptc, other_app, comment, kAdobe, kTable, restart, kFrame});

  JpegLayout layout;
  ASSERT_TRUE(platform::ReadJpegLayout(bytes.data(), bytes.size(), layout));
  EXPECT_EQ(layout.width, 600);
  EXPECT_EQ(layout.height, 300);
  EXPECT_FALSE(layout.progressive);
  ASSERT_EQ(layout.exif_size, kExif.size() - 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + layout.exif_offset), 4), "Exif");
  const std::vector<uint8_t> cleaned = Cleaned(layout, bytes);
  EXPECT_EQ(cleaned, Jpeg({kJfif, kAdobe, kTable, restart, kFrame}));
  for (const auto& dropped : {kExif, xmp, icc, iptc, other_app, comment}) EXPECT_FALSE(Contains(cleaned, dropped));
}

TEST(JpegSegments, FillBytesAndProgressiveFrames) {
  std::vector<uint8_t> progressive = JpegSegment(0xC2, {8, 0, 2, 0, 3, 1, 1, 0x11, 0});
  std::vector<uint8_t> filled = {0xFF, 0xFF, 0xFF};
  for (size_t i = 1; i < kTable.size(); ++i) filled.push_back(kTable[i]);
  std::vector<uint8_t> bytes = Jpeg({filled, progressive});
  JpegLayout layout;
  ASSERT_TRUE(platform::ReadJpegLayout(bytes.data(), bytes.size(), layout));
  EXPECT_TRUE(layout.progressive);
  EXPECT_EQ(layout.width, 3);
  EXPECT_EQ(layout.height, 2);
  EXPECT_EQ(Cleaned(layout, bytes), Jpeg({kTable, progressive}));  // one 0xFF kept of the fill
}

TEST(JpegSegments, BrokenStructuresAreRefused) {
  std::vector<uint8_t> good = Jpeg({kJfif, kTable, kFrame});
  auto with_length = [&](size_t segment_start, int length) {
    std::vector<uint8_t> bytes = good;
    bytes[segment_start + 2] = static_cast<uint8_t>(length >> 8);
    bytes[segment_start + 3] = static_cast<uint8_t>(length);
    return bytes;
  };
  const size_t table_at = 2 + kJfif.size();
  const int table_length = static_cast<int>(kTable.size()) - 2;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"no SOI", std::vector<uint8_t>(good.begin() + 2, good.end())},
      {"length overlapping the next segment", with_length(table_at, table_length + 1)},
      {"length stopping short of the next segment", with_length(table_at, table_length - 1)},
      {"length below 2", with_length(table_at, 1)},
      {"length past the end", with_length(table_at, 0xFFFF)},
      {"image ends before a scan", Jpeg({kTable, JpegSegment(0xD9, {}), kFrame})},
      {"scan without a frame header", Jpeg({kJfif, kTable})},
      {"frame header too short", Jpeg({JpegSegment(0xC0, {8, 0, 2, 0})})},
      {"second SOI", Jpeg({{0xFF, 0xD8}, kFrame})},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    JpegLayout layout;
    EXPECT_FALSE(platform::ReadJpegLayout(test.bytes.data(), test.bytes.size(), layout));
  }
  JpegLayout layout;
  EXPECT_FALSE(platform::ReadJpegLayout(nullptr, 10, layout));
}

TEST(JpegSegments, TruncatedBeforeTheScanIsRefusedAtEveryLength) {
  std::vector<uint8_t> bytes = Jpeg({kJfif, kExif, kTable, kFrame});
  const size_t scan_body_end = bytes.size() - 4;  // the scan header's last byte, before the data
  for (size_t length = 0; length < scan_body_end; ++length) {
    JpegLayout layout;
    EXPECT_FALSE(platform::ReadJpegLayout(bytes.data(), length, layout)) << "length " << length;
  }
  // Once the scan header is whole, cut entropy data is the decoder's to notice.
  JpegLayout layout;
  EXPECT_TRUE(platform::ReadJpegLayout(bytes.data(), scan_body_end, layout));
}

TEST(JpegSegments, EncodedPicturesWalkToTheirOwnSides) {
  for (int flags : {0, JPEG_PROGRESSIVE}) {
    std::vector<uint8_t> jpeg = testsupport::EncodeBitmap(
        testsupport::MakeBitmap(37, 21, [](int x, int y) { return testsupport::Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0}; }),
        FIF_JPEG, flags);
    JpegLayout layout;
    ASSERT_TRUE(platform::ReadJpegLayout(jpeg.data(), jpeg.size(), layout));
    EXPECT_EQ(layout.width, 37);
    EXPECT_EQ(layout.height, 21);
    EXPECT_EQ(layout.progressive, flags == JPEG_PROGRESSIVE);
  }
}

}  // namespace
