// Reads a PNG file back with libpng, as an image viewer would, for the tests of the scan client's pages.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

namespace pw::scan::testing {

struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int color_type = 0;  // PNG_COLOR_TYPE_GRAY or PNG_COLOR_TYPE_RGB
  int bit_depth = 0;
  std::vector<std::uint8_t> pixels;  // height rows of width x channels bytes
};

// Nullopt when the file is missing or libpng cannot decode it whole.
inline std::optional<DecodedPng> ReadPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  DecodedPng out;
  out.width = image.width;
  out.height = image.height;
  // The file's own format, read from its header for the checks.
  out.color_type = (image.format & PNG_FORMAT_FLAG_COLOR) != 0 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
  out.bit_depth = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0 ? 16 : 8;
  if ((image.format & PNG_FORMAT_FLAG_ALPHA) != 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) return std::nullopt;
  return out;
}

struct PhysicalSize {
  std::uint32_t x_per_unit = 0;
  std::uint32_t y_per_unit = 0;
  std::uint8_t unit = 0;  // 1: metre
};

// The pHYs chunk, read from the file's chunks as they stand; nullopt when it has none.
inline std::optional<PhysicalSize> ReadPhys(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[65536];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  const auto word = [&bytes](std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
  };
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = word(at);
    if (at + 12 + length > bytes.size()) break;
    if (std::equal(bytes.begin() + at + 4, bytes.begin() + at + 8, "pHYs") && length == 9) {
      return PhysicalSize{word(at + 8), word(at + 12), bytes[at + 16]};
    }
    at += 12 + length;
  }
  return std::nullopt;
}

}  // namespace pw::scan::testing
