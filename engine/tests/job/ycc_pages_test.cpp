// Bolt YCC 4:2:2 pages from the simulated scanner through the exports: the engine's colour pages against the synthetic page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "model/color_transfer_type.h"
#include "model/scanner_family.h"
#include "platform/registry/key.h"
#include "platform/win_error.h"
#include "pw5150/pw5150.h"
#include "simscanner/page_image.h"
#include "status/status_pair.h"
#include "support/opened_engine_fixture.h"

namespace pw::engine {
namespace {

constexpr std::uint16_t kPixels = 800;
constexpr std::uint16_t kLines = 640;

using YccPages = testing::OpenedEngineTest;

// The colour transfer type for 300 dpi (byte 0) and the other resolutions (byte 1).
void WriteColorTransferType(std::uint32_t value) {
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, kTransferSizeKey), win::ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword(kColorTransferTypeValue, value), win::ERROR_SUCCESS);
}

// The device sends each pair of lines as luma per pixel and one colour
// difference pair per column, so colour is exact up to the conversion's
// rounding (at most 3 per channel) wherever a column's two lines agree; where
// they differ (a horizontal edge inside a pair) the shared colour blends them.
void ExpectPage(const std::vector<std::uint8_t>& page, std::uint32_t sheet, simscanner::Side side) {
  const simscanner::LineFormat format{.kind = simscanner::PixelKind::Rgb24, .pixels = kPixels};
  const std::size_t line_bytes = 3 * std::size_t{kPixels};
  std::uint64_t compared = 0;
  for (std::uint32_t line = 0; line < kLines; line += 2) {
    const auto first = simscanner::ExpectedLine(format, sheet, side, line);
    const auto second = simscanner::ExpectedLine(format, sheet, side, line + 1);
    for (std::uint32_t half = 0; half < 2; ++half) {
      const std::uint8_t* got = page.data() + (line + half) * line_bytes;
      const auto& expected = half == 0 ? first : second;
      // The line's tag, black and white only, arrives exact: the line is the right one.
      const auto tag = simscanner::DecodeLineTag(format, got, line_bytes);
      ASSERT_TRUE(tag.has_value()) << "line " << line + half;
      EXPECT_EQ(tag->line, line + half);
      EXPECT_EQ(tag->side, side);
      for (std::uint32_t x = 0; x < kPixels; ++x) {
        const std::size_t at = 3 * std::size_t{x};
        if (!std::equal(first.begin() + at, first.begin() + at + 3, second.begin() + at)) continue;
        ++compared;
        for (std::size_t c = 0; c < 3; ++c) {
          ASSERT_LE(std::abs(int{got[at + c]} - int{expected[at + c]}), 3)
              << "line " << line + half << " pixel " << x << " channel " << c;
        }
      }
    }
  }
  // Nearly every pixel lies inside a run of one colour over both lines of its pair.
  EXPECT_GT(compared, std::uint64_t{kPixels} * kLines * 9 / 10);
}

TEST_F(YccPages, BoltYcc422PagesMatchTheSyntheticPage) {
  WriteColorTransferType(0x0404);
  struct Case {
    const char* name;
    std::uint8_t method;
  } cases[] = {{"simplex", 1}, {"duplex", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint32_t> sheets = server().LoadSheets({simscanner::SheetSpec{}});
    pw5150::ScanParameter p = testing::GrayWindow(kPixels, kLines, c.method);
    p.ScanMode = 4;
    p.BitPerPixel = 24;
    ASSERT_EQ(SetScanParameterWhenWarm(p), 1) << LastStatus() << "/" << LastError();
    const std::vector<simscanner::Side> sides = c.method == 4
        ? std::vector<simscanner::Side>{simscanner::Side::Front, simscanner::Side::Rear}
        : std::vector<simscanner::Side>{simscanner::Side::Front};
    for (const simscanner::Side side : sides) {
      SCOPED_TRACE(side == simscanner::Side::Front ? "front" : "rear");
      ASSERT_EQ(StartScan(), 1) << LastStatus() << "/" << LastError();
      std::vector<std::uint8_t> page(3 * std::size_t{kPixels} * kLines);
      ASSERT_EQ(ReadScan(nullptr, page.data(), static_cast<std::uint32_t>(page.size())), 1) << LastError();
      ExpectPage(page, sheets[0], side);
      EXPECT_EQ(StopScan(), 1) << LastError();
    }
    EXPECT_EQ(EndScanJob(), 1);
    EXPECT_EQ(ColorTransferType(), 4u);
  }
}

}  // namespace
}  // namespace pw::engine
