// Our small Exif reader: the first directory's orientation entry and nothing else.
#include "platform/exif_orientation.h"

#include <cstring>

namespace platform {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;
constexpr size_t kEntryBytes = 12;

struct TiffReader {
  const uint8_t* tiff;  // from the byte-order mark on; offsets count from here
  size_t size;
  bool big_endian;

  uint16_t Read16(size_t at) const {
    return big_endian ? static_cast<uint16_t>((tiff[at] << 8) | tiff[at + 1])
                      : static_cast<uint16_t>(tiff[at] | (tiff[at + 1] << 8));
  }
  uint32_t Read32(size_t at) const {
    uint32_t high = Read16(big_endian ? at : at + 2), low = Read16(big_endian ? at + 2 : at);
    return (high << 16) | low;
  }
};

}  // namespace

int ReadExifOrientation(const uint8_t* block, size_t size) {
  constexpr size_t kPrefix = 6;  // "Exif\0\0"
  if (!block || size < kPrefix + 8 || std::memcmp(block, "Exif\0\0", kPrefix) != 0) return 1;
  TiffReader reader{block + kPrefix, size - kPrefix, false};
  if (std::memcmp(reader.tiff, "MM", 2) == 0) {
    reader.big_endian = true;
  } else if (std::memcmp(reader.tiff, "II", 2) != 0) {
    return 1;
  }
  if (reader.Read16(2) != 42) return 1;
  const uint32_t directory = reader.Read32(4);
  if (directory < 8 || directory > reader.size - 2) return 1;
  // A count that claims more entries than the block holds is read only as far as the block goes.
  const size_t claimed = reader.Read16(directory);
  const size_t fits = (reader.size - directory - 2) / kEntryBytes;
  const size_t count = claimed < fits ? claimed : fits;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = directory + 2 + i * kEntryBytes;
    if (reader.Read16(entry) != kOrientationTag) continue;
    if (reader.Read16(entry + 2) != kTypeShort || reader.Read32(entry + 4) < 1) return 1;
    const int value = reader.Read16(entry + 8);  // a single short sits in the value field itself
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

}  // namespace platform
