// Tests of the JPEG segment walk: what the cleaned file keeps and drops, before the first scan and
// after it, the frame header and Exif block it finds, and every broken segment structure refused.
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
  // Starts with SOI (0xFF 0xD8); every other segment follows it in the order given.
  std::vector<uint8_t> bytes = {0xFF, 0xD8};
  for (const auto& segment : segments)
    for (uint8_t byte : segment) bytes.push_back(byte);
  for (uint8_t byte : JpegSegment(0xDA, {1, 1, 0, 0, 63, 0})) bytes.push_back(byte);
  // Two bytes of entropy data, then EOI (0xFF 0xD9).
  for (uint8_t byte : {0x12, 0x34, 0xFF, 0xD9}) bytes.push_back(byte);
  return bytes;
}

// Height 0x012C (300) comes before width 0x0258 (600), both big-endian, after the precision byte
// 8.
const std::vector<uint8_t> kFrame = JpegSegment(0xC0, {8, 0x01, 0x2C, 0x02, 0x58, 1, 1, 0x11, 0});  // 600 x 300
const std::vector<uint8_t> kTable = JpegSegment(0xDB, std::vector<uint8_t>(65, 1));
const std::vector<uint8_t> kJfif = JpegSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
const std::vector<uint8_t> kAdobe = JpegSegment(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1});
// JpegSegment adds a two-byte marker and a two-byte length to each payload, which is why the tests
// below subtract 4 or 2 from sizes.
const std::vector<uint8_t> kExif = JpegSegment(0xE1, testsupport::ExifOrientationPayload(6, true));

// The file as the decoder reads it: the cleaned header, then the original from the scan on.
std::vector<uint8_t> Cleaned(const JpegLayout& layout, const std::vector<uint8_t>& original) {
  std::vector<uint8_t> cleaned = layout.header;
  // From scan_offset on, the original bytes go through unchanged.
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
  // The kept segments are spread among the dropped ones to show that order is kept after removal.
  std::vector<uint8_t> bytes = Jpeg({kJfif, kExif, xmp, icc, iptc, other_app, comment, kAdobe, kTable, restart, kFrame});

  JpegLayout layout;
  ASSERT_TRUE(platform::ReadJpegLayout(bytes.data(), bytes.size(), layout));
  EXPECT_EQ(layout.width, 600);
  EXPECT_EQ(layout.height, 300);
  EXPECT_FALSE(layout.progressive);
  // exif_size leaves out the marker and length bytes, and exif_offset points into the original
  // bytes at the payload, which starts with "Exif".
  ASSERT_EQ(layout.exif_size, kExif.size() - 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + layout.exif_offset), 4), "Exif");
  const std::vector<uint8_t> cleaned = Cleaned(layout, bytes);
  // Only JFIF, Adobe, the table, the restart interval and the frame are kept, in their original
  // order.
  EXPECT_EQ(cleaned, Jpeg({kJfif, kAdobe, kTable, restart, kFrame}));
  for (const auto& dropped : {kExif, xmp, icc, iptc, other_app, comment}) EXPECT_FALSE(Contains(cleaned, dropped));
}

TEST(JpegSegments, FillBytesAndProgressiveFrames) {
  std::vector<uint8_t> progressive = JpegSegment(0xC2, {8, 0, 2, 0, 3, 1, 1, 0x11, 0});
  std::vector<uint8_t> filled = {0xFF, 0xFF, 0xFF};
  // Starts from the table's second byte, so three 0xFF fill bytes come before its 0xDB marker.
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
    // Overwrites the big-endian length field, which sits two bytes after the segment's marker.
    bytes[segment_start + 2] = static_cast<uint8_t>(length >> 8);
    bytes[segment_start + 3] = static_cast<uint8_t>(length);
    return bytes;
  };
  // The two SOI bytes and the JFIF segment come before the table.
  const size_t table_at = 2 + kJfif.size();
  // The length field counts itself and the payload but not the two marker bytes.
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
  // A null buffer is refused even with a nonzero size.
  EXPECT_FALSE(platform::ReadJpegLayout(nullptr, 10, layout));
}

TEST(JpegSegments, TruncatedBeforeTheScanIsRefusedAtEveryLength) {
  std::vector<uint8_t> bytes = Jpeg({kJfif, kExif, kTable, kFrame});
  // The last four bytes are the two data bytes and EOI, so this is where the scan header ends.
  const size_t scan_body_end = bytes.size() - 4;  // the scan header's last byte, before the data
  // Every shorter prefix, length 0 included, must be refused.
  for (size_t length = 0; length < scan_body_end; ++length) {
    JpegLayout layout;
    EXPECT_FALSE(platform::ReadJpegLayout(bytes.data(), length, layout)) << "length " << length;
  }
  // Once the scan header is whole, cut entropy data is the decoder's to notice.
  JpegLayout layout;
  EXPECT_TRUE(platform::ReadJpegLayout(bytes.data(), scan_body_end, layout));
}

