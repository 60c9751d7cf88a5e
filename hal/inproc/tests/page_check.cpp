// The check of a scanned grey side against the simulated scanner's page.
#include "page_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "hal/coclasses.h"
#include "hal_session.h"

namespace pw::hal::testing {

// Matches the image against the simulator's lines in two passes. The first finds the left offset
// of the window across the paper; the second demands one consistent mapping from each expected
// byte to the byte that was scanned.
void CheckGreySide(const std::vector<std::uint8_t>& image, std::int32_t width, std::int32_t bytes_per_line,
                   std::int32_t lines, std::uint32_t sheet, simscanner::Side side) {
  simscanner::LineFormat format;
  format.kind = simscanner::PixelKind::Gray8;
  format.pixels = static_cast<std::uint32_t>(width);
  const std::size_t line_bytes = simscanner::LineBytes(format);
  // The page's stride must be exactly the packed grey line, and the image must be exactly that
  // many lines of it, before any line is indexed.
  ASSERT_EQ(static_cast<std::size_t>(bytes_per_line), line_bytes);
  const auto count = static_cast<std::uint32_t>(lines);
  ASSERT_EQ(image.size(), line_bytes * count);
  // Where the feeder window starts across the paper path: the offset at which the most bytes agree.
  std::size_t best = SIZE_MAX;
  for (std::uint32_t left = 0; left < 300; ++left) {
    simscanner::LineFormat trial = format;
    trial.left_pixels = left;
    std::size_t wrong = 0;
    for (std::uint32_t line = 50; line < count; line += 97) {
      const auto expected = simscanner::ExpectedLine(trial, sheet, side, line);
      for (std::size_t i = 0; i < line_bytes; ++i) wrong += expected[i] != image[line * line_bytes + i];
    }
    if (wrong < best) {
      best = wrong;
      format.left_pixels = left;
    }
  }
  // The index is the simulator's byte and the value is the byte scanned for it, -1 until first
  // seen. Two expected values may map to the same scanned byte, but one expected value may never
  // map to two.
  std::array<int, 256> curve{};
  curve.fill(-1);
  for (std::uint32_t line = 0; line < count; ++line) {
    const auto expected = simscanner::ExpectedLine(format, sheet, side, line);
    for (std::size_t i = 0; i < line_bytes; ++i) {
      int& mapped = curve[expected[i]];
      if (mapped == -1) mapped = image[line * line_bytes + i];
      ASSERT_EQ(mapped, image[line * line_bytes + i]) << "sheet " << sheet << " line " << line << " byte " << i;
    }
  }
  // Black and white, where they occur, must come through unchanged.
  EXPECT_TRUE(curve[0] == -1 || curve[0] == 0);
  EXPECT_TRUE(curve[255] == -1 || curve[255] == 255);
}

// Two sheets give four pages, the front then the rear of each: page 3, for example, must be the
// rear of sheet 2, checked against tags[1].
void ScanTwoSheetsAndCheck(simscanner::SimServer& server, IKELHAL& hal) {
  simscanner::SheetSpec short_sheet;
  short_sheet.length = 600;
  const std::vector<std::uint32_t> tags = server.LoadSheets({short_sheet, short_sheet});
  std::vector<scan::ScannedPage> pages;
  const scan::BatchResult result = scan::ScanBatchThroughHal(
      hal, kScannerCoclasses[0], {scan::ColorMode::Gray, 300}, [&](scan::ScannedPage&& page) {
        pages.push_back(std::move(page));
        return std::string();
      });
  ASSERT_TRUE(result.ok) << result.failure;
  ASSERT_EQ(pages.size(), 4u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    const scan::ScannedPage& page = pages[i];
    EXPECT_EQ(page.sheet, i / 2 + 1);
    EXPECT_EQ(page.side, i % 2 == 0 ? scan::PageSide::Front : scan::PageSide::Rear);
    const std::vector<std::uint8_t> image(page.pixels.get(), page.pixels.get() + page.LineBytes() * page.height);
    CheckGreySide(image, static_cast<std::int32_t>(page.width), static_cast<std::int32_t>(page.LineBytes()),
                  static_cast<std::int32_t>(page.height), tags[page.sheet - 1],
                  page.side == scan::PageSide::Front ? simscanner::Side::Front : simscanner::Side::Rear);
  }
}

}  // namespace pw::hal::testing
