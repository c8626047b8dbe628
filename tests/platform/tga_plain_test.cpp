// Tests of the TGA rewrite that the codec reads: run-length packets expanded, the ID, the extension
// area and other pictures' colour maps left out, an empty footer, and every short or unusable file
// refused with its reason.
#include "platform/tga_plain.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "platform/pixmap.h"
#include "support/picture_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An 18-byte header: the picture type, its sides and depth; the pixels start at the top left.
Bytes Header(uint8_t image_type, int width, int height, uint8_t depth) {
  Bytes header(18, 0);
  header[2] = image_type;
  header[12] = static_cast<uint8_t>(width);
  header[13] = static_cast<uint8_t>(width >> 8);
  header[14] = static_cast<uint8_t>(height);
  header[15] = static_cast<uint8_t>(height >> 8);
  header[16] = depth;
  header[17] = 0x20;
  return header;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// A TGA footer: where the extension area starts (300 is past every file here), no developer area.
Bytes Footer(uint8_t extension_low, uint8_t extension_high) {
  const std::string signature("TRUEVISION-XFILE.", 18);  // with its closing zero
  Bytes footer(8 + signature.size(), 0);
  footer[0] = extension_low;
  footer[1] = extension_high;
  std::copy(signature.begin(), signature.end(), footer.begin() + 8);
  return footer;
}
const Bytes kFooter = Footer(0x2C, 0x01);

TEST(TgaPlain, RunLengthPacketsExpandAcrossLinesAndAreCutAtThePicturesEnd) {
  // 3 x 2, 24-bit: a run of four (across the first line's end), then two raw pixels in a packet
  // that claims three; an ID field and a footer around them.
  Bytes header = Header(10, 3, 2, 24);
  header[0] = 2;
  const Bytes packets = {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const Bytes file = Join({header, {'i', 'd'}, packets, kFooter});
  Bytes plain;
  std::string reason;
  ASSERT_TRUE(platform::PlainTga(file.data(), file.size(), plain, reason));
  const Bytes pixels = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(plain, Join({Header(2, 3, 2, 24), pixels, Footer(0, 0)}));
}

TEST(TgaPlain, PicturesDecodeTheSameCompressedOrNot) {
  for (int bpp : {8, 24, 32}) {
    SCOPED_TRACE(bpp);
    auto make = [bpp] {
      FIBITMAP* colour = testsupport::MakeBitmap(29, 13, [](int x, int y) {
        return testsupport::Rgb{static_cast<uint8_t>(x / 4 * 30), static_cast<uint8_t>(y * 19), static_cast<uint8_t>(x % 3 * 70)};
      });
      FIBITMAP* converted = bpp == 8 ? FreeImage_ColorQuantize(colour, FIQ_WUQUANT)
                            : bpp == 32 ? FreeImage_ConvertTo32Bits(colour)
                                        : FreeImage_Clone(colour);
      FreeImage_Unload(colour);
      return converted;
    };
    Bytes raw = testsupport::EncodeBitmap(make(), FIF_TARGA, TARGA_DEFAULT);
    Bytes packed = testsupport::EncodeBitmap(make(), FIF_TARGA, TARGA_SAVE_RLE);
    ASSERT_EQ(packed[2], raw[2] + 8);
    platform::PixmapRef from_raw = platform::LoadPixmapFromMemory(raw.data(), raw.size());
    platform::PixmapRef from_packed = platform::LoadPixmapFromMemory(packed.data(), packed.size());
    ASSERT_NE(from_raw, nullptr);
    ASSERT_NE(from_packed, nullptr);
    ASSERT_EQ(from_packed->Format(), from_raw->Format());
    ASSERT_EQ(from_packed->Width(), 29);
    ASSERT_EQ(from_packed->Height(), 13);
    const size_t row_bytes = 29 * platform::BytesPerPixel(from_raw->Format());
    for (int y = 0; y < 13; ++y) EXPECT_EQ(std::memcmp(from_packed->Row(y), from_raw->Row(y), row_bytes), 0) << "row " << y;
  }
}

TEST(TgaPlain, ShortOrUnusableFilesAreRefusedWithTheirReason) {
  const std::string truncated = "it ends before its picture data does (truncated)";
  const std::string bad_map = "its colour map is not one the decoder can use";
  const std::string bad_header = "its header does not hold together (damaged or cut short)";
  auto colour_mapped = [](uint8_t type, int first, int entries, uint8_t depth) {
    Bytes header = Header(type, 1, 1, depth);
    header[1] = 1;
    header[3] = static_cast<uint8_t>(first);
    header[5] = static_cast<uint8_t>(entries);
    header[6] = static_cast<uint8_t>(entries >> 8);
    header[7] = 24;
    return Join({header, Bytes(static_cast<size_t>(entries) * 3 + 2, 0)});
  };
  struct Case {
    const char* name;
    Bytes file;
    std::string reason;
  } cases[] = {
      // Found by fuzzing: with no pixel data the codec's run-length reader read past an empty buffer.
      {"run-length without pixels", Join({Header(10, 300, 188, 24), kFooter}), truncated},
      {"run-length cut inside a run", Join({Header(10, 2, 2, 24), {0x83, 1, 2}}), truncated},
      {"run-length cut inside raw pixels", Join({Header(10, 2, 2, 24), {0x03, 1, 2, 3, 4, 5, 6}}), truncated},
      {"run-length one pixel short", Join({Header(10, 2, 2, 24), {0x82, 1, 2, 3}}), truncated},
      {"uncompressed one byte short", Join({Header(2, 2, 2, 24), Bytes(11, 7)}), truncated},
      {"colour map past 256 entries", colour_mapped(1, 10, 250, 8), bad_map},
      {"colour-mapped with 16-bit indices", colour_mapped(9, 0, 16, 16), bad_map},
      {"colour-mapped without a map", Join({Header(1, 1, 1, 8), {0}}), bad_map},
      {"unknown picture type", Join({Header(4, 1, 1, 8), {0}}), bad_header},
      {"no sides", Join({Header(2, 0, 1, 24), {0}}), bad_header},
      {"shorter than its header", Bytes(17, 0), bad_header},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Bytes plain = {1};
    std::string reason;
    EXPECT_FALSE(platform::PlainTga(test.file.data(), test.file.size(), plain, reason));
    EXPECT_EQ(reason, test.reason);
    EXPECT_TRUE(plain.empty());
  }
  // The same run-length picture whole is accepted.
  Bytes plain;
  std::string reason;
  Bytes whole = Join({Header(10, 2, 2, 24), {0x83, 1, 2, 3}});
  EXPECT_TRUE(platform::PlainTga(whole.data(), whole.size(), plain, reason));
}

}  // namespace
