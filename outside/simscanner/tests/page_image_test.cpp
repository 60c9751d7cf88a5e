// The synthetic page: tags read back in every pixel format, and the page looks like a document.
#include <gtest/gtest.h>

#include "simscanner/page_image.h"

namespace pw::simscanner {
namespace {

TEST(PageImage, TagsRoundTripInEveryFormat) {
  const struct {
    PixelKind kind;
    std::size_t bytes_per_200_pixels;
  } cases[] = {{PixelKind::Binary, 25}, {PixelKind::Gray8, 200}, {PixelKind::Gray16, 400},
               {PixelKind::Rgb24, 600}, {PixelKind::Rgb48, 1200}};
  for (const auto& c : cases) {
    LineFormat f;
    f.kind = c.kind;
    f.pixels = 200;
    f.top_lines = 7;
    const auto line = ExpectedLine(f, 0xBEEF, Side::Rear, 0x12345);
    ASSERT_EQ(line.size(), c.bytes_per_200_pixels);
    const auto tag = DecodeLineTag(f, line.data(), line.size());
    ASSERT_TRUE(tag.has_value()) << int(c.kind);
    EXPECT_EQ(*tag, (LineTag{0xBEEF, Side::Rear, 0x12345 + 7}));
  }
}

TEST(PageImage, InvertComplementsEveryByteAndTooShortLinesHaveNoTag) {
  LineFormat f;
  f.pixels = 300;
  const auto plain = ExpectedLine(f, 3, Side::Front, 10);
  f.invert = true;
  const auto inverted = ExpectedLine(f, 3, Side::Front, 10);
  for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(inverted[i], static_cast<std::uint8_t>(~plain[i]));

  LineFormat narrow;
  narrow.pixels = kTagPixels - 1;
  const auto line = ExpectedLine(narrow, 3, Side::Front, 10);
  EXPECT_FALSE(DecodeLineTag(narrow, line.data(), line.size()).has_value());
}

TEST(PageImage, LooksLikeALetterWithASheetNumberInItsHeader) {
  LineFormat f;
  f.kind = PixelKind::Gray8;
  f.pixels = 2550;  // 8.5 inches at 300 dpi
  const auto gray = [&](std::uint32_t line, std::uint32_t inch_x_1200) {
    return ExpectedLine(f, 0b1010000000000001, Side::Front, line)[inch_x_1200 * 300 / 1200];
  };
  // The top margin is paper right after the tag.
  const auto margin = ExpectedLine(f, 1, Side::Front, 10);
  for (std::size_t px = kTagPixels; px < margin.size(); ++px) ASSERT_GT(margin[px], 200) << px;
  // Header band (0.5 to 0.9 inch down): block k is dark when bit 15 - k of the sheet is set.
  const std::uint32_t header_line = 200;  // 0.67 inch
  EXPECT_LT(gray(header_line, 600 + 0 * 300 + 100), 100);
  EXPECT_GT(gray(header_line, 600 + 1 * 300 + 100), 150);
  EXPECT_LT(gray(header_line, 600 + 2 * 300 + 100), 100);
  EXPECT_LT(gray(header_line, 600 + 15 * 300 + 100), 100);
  // The body has text: some dark pixels on most text rows, paper between rows.
  int rows_with_ink = 0;
  for (std::uint32_t row = 0; row < 20; ++row) {
    const auto line = ExpectedLine(f, 1, Side::Front, 330 + row * 50 + 20);
    bool ink = false;
    for (std::size_t px = kTagPixels; px < line.size(); ++px) ink = ink || line[px] < 64;
    rows_with_ink += ink ? 1 : 0;
  }
  EXPECT_GE(rows_with_ink, 14);
  // Front and rear of one sheet differ.
  EXPECT_NE(ExpectedLine(f, 1, Side::Front, 400), ExpectedLine(f, 1, Side::Rear, 400));
}

}  // namespace
}  // namespace pw::simscanner
