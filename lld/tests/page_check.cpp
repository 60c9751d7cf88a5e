// Checks a scanned image byte for byte against the simulated scanner's page.
#include "page_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "scanner_fixture.h"
#include "simscanner/page_image.h"
#include "simscanner/sheet.h"

namespace pw::lld::testing {
namespace {

// Where the feeder window starts across the paper path is the settings
// model's conversion (the page is centred in the feeder): the offset that
// makes the most bytes of a few lines agree, after which every byte counts.
std::uint32_t WindowLeft(simscanner::LineFormat format, const std::vector<std::uint8_t>& image, std::uint32_t lines,
                         std::uint32_t sheet, simscanner::Side side) {
  // The count of bytes in one image line. It fixes how each line is laid out in `image` and how
  // many bytes of each sampled line are compared.
  const std::size_t line_bytes = simscanner::LineBytes(format);
  std::size_t best = SIZE_MAX;
  std::uint32_t best_left = 0;
  // Each candidate offset from 0 to 299 is scored by its mismatching bytes. The strict `<` keeps
  // the smallest offset among ties. When `lines` is at most 100, no line is sampled, every score
  // is 0 and the result is 0.
  for (std::uint32_t left = 0; left < 300; ++left) {
    format.left_pixels = left;
    std::size_t wrong = 0;
    for (std::uint32_t line = 100; line < lines && line < 1000; line += 50) {
      const auto expected = simscanner::ExpectedLine(format, sheet, side, line);
      for (std::size_t i = 0; i < line_bytes; ++i) wrong += expected[i] != image[line * line_bytes + i];
    }
    if (wrong < best) {
      best = wrong;
      best_left = left;
    }
  }
  return best_left;
}

}  // namespace

Block BlockFromMeta(std::u16string_view meta, std::uint32_t boundary, std::uint32_t code) {
  Block block;
  block.boundary = boundary;
  block.code = code;
  block.page = ElementText(meta, "Page");
  block.image = ElementText(meta, "Image");
  block.side = ElementText(meta, "Side");
  block.line_offset = ElementText(meta, "LineOffset");
  block.lines = ElementText(meta, "NumberOfLines");
  block.length = ElementText(meta, "Length");
  block.width = ElementText(meta, "Width");
  block.bytes_per_line = ElementText(meta, "BytesPerLine");
  return block;
}

void CheckImage(const std::vector<std::uint8_t>& image, const Block& last, bool color,
                const std::vector<std::uint32_t>& tags) {
  simscanner::LineFormat format;
  format.kind = color ? simscanner::PixelKind::Rgb24 : simscanner::PixelKind::Gray8;
  // `stoul` throws on a width text that is not a number. The width in pixels and the 300 dpi
  // resolution together give the expected line size.
  format.pixels = static_cast<std::uint32_t>(std::stoul(last.width));
  format.x_res = format.y_res = 300;
  const std::size_t line_bytes = simscanner::LineBytes(format);
  // The line size worked out here must equal the read's reported `BytesPerLine` text exactly, or
  // the test stops before any byte is compared.
  ASSERT_EQ(std::to_string(line_bytes), last.bytes_per_line);
  const std::uint32_t lines = static_cast<std::uint32_t>(std::stoul(last.length));
  // The image must hold exactly `Length` whole lines, so `line * line_bytes + i` below never runs
  // past its end.
  ASSERT_EQ(image.size(), line_bytes * lines);
  // Only the text "Back" selects the rear side; any other side text is taken as the front.
  const auto side = last.side == "Back" ? simscanner::Side::Rear : simscanner::Side::Front;
  const auto page = static_cast<std::uint32_t>(std::stoul(last.page));
  // Pages count from 1, so page 3 reads `tags[2]`.
  ASSERT_LE(page, tags.size());
  const std::uint32_t sheet = tags[page - 1];
  format.left_pixels = WindowLeft(format, image, lines, sheet, side);
  const std::size_t channels = color ? 3 : 1;
  // One table per channel, mapping each expected byte value to the byte seen for it. An entry of
  // -1 means that value has not been met yet.
  std::array<std::array<int, 256>, 3> curve{};
  for (auto& table : curve) table.fill(-1);
  for (std::uint32_t line = 0; line < lines; ++line) {
    const auto expected = simscanner::ExpectedLine(format, sheet, side, line);
    const std::uint8_t* got = &image[line * line_bytes];
    for (std::size_t i = 0; i < line_bytes; ++i) {
      // The channel is the byte's position modulo the channel count. In colour, byte 4 falls to
      // channel 1; in grey every byte uses table 0.
      int& mapped = curve[i % channels][expected[i]];
      // The first byte seen for an expected value fixes the mapping. Every later byte with that
      // expected value must then match it, so each channel's curve maps one value to one value.
      if (mapped == -1) mapped = got[i];
      ASSERT_EQ(mapped, got[i]) << "sheet " << sheet << " " << last.side << " line " << line << " byte " << i;
    }
  }
  // Checks each channel's curve: black must stay 0 and white 255 where they were seen. Over the
  // values met, in order, the mapped bytes must never decrease; unseen values are skipped.
  for (const auto& table : curve) {
    EXPECT_TRUE(table[0] == -1 || table[0] == 0);
    EXPECT_TRUE(table[255] == -1 || table[255] == 255);
    int last_value = 0;
    for (const int value : table) {
      if (value == -1) continue;
      EXPECT_GE(value, last_value);
      last_value = value;
    }
  }
}

}  // namespace pw::lld::testing
