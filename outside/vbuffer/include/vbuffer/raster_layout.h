// The layout of a raster-block buffer, as every process that maps it reads it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::vbuffer {

// The descriptor values of one block, in the order of the descriptor's properties.
struct DescriptorRecord {
  std::int32_t compression;
  std::int32_t pixels;
  std::int32_t interleave;
  std::int32_t alignment;
  std::int32_t line_order;
  std::int32_t pixel_order;
  std::int32_t pixel_gender;
  std::int32_t bit_order;
  std::int32_t bytes_per_line;
  std::int32_t page;
  std::int32_t image;
  std::int32_t side;
  std::int32_t line_offset;
  std::int32_t number_of_lines;
  std::int32_t left;
  std::int32_t top;
  std::int32_t width;
  std::int32_t length;
  std::int32_t x_resolution;
  std::int32_t y_resolution;
  std::int32_t error_code;
  std::int32_t session_boundary;
  std::int32_t bits_per_pixel;
  std::int32_t lines_per_side;
  std::int32_t side_order;
};
static_assert(sizeof(DescriptorRecord) == 100);

struct BlockRecord {
  std::uint64_t filled;
  std::int32_t boundary;
  std::int32_t reserved;
  DescriptorRecord descriptor;
  std::uint32_t padding;
};
static_assert(sizeof(BlockRecord) == 120 && offsetof(BlockRecord, descriptor) == 16);

// At offset 0; the block table follows, the blocks start at data_offset.
struct RasterHeader {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t block_count;
  std::int32_t header_value;
  std::uint64_t block_size;
  std::uint64_t data_offset;
};
static_assert(sizeof(RasterHeader) == 32);

inline constexpr std::uint32_t kRasterMagic = 0x42525750;  // "PWRB"
inline constexpr std::uint32_t kRasterVersion = 1;
// Blocks start on a page boundary after the table.
inline constexpr std::uint64_t kRasterDataAlignment = 4096;
// The largest raster buffer the class makes.
inline constexpr std::uint64_t kMaxRasterBytes = (1ull << 30) + (1ull << 24);
// The size of a buffer made by CreateBuffer without a size.
inline constexpr std::uint64_t kDefaultBufferBytes = 16ull << 20;

constexpr std::uint64_t RasterDataOffset(std::uint32_t block_count) {
  const std::uint64_t table = sizeof(RasterHeader) + std::uint64_t{block_count} * sizeof(BlockRecord);
  return (table + kRasterDataAlignment - 1) / kRasterDataAlignment * kRasterDataAlignment;
}

}  // namespace pw::vbuffer
