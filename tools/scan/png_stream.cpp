// An 8-bit grey or RGB PNG written to a file line by line as the lines arrive; the height is set when the last line is in.
#include "png_stream.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "png_filter.h"

namespace pw::scan {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Where IHDR's height and its chunk's CRC lie: after the signature, the chunk's
// length and type, and the width.
constexpr off_t kHeightOffset = 8 + 8 + 4;
constexpr off_t kIhdrCrcOffset = 8 + 8 + 13;
constexpr std::size_t kIdatSize = 256u << 10;
constexpr std::uint8_t kFilterSub = 1;

void PutBe32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t PixelsPerMetre(std::uint16_t dpi) { return static_cast<std::uint32_t>(std::lround(dpi / 0.0254)); }

}  // namespace

PngStream::~PngStream() {
  if (deflating_) deflateEnd(&zlib_);
}

std::string PngStream::Write(const void* bytes, std::size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t written = ::write(fd_, at, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? errno : ENOSPC;
      return std::strerror(error_);
    }
    at += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

std::string PngStream::Chunk(const char type[4], const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[8];
  PutBe32(head, static_cast<std::uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0, head + 4, 4);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  std::uint8_t tail[4];
  PutBe32(tail, static_cast<std::uint32_t>(crc));
  if (std::string failed = Write(head, sizeof head); !failed.empty()) return failed;
  if (size > 0) {
    if (std::string failed = Write(data, size); !failed.empty()) return failed;
  }
  return Write(tail, sizeof tail);
}

std::string PngStream::Start(int fd, std::uint32_t width, std::uint32_t bytes_per_pixel, std::uint16_t x_dpi,
                             std::uint16_t y_dpi) {
  fd_ = fd;
  width_ = width;
  bytes_per_pixel_ = bytes_per_pixel;
  // The fastest compression with one cheap filter and run-length matching
  // keeps pace with the scanner on one core (bench/scan_page_bench) and still
  // shrinks a page of mostly paper many times over.
  if (deflateInit2(&zlib_, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return "out of memory";
  deflating_ = true;
  filtered_.resize(1 + static_cast<std::size_t>(width) * bytes_per_pixel);
  out_.resize(kIdatSize);
  zlib_.next_out = out_.data();
  zlib_.avail_out = static_cast<uInt>(out_.size());

  if (std::string failed = Write(kSignature.data(), kSignature.size()); !failed.empty()) return failed;
  std::uint8_t header[13] = {};
  PutBe32(header, width);
  PutBe32(header + 4, 1);  // the real height is put in by Finish
  header[8] = 8;
  header[9] = bytes_per_pixel == 3 ? 2 : 0;  // truecolour or greyscale
  if (std::string failed = Chunk("IHDR", header, sizeof header); !failed.empty()) return failed;
  // The resolution, so that viewers and printers show the page at its true size.
  if (x_dpi != 0 && y_dpi != 0) {
    std::uint8_t phys[9];
    PutBe32(phys, PixelsPerMetre(x_dpi));
    PutBe32(phys + 4, PixelsPerMetre(y_dpi));
    phys[8] = 1;  // per metre
    if (std::string failed = Chunk("pHYs", phys, sizeof phys); !failed.empty()) return failed;
  }
  return {};
}

std::string PngStream::Deflate(const std::uint8_t* bytes, std::size_t size, int flush) {
  zlib_.next_in = const_cast<std::uint8_t*>(bytes);
  zlib_.avail_in = static_cast<uInt>(size);
  for (;;) {
    const int status = deflate(&zlib_, flush);
    if (status == Z_STREAM_ERROR) return "the compressor failed";
    if (zlib_.avail_out == 0 || (flush == Z_FINISH && zlib_.avail_out < out_.size())) {
      const std::size_t filled = out_.size() - zlib_.avail_out;
      if (std::string failed = Chunk("IDAT", out_.data(), filled); !failed.empty()) return failed;
      zlib_.next_out = out_.data();
      zlib_.avail_out = static_cast<uInt>(out_.size());
    }
    if (flush == Z_FINISH ? status == Z_STREAM_END : zlib_.avail_in == 0 && zlib_.avail_out != 0) return {};
  }
}

std::string PngStream::Row(const std::uint8_t* row) {
  filtered_[0] = kFilterSub;
  FilterSub(row, filtered_.data() + 1, filtered_.size() - 1, bytes_per_pixel_);
  ++rows_;
  return Deflate(filtered_.data(), filtered_.size(), Z_NO_FLUSH);
}

std::string PngStream::Finish() {
  if (rows_ == 0) return "the page holds no lines";
  if (std::string failed = Deflate(nullptr, 0, Z_FINISH); !failed.empty()) return failed;
  if (std::string failed = Chunk("IEND", nullptr, 0); !failed.empty()) return failed;
  // The height, now known, and the header's checksum over it.
  std::uint8_t header[4 + 13];
  if (::pread(fd_, header, sizeof header, 8 + 4) != static_cast<ssize_t>(sizeof header)) {
    error_ = errno;
    return std::strerror(error_);
  }
  PutBe32(header + 4 + 4, rows_);
  std::uint8_t crc[4];
  PutBe32(crc, static_cast<std::uint32_t>(crc32(0, header, sizeof header)));
  if (::pwrite(fd_, header + 8, 4, kHeightOffset) != 4 || ::pwrite(fd_, crc, 4, kIhdrCrcOffset) != 4) {
    error_ = errno;
    return std::strerror(error_);
  }
  return {};
}

}  // namespace pw::scan
