// Whole ISIS batches from the simulated scanner through the real engine and the CORVANE plug-in in the host stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "isishost/batch_scan.h"
#include "isishost/messages.h"
#include "simscanner/page_image.h"
#include "simscanner/sheet.h"
#include "support/driver_fixture.h"
#include "support/simulated_scanner_fixture.h"

namespace pw::isis::testing {
namespace {

using simscanner::Side;

// Pages of 1.5 inches keep the batches short (and the 32-bit runs under the emulator quick).
std::vector<simscanner::SheetSpec> Sheets(std::uint32_t count) {
  simscanner::SheetSpec sheet;
  sheet.length = 450;
  return std::vector<simscanner::SheetSpec>(count, sheet);
}

class IsisBatch : public SimulatedScanner {
 protected:
  void SetUp() override {
    warmup_reads_ = 0;  // a warm lamp: no wait dialog holds the batch
    SimulatedScanner::SetUp();
    ASSERT_EQ(host_->Load(), 0);
    ASSERT_EQ(host_->StartDriver(), 0) << ReadFile(trace_);
  }
  void TearDown() override {
    if (host_) host_->EndDriver();
    SimulatedScanner::TearDown();
  }

  BatchResult Scan(BatchOptions options) {
    options.length = 400;
    options.width = 640;
    return ScanBatch(*host_, options);
  }
};

struct Expectation {
  simscanner::PixelKind kind;
};

// Every line of the page is the simulator's line of that sheet and side.
void ExpectSimulatorLines(const BatchPage& page, simscanner::PixelKind kind, std::uint32_t sheet, Side side) {
  simscanner::LineFormat format;
  format.kind = kind;
  format.pixels = page.pixels;
  ASSERT_EQ(simscanner::LineBytes(format), page.bytes_per_line);
  for (std::uint32_t line = 0; line < page.lines; ++line) {
    const auto expected = simscanner::ExpectedLine(format, sheet, side, line);
    ASSERT_EQ(0, std::memcmp(expected.data(), page.data.data() + line * page.bytes_per_line, expected.size()))
        << "line " << line << " of sheet " << sheet;
  }
}

TEST_F(IsisBatch, GreySimplexPagesAreTheScannersLines) {
  server_->LoadSheets(Sheets(2));
  BatchOptions options;
  options.kind = BatchKind::Grey;
  const BatchResult result = Scan(options);
  ASSERT_EQ(result.error, 0) << result.failed << "\n" << ReadFile(trace_);
  ASSERT_EQ(result.pages.size(), 2u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(result.pages[i].pixels, 640u);
    EXPECT_EQ(result.pages[i].lines, 400u);
    ExpectSimulatorLines(result.pages[i], simscanner::PixelKind::Gray8, i + 1, Side::Front);
  }
}

}  // namespace
}  // namespace pw::isis::testing
