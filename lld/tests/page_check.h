// Checks a scanned image byte for byte against the simulated scanner's page, from the metadata of its last read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pw::lld::testing {

// What one read of the LLD reported, as the metadata document's texts.
struct Block {
  std::uint32_t boundary = 0;
  std::uint32_t code = 0;
  std::string page, image, side, line_offset, lines, length, width, bytes_per_line;
};

// The texts of a read's metadata document.
Block BlockFromMeta(std::u16string_view meta, std::uint32_t boundary, std::uint32_t code);

// Every byte of `image` is the simulator's byte of that sheet (`tags` are the
// sheets' numbers as the simulator prints them, by page), side and line,
// passed through the tone curve that the current settings send (one table per
// channel, which must map every value to one value, keep black and white, and
// never fall). `last` is the image's last read, which carries its length.
void CheckImage(const std::vector<std::uint8_t>& image, const Block& last, bool color,
                const std::vector<std::uint32_t>& tags);

}  // namespace pw::lld::testing
