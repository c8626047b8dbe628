// The JPEG segment walk: checked lengths, the frame header, the Exif block, the cleaned header.
#include "platform/jpeg_segments.h"

#include <cstring>

namespace platform {

namespace {

constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kTem = 0x01;
constexpr uint8_t kApp0 = 0xE0, kApp1 = 0xE1, kApp14 = 0xEE, kAppLast = 0xEF, kComment = 0xFE;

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
    if (marker == kTem || IsRestart(marker)) continue;                      // markers without a length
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

}  // namespace platform
