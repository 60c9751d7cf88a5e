// Engine paths that only the simulated scanner's fuller device reaches, through the exports: flatbed, background.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "status/status_pair.h"
#include "pw5150/pw5150.h"
#include "scan/scan_job_state.h"
#include "simscanner/page_image.h"
#include "support/opened_engine_fixture.h"

namespace pw::engine {
namespace {

// One byte per grey pixel, so the page buffer holds 1200 × 500 = 600,000 bytes.
constexpr std::uint16_t kPixels = 1200;
constexpr std::uint16_t kLines = 500;

using SimulatedPaths = testing::OpenedEngineTest;

TEST_F(SimulatedPaths, FlatbedPageByteForByte) {
  // The returned sheet id lets ExpectedLine regenerate each line of the page the simulated flatbed
  // will scan.
  const std::uint32_t sheet = server().SetFlatbed(simscanner::SheetSpec{});
  // Method 0 asks for the flatbed, the source that the flatbed count checks at the end.
  ASSERT_EQ(SetScanParameterWhenWarm(testing::GrayWindow(kPixels, kLines, 0)), 1);
  ASSERT_EQ(StartScan(), 1) << LastError();
  std::vector<std::uint8_t> page(std::size_t{kPixels} * kLines);
  // One ReadScan call fills the whole page.
  ASSERT_EQ(ReadScan(nullptr, page.data(), static_cast<std::uint32_t>(page.size())), 1) << LastError();
  const simscanner::LineFormat format{.kind = simscanner::PixelKind::Gray8, .pixels = kPixels};
  for (std::uint32_t line = 0; line < kLines; ++line) {
    const auto expected = simscanner::ExpectedLine(format, sheet, simscanner::Side::Front, line);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), page.begin() + static_cast<std::ptrdiff_t>(line) * kPixels))
        << "line " << line;
  }
  EXPECT_EQ(StopScan(), 1) << LastError();
  EXPECT_EQ(EndScanJob(), 1);
  EXPECT_EQ(server().Status().flatbed_count, 1u);
}

}  // namespace
}  // namespace pw::engine
