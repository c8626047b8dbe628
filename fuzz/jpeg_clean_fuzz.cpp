// Fuzz target: the cleaned JPEG against the JPEG library the codec decodes with. The library is set
// up as the codec sets it up (every application segment and comment kept for the codec to parse, an
// unknown marker passed over rather than fatal) and reads the whole cleaned file: any segment it
// would hand to the codec other than APP0 (JFIF) and APP14 (Adobe) means the walk and the library
// disagree about where segments are.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/jpeg_segments.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr library;
  std::jmp_buf fatal;
};

void ErrorExit(j_common_ptr decoder) {
  if (decoder->err->msg_code == JERR_UNKNOWN_MARKER) return;  // as the codec does
  std::longjmp(reinterpret_cast<ErrorManager*>(decoder->err)->fatal, 1);
}

void Silent(j_common_ptr, int) {}

bool OnlyDecodingSegmentsSaved(const jpeg_decompress_struct& decoder) {
  for (jpeg_saved_marker_ptr marker = decoder.marker_list; marker; marker = marker->next)
    if (marker->marker != JPEG_APP0 && marker->marker != JPEG_APP0 + 14) return false;
  return true;
}

// Reads the file as the codec would; false when the library kept a segment the codec must not see.
bool ReadsClean(const std::vector<uint8_t>& file) {
  jpeg_decompress_struct decoder{};
  ErrorManager errors{};
  decoder.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = ErrorExit;
  errors.library.emit_message = Silent;
  std::vector<JSAMPLE> row;
  bool clean = true;
  if (setjmp(errors.fatal) == 0) {
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_save_markers(&decoder, JPEG_COM, 0xFFFF);
    for (int app = 0; app < 16; ++app) jpeg_save_markers(&decoder, JPEG_APP0 + app, 0xFFFF);
    jpeg_read_header(&decoder, TRUE);
    clean = OnlyDecodingSegmentsSaved(decoder);
    // Small pictures only, reduced: the segments are what is being compared, not the pixels.
    if (clean && static_cast<uint64_t>(decoder.image_width) * decoder.image_height <= 1'000'000) {
      decoder.scale_denom = 8;
      jpeg_start_decompress(&decoder);
      row.resize(static_cast<size_t>(decoder.output_width) * decoder.output_components);
      JSAMPROW rows[1] = {row.data()};
      while (decoder.output_scanline < decoder.output_height) jpeg_read_scanlines(&decoder, rows, 1);
      while (!jpeg_input_complete(&decoder) && jpeg_consume_input(&decoder) != JPEG_SUSPENDED) {
      }
      clean = OnlyDecodingSegmentsSaved(decoder);
    }
  }
  jpeg_destroy_decompress(&decoder);
  return clean;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::JpegLayout layout;
  if (!platform::ReadJpegLayout(data, size, layout)) return 0;
  std::vector<uint8_t> rest;
  std::vector<uint8_t> cleaned = layout.header;
  if (platform::StripMetadataAfterScan(data, size, layout.scan_offset, rest))
    cleaned.insert(cleaned.end(), rest.begin(), rest.end());
  else
    cleaned.insert(cleaned.end(), data + layout.scan_offset, data + size);
  if (!ReadsClean(cleaned)) __builtin_trap();
  return 0;
}
