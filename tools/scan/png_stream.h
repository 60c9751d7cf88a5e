// An 8-bit grey or RGB PNG written to a file line by line as the lines arrive; the height is set when the last line is in.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pw::scan {

class PngStream {
 public:
  PngStream() = default;
  ~PngStream();
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;

  // Each call answers empty when done, else the errno of the failed write
  // (`error`) and a text. `fd` must be a fresh file open for writing and seeking.
  std::string Start(int fd, std::uint32_t width, std::uint32_t bytes_per_pixel, std::uint16_t x_dpi,
                    std::uint16_t y_dpi);
  std::string Row(const std::uint8_t* row);
  // Ends the image after the rows given so far (at least one).
  std::string Finish();

  std::uint32_t rows() const { return rows_; }
  int error() const { return error_; }

 private:
  std::string Deflate(const std::uint8_t* bytes, std::size_t size, int flush);
  std::string Chunk(const char type[4], const std::uint8_t* data, std::size_t size);
  std::string Write(const void* bytes, std::size_t size);

  int fd_ = -1;
  std::uint32_t width_ = 0;
  std::uint32_t bytes_per_pixel_ = 0;
  std::uint32_t rows_ = 0;
  int error_ = 0;
  bool deflating_ = false;
  z_stream zlib_{};
  std::vector<std::uint8_t> filtered_;
  std::vector<std::uint8_t> out_;
};

}  // namespace pw::scan
