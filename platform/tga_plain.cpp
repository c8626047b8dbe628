// Expanding a TGA's run-length packets into the uncompressed picture the codec reads safely.
#include "platform/tga_plain.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr size_t kHeader = 18;
// A footer that points at no extension or developer area: without any footer the codec decides on
// fields it never read.
constexpr char kEmptyFooter[kTgaFooterSize] = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                                'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

size_t Little16(const uint8_t* p) { return static_cast<size_t>(p[0] | (p[1] << 8)); }

}  // namespace

bool PlainTga(const uint8_t* bytes, size_t size, std::vector<uint8_t>& plain, std::string& reason) {
  plain.clear();
  if (!bytes || size < kHeader) {
    reason = "its header does not hold together (damaged or cut short)";
    return false;
  }
  const uint8_t id_length = bytes[0], map_type = bytes[1], image_type = bytes[2];
  const size_t map_first = Little16(bytes + 3), map_length = Little16(bytes + 5);
  const uint8_t map_entry_bits = bytes[7], depth = bytes[16];
  const size_t width = Little16(bytes + 12), height = Little16(bytes + 14);
  const bool run_length = image_type >= 9 && image_type <= 11;
  const bool colour_mapped = image_type == 1 || image_type == 9;
  if (map_type > 1 || (image_type % 8) < 1 || (image_type % 8) > 3 || image_type > 11 || width == 0 || height == 0) {
    reason = "its header does not hold together (damaged or cut short)";
    return false;
  }
  const size_t map_bytes = map_type ? map_length * ((map_entry_bits + 7u) / 8u) : 0;
  if (colour_mapped && (map_type != 1 || depth != 8 || map_length == 0 || map_first + map_length > 256 ||
                        (map_entry_bits != 15 && map_entry_bits != 16 && map_entry_bits != 24 && map_entry_bits != 32))) {
    reason = "its colour map is not one the decoder can use";
    return false;
  }
  const size_t pixel_bytes = (depth + 7u) / 8u;
  const size_t pixels_at = kHeader + id_length + map_bytes;
  if (pixel_bytes == 0 || pixel_bytes > 4 || pixels_at > size) {
    reason = "its header does not hold together (damaged or cut short)";
    return false;
  }
  const size_t image_bytes = width * height * pixel_bytes;

  // Header, the colour map of a colour-mapped picture (another picture's map is never read), the
  // pixels, and an empty footer.
  const size_t kept_map_bytes = colour_mapped ? map_bytes : 0;
  plain.resize(kHeader + kept_map_bytes + image_bytes + kTgaFooterSize);
  std::memcpy(plain.data() + plain.size() - kTgaFooterSize, kEmptyFooter, kTgaFooterSize);
  uint8_t* out = plain.data();
  std::memcpy(out, bytes, kHeader);
  out[0] = 0;  // no ID field
  out[2] = static_cast<uint8_t>(run_length ? image_type - 8 : image_type);
  if (!colour_mapped) {
    out[1] = 0;                  // no colour map,
    std::memset(out + 3, 0, 5);  // and none described
  }
  std::memcpy(out + kHeader, bytes + kHeader + id_length, kept_map_bytes);
  out += kHeader + kept_map_bytes;

  const uint8_t* in = bytes + pixels_at;
  const uint8_t* const end = bytes + size;
  if (!run_length) {
    if (static_cast<size_t>(end - in) < image_bytes) {
      plain.clear();
      reason = "it ends before its picture data does (truncated)";
      return false;
    }
    std::memcpy(out, in, image_bytes);
    return true;
  }
  // Packets may run across lines, as many writers make them; one that runs past the picture is cut.
  size_t left = width * height;
  while (left > 0 && in != end) {
    const uint8_t packet = *in++;
    const size_t stored = (packet & 0x7Fu) + 1u;
    const size_t count = std::min(stored, left);
    if (packet & 0x80u) {
      if (static_cast<size_t>(end - in) < pixel_bytes) break;
      for (size_t i = 0; i < count; ++i, out += pixel_bytes) std::memcpy(out, in, pixel_bytes);
      in += pixel_bytes;
    } else {
      if (static_cast<size_t>(end - in) < stored * pixel_bytes) break;
      std::memcpy(out, in, count * pixel_bytes);
      out += count * pixel_bytes;
      in += stored * pixel_bytes;
    }
    left -= count;
  }
  if (left > 0) {
    plain.clear();
    reason = "it ends before its picture data does (truncated)";
    return false;
  }
  return true;
}

}  // namespace platform
