// libjpeg-turbo compresses the synthetic pages; the tables are the device's.
#include "device/jpeg_page.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace pw::simscanner {

namespace {

// The jump buffer sits after the error manager, so the error pointer libjpeg passes to OnError can
// be cast back to reach it.
struct ErrorExit {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Takes the place of libjpeg's default exit on error: it jumps back into EncodeJpeg, which then
// returns an empty result.
[[noreturn]] void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}

// Owns what libjpeg allocates for one compression.
struct Compressor {
  jpeg_compress_struct info{};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Runs on every return from EncodeJpeg, including the one after a jump back. It frees both the
  // compressor and the buffer that jpeg_mem_dest allocated.
  ~Compressor() {
    jpeg_destroy_compress(&info);
    std::free(out);
  }
};

}  // namespace

JpegTables AnnexKTables() {
  // Quality 50 scales the library's standard tables by 100 %: they are Annex K's.
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  info.in_color_space = JCS_RGB;
  info.input_components = 3;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 50, TRUE);
  JpegTables tables{};
  // Copies the luminance table (slot 0) and the chrominance table (slot 1) into the two 64-byte
  // halves.
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < 64; ++i) tables[t * 64 + i] = static_cast<std::uint8_t>(info.quant_tbl_ptrs[t]->quantval[i]);
  }
  jpeg_destroy_compress(&info);
  return tables;
}

std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& image, std::uint32_t pixels,
                                     std::uint32_t lines, bool colour, const JpegTables& tables) {
  Compressor c;
  ErrorExit errors{};
  c.info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnError;
  // setjmp gives zero on the direct call and nonzero when OnError jumps back. The empty vector
  // then tells the caller the codec failed.
  if (setjmp(errors.jump) != 0) return {};
  jpeg_create_compress(&c.info);
  jpeg_mem_dest(&c.info, &c.out, &c.size);
  c.info.image_width = pixels;
  c.info.image_height = lines;
  c.info.input_components = colour ? 3 : 1;
  c.info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c.info);
  unsigned int table[64];
  for (int t = 0; t < (colour ? 2 : 1); ++t) {
    // A zero entry becomes 1, because a quantiser divides by it. Scale 100 keeps the entries as
    // given, and TRUE clamps each entry to the baseline range 1 to 255.
    for (int i = 0; i < 64; ++i) table[i] = tables[t * 64 + i] != 0 ? tables[t * 64 + i] : 1;
    jpeg_add_quant_table(&c.info, t, table, 100, TRUE);
  }
  jpeg_start_compress(&c.info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(pixels) * (colour ? 3 : 1);
  while (c.info.next_scanline < c.info.image_height) {
    // Rows are read straight from the caller's packed buffer, `stride` bytes apart, so `image`
    // must hold lines × stride bytes.
    JSAMPROW row = const_cast<JSAMPROW>(image.data() + c.info.next_scanline * stride);
    jpeg_write_scanlines(&c.info, &row, 1);
  }
  jpeg_finish_compress(&c.info);
  // Copies the output out before the Compressor's destructor frees the libjpeg buffer.
  return std::vector<std::uint8_t>(c.out, c.out + c.size);
}

}  // namespace pw::simscanner
