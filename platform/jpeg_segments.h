// The JPEG segment walk: the frame header's sides, the Exif block, and the file's header without its
// metadata segments, every length checked against the bytes at hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct JpegLayout {
  int width = 0;   // from the first frame header, as stored (before any orientation)
  int height = 0;
  bool progressive = false;
  // The first APP1 segment that holds Exif, from its "Exif\0\0" on; size 0 when there is none.
  size_t exif_offset = 0;
  size_t exif_size = 0;
  // SOI and the segments that decoding needs, up to the first start of scan. The cleaned file is this
  // followed by the original bytes from scan_offset to the end, which are never copied: they are
  // most of a photograph.
  std::vector<uint8_t> header;
  size_t scan_offset = 0;
};

// Walks the segments from SOI up to the first start of scan. Metadata segments (every APPn except
// APP0 and APP14, and comments) are left out of `header`; tables, frame headers, restart intervals,
// APP0 and APP14 are kept. False when the bytes do not start with SOI, a segment runs past the end
// or does not start where the previous one ended, the image ends before a scan, no frame header
// comes before the scan, or the frame header is too short.
bool ReadJpegLayout(const uint8_t* bytes, size_t size, JpegLayout& layout);

// The scans from `scan_offset` (the first start of scan) to the end without the metadata segments
// that sit between or after them: a progressive file may carry Exif there, and the codec parses
// whatever it meets. Segment bodies are skipped by their lengths, entropy-coded data byte by byte. A
// metadata segment that runs past the end goes with the rest of the file; any other such segment,
// and everything after the end of image, stay as they are. False, with `rest` left empty, when there
// is nothing to leave out, so the original bytes can be used.
bool StripMetadataAfterScan(const uint8_t* bytes, size_t size, size_t scan_offset, std::vector<uint8_t>& rest);

}  // namespace platform