// The decoder passes over a marker it has no length for and looks for the next 0xFF; a walk that read
// a length there would take the Exif segment after it for the marker's body and hand it on.
TEST(JpegSegments, MarkersWithoutALengthArePassedOverAsTheDecoderDoes) {
  // Read as a length, this value would cover its own two bytes plus exactly the Exif segment after
  // it.
  const int swallowing = static_cast<int>(kExif.size()) + 2;
  const std::vector<uint8_t> unknown = {0xFF, 0xF6, static_cast<uint8_t>(swallowing >> 8), static_cast<uint8_t>(swallowing)};
  std::vector<uint8_t> bytes = Jpeg({kJfif, unknown, kExif, kTable, kFrame});
  JpegLayout layout;
  ASSERT_TRUE(platform::ReadJpegLayout(bytes.data(), bytes.size(), layout));
  // The unknown marker and its two bytes are dropped, yet the Exif after it is still found and
  // left out.
  EXPECT_EQ(Cleaned(layout, bytes), Jpeg({kJfif, kTable, kFrame}));
  EXPECT_EQ(layout.exif_size, kExif.size() - 4);
}

// StripMetadataAfterScan returns true and fills rest with the kept bytes from scan_offset on only
// when it removed something; otherwise rest ends up empty.
TEST(JpegSegments, MetadataAfterTheFirstScanIsLeftOut) {
  using Bytes = std::vector<uint8_t>;
  const Bytes sos = JpegSegment(0xDA, {1, 1, 0, 0, 63, 0});
  const Bytes data = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56};  // a stuffed 0xFF and a restart
  const Bytes eoi = {0xFF, 0xD9};
  const Bytes comment = JpegSegment(0xFE, {'h', 'i'});
  const Bytes unknown = {0xFF, 0xF6, 0x00, 0x30};  // no length: the 0x00 0x30 are stray bytes
  // The payload holds 0xFF 0xE1 followed by a length, which must be read as table bytes, not as an
  // Exif segment.
  const Bytes table_with_marker_bytes = JpegSegment(0xDB, {0, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x'});
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
  };
  struct Case {
    const char* name;
    Bytes scans;
    Bytes kept;  // empty: nothing to leave out
  } cases[] = {
      {"scans alone", join({sos, data, sos, data, eoi}), {}},
      {"Exif between scans", join({sos, data, kExif, sos, data, eoi}), join({sos, data, sos, data, eoi})},
      {"comment with its fill", join({sos, data, {0xFF, 0xFF}, comment, eoi}), join({sos, data, eoi})},
      {"Exif after a marker without a length", join({sos, data, unknown, kExif, eoi}), join({sos, data, unknown, eoi})},
      {"Exif after an APP0 whose length is below 2", join({sos, data, {0xFF, 0xE0, 0, 0}, kExif, eoi}),
       join({sos, data, {0xFF, 0xE0, 0, 0}, eoi})},
      {"after a table whose length is below 2, where the decoder stops", join({sos, data, {0xFF, 0xDB, 0, 0}, kExif, eoi}), {}},
      {"after the end of image", join({sos, data, eoi, kExif}), {}},
      {"marker bytes inside a table", join({sos, data, table_with_marker_bytes, sos, data, eoi}), {}},
      {"Exif running past the end", join({sos, data, {0xFF, 0xFF, 0xE1, 0x40, 0x00, 'E', 'x'}}), join({sos, data})},
      {"Exif cut inside its length", join({sos, data, {0xFF, 0xE1, 0x40}}), join({sos, data})},
      {"table running past the end", join({sos, data, {0xFF, 0xDB, 0x40, 0x00, 0}}), {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Bytes file = join({{0xFF, 0xD8}, kFrame, test.scans});
    // The first SOS starts right after SOI and the frame header.
    const size_t scan_offset = 2 + kFrame.size();
    // rest starts non-empty, so an empty result shows the call cleared it.
    Bytes rest = {1};
    EXPECT_EQ(platform::StripMetadataAfterScan(file.data(), file.size(), scan_offset, rest), !test.kept.empty());
    EXPECT_EQ(rest, test.kept);
  }
}

TEST(JpegSegments, EncodedPicturesWalkToTheirOwnSides) {
  // Real files from FreeImage, baseline and progressive, must walk to the 37 x 21 size they were
  // made with.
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
