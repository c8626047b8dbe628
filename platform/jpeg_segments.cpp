// The JPEG segment walk: checked lengths, the frame header, the Exif block, the cleaned header.
#include "platform/jpeg_segments.h"

#include <cstring>
#include <utility>

namespace platform {

namespace {

constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kTem = 0x01;
constexpr uint8_t kApp0 = 0xE0, kApp1 = 0xE1, kApp14 = 0xEE, kAppLast = 0xEF, kComment = 0xFE, kLineCount = 0xDC;

bool IsRestart(uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

// SOF0 .. SOF15 without DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool IsFrameHeader(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressive(uint8_t marker) { return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE; }

// Metadata that decoding never needs: Exif and XMP (APP1), ICC (APP2), IPTC (APP13), the other
// application segments and comments. APP0 (JFIF) and APP14 (Adobe's colour transform) stay.
bool IsMetadata(uint8_t marker) {
  if (marker == kComment) return true;
  return marker >= kApp0 && marker <= kAppLast && marker != kApp0 && marker != kApp14;
}

// The markers the decoder reads a length for; it passes over any other as a marker alone.
bool HasLength(uint8_t marker) {
  constexpr uint8_t kHuffmanTables = 0xC4, kArithmeticTables = 0xCC, kQuantTables = 0xDB, kRestartInterval = 0xDD;
  return IsFrameHeader(marker) || marker == kHuffmanTables || marker == kArithmeticTables || marker == kSos ||
         marker == kQuantTables || marker == kLineCount || marker == kRestartInterval ||
         (marker >= kApp0 && marker <= kAppLast) || marker == kComment;
}

int BigEndian16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

}  // namespace

bool ReadJpegLayout(const uint8_t* bytes, size_t size, JpegLayout& layout) {
  layout = JpegLayout{};
  if (!bytes || size < 4 || bytes[0] != 0xFF || bytes[1] != kSoi) return false;
  layout.header.insert(layout.header.end(), bytes, bytes + 2);
  bool have_frame = false;
  size_t at = 2;
  while (true) {
    // A marker is 0xFF, any number of 0xFF fill bytes, then the marker code.
    if (at >= size || bytes[at] != 0xFF) return false;
    while (at < size && bytes[at] == 0xFF) ++at;
    if (at >= size) return false;
    const uint8_t marker = bytes[at];
    const size_t marker_start = at - 1;  // keep a single 0xFF, drop the fill
    ++at;
    if (marker == 0x00 || marker == kSoi || marker == kEoi) return false;  // no scan before these
    if (!HasLength(marker)) {
      // The decoder passes over a marker it has no length for and looks for the next 0xFF: so do we,
      // leaving the marker and anything up to that 0xFF out of the header.
      if (marker == kTem || IsRestart(marker)) continue;
      const void* next = std::memchr(bytes + at, 0xFF, size - at);
      if (!next) return false;
      at = static_cast<size_t>(static_cast<const uint8_t*>(next) - bytes);
      continue;
    }
    if (size - at < 2) return false;
    const size_t length = static_cast<size_t>(BigEndian16(bytes + at));
    if (length < 2 || length > size - at) return false;
    const uint8_t* body = bytes + at + 2;
    const size_t body_size = length - 2;

    if (marker == kSos) {
      if (!have_frame) return false;
      layout.scan_offset = marker_start;
      return true;
    }
    if (IsFrameHeader(marker) && !have_frame) {
      // precision (1), height (2), width (2), component count (1)
      if (body_size < 6) return false;
      layout.height = BigEndian16(body + 1);
      layout.width = BigEndian16(body + 3);
      layout.progressive = IsProgressive(marker);
      have_frame = true;
    }
    if (marker == kApp1 && layout.exif_size == 0 && body_size >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0) {
      layout.exif_offset = static_cast<size_t>(body - bytes);
      layout.exif_size = body_size;
    }
    if (!IsMetadata(marker)) layout.header.insert(layout.header.end(), bytes + marker_start, body + body_size);
    at += length;
  }
}

bool StripMetadataAfterScan(const uint8_t* bytes, size_t size, size_t scan_offset, std::vector<uint8_t>& rest) {
  rest.clear();
  if (!bytes || scan_offset >= size) return false;
  std::vector<std::pair<size_t, size_t>> dropped;  // [begin, end) of each metadata segment
  size_t at = scan_offset;
  while (at < size) {
    const auto* found = static_cast<const uint8_t*>(std::memchr(bytes + at, 0xFF, size - at));
    if (!found) break;
    // A run of 0xFF is fill before the byte that follows it; a dropped segment takes its fill along,
    // so that what remains cannot join into a marker that was not there.
    const size_t run_start = static_cast<size_t>(found - bytes);
    size_t code_at = run_start;
    while (code_at < size && bytes[code_at] == 0xFF) ++code_at;
    if (code_at >= size) break;
    const uint8_t marker = bytes[code_at];
    if (marker == kEoi) break;  // the decoder reads no further
    // Stuffed zeros and restarts belong to the entropy-coded data, and a marker without a length is
    // passed over as the decoder passes over it: it then looks for the next 0xFF, so a metadata
    // segment right after one is still found.
    if (!HasLength(marker)) {
      at = code_at + 1;
      continue;
    }
    // A metadata segment that the file ends inside would still be read, with the decoder's filler for
    // its missing bytes: it goes, with everything after it. Any other such segment is the decoder's.
    if (size - code_at < 3) {
      if (IsMetadata(marker)) dropped.emplace_back(run_start, size);
      break;
    }
    size_t length = static_cast<size_t>(BigEndian16(bytes + code_at + 1));
    if (length < 2) {
      // The decoder stops at a table or header with a length this short, but reads only the two length
      // bytes of an application segment, comment or line count and goes on to the next 0xFF.
      if (!IsMetadata(marker) && marker != kApp0 && marker != kApp14 && marker != kLineCount) break;
      length = 2;
    }
    if (length > size - code_at - 1) {
      if (IsMetadata(marker)) dropped.emplace_back(run_start, size);
      break;
    }
    const size_t end = code_at + 1 + length;
    if (IsMetadata(marker)) dropped.emplace_back(run_start, end);
    at = end;
  }
  if (dropped.empty()) return false;
  size_t kept_from = scan_offset;
  for (const auto& [begin, end] : dropped) {
    rest.insert(rest.end(), bytes + kept_from, bytes + begin);
    kept_from = end;
  }
  rest.insert(rest.end(), bytes + kept_from, bytes + size);
  return true;
}

}  // namespace platform
