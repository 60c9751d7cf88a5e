// Scan jobs on the simulated scanner through the exports: refused parameters, a simplex page byte for byte, feeder status, and a cancelled job that ends.
#include <gtest/gtest.h>

#include <vector>

#include "pw5150/pw5150.h"
#include "pw5150/scan_job.h"
#include "pw5150/scan_read.h"
#include "scan/scan_job_state.h"
#include "simscanner/page_image.h"
#include "status/status_pair.h"
#include "support/opened_engine_fixture.h"

namespace pw::engine {
namespace {

constexpr std::uint16_t kPixels = 2480;  // 8.27 inches at 300 dpi
constexpr std::uint16_t kLines = 600;    // 2 inches

ScanParameter GreyWindow(std::uint16_t lines) { return testing::GrayWindow(kPixels, lines, 1); }

using JobOnSimulator = testing::OpenedEngineTest;

TEST_F(JobOnSimulator, RefusedParametersNeverStartAJob) {
  server().LoadSheets({simscanner::SheetSpec{}});
  ScanParameter p = GreyWindow(kLines);
  p.ScanMode = 5;
  EXPECT_EQ(SetScanParameterWhenWarm(p), 0);
  EXPECT_EQ(LastStatus(), 151u);
  EXPECT_EQ(LastError(), 2005u);

  ClearStatusPairs();
  EXPECT_EQ(StartScanJob(), 1);
  EXPECT_EQ(StartScan(), 0);
  EXPECT_EQ(LastError(), 2005u);
  EXPECT_FALSE(Job().APJobWorking);
  EXPECT_EQ(Job().pipes.front.read, nullptr);
  // The device was given back: the next export reaches it.
  std::uint8_t status = 0;
  EXPECT_EQ(GetADFStatus(&status), 1);
}

TEST_F(JobOnSimulator, FeederStatus) {
  std::uint8_t status = 0xFF;
  EXPECT_EQ(GetADFStatus(&status), 1);
  EXPECT_EQ(status & 1, 0);
  server().LoadSheets({simscanner::SheetSpec{}});
  EXPECT_EQ(GetADFStatus(&status), 1);
  EXPECT_EQ(status & 1, 1);
  EXPECT_EQ(Job().LastADFStatus, status);
  EXPECT_EQ(GetImprinterStatus(&status), 1);  // the USB transport has none
  EXPECT_EQ(status, 0);
}

TEST_F(JobOnSimulator, NoPaperFailsTheStart) {
  ASSERT_EQ(SetScanParameterWhenWarm(GreyWindow(kLines)), 1);
  EXPECT_EQ(StartScan(), 0);
  EXPECT_EQ(LastStatus(), 105u);
  EXPECT_EQ(LastError(), 2015u);
  EXPECT_FALSE(Job().APJobWorking);
}

TEST_F(JobOnSimulator, SimplexPageByteForByte) {
  const std::vector<std::uint32_t> sheets = server().LoadSheets({simscanner::SheetSpec{}});
  ASSERT_EQ(StartScanJob(), 1);
  ASSERT_EQ(SetScanParameterWhenWarm(GreyWindow(kLines)), 1);
  ASSERT_EQ(StartScan(), 1) << LastError();
  EXPECT_TRUE(Job().APJobWorking);

  std::vector<std::uint8_t> page(std::size_t{kPixels} * kLines);
  const std::uint32_t chunk = kPixels * 64;
  for (std::size_t at = 0; at < page.size(); at += chunk) {
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(chunk, page.size() - at));
    ASSERT_EQ(ReadScan(nullptr, page.data() + at, count), 1) << "at " << at << " error " << LastError();
  }
  const simscanner::LineFormat format{.kind = simscanner::PixelKind::Gray8, .pixels = kPixels};
  for (std::uint32_t line = 0; line < kLines; ++line) {
    const std::vector<std::uint8_t> expected = simscanner::ExpectedLine(format, sheets[0], simscanner::Side::Front, line);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), page.begin() + static_cast<std::ptrdiff_t>(line) * kPixels))
        << "line " << line;
  }
  EXPECT_EQ(StopScan(), 1) << LastError();
  // One sheet without batch scanning: the job is over and everything freed.
  EXPECT_FALSE(Job().APJobWorking);
  EXPECT_FALSE(Job().ThreadScanning);
  EXPECT_EQ(Job().JobBuffer, nullptr);
  EXPECT_EQ(Job().OwnedPipes[0], nullptr);
  EXPECT_EQ(EndScanJob(), 1);
}

// Separate duplex pages: the front page first, then its rear page from the rear pipe.
TEST_F(JobOnSimulator, DuplexSidesAsSeparatePages) {
  const std::vector<std::uint32_t> sheets = server().LoadSheets({simscanner::SheetSpec{}});
  ScanParameter p = GreyWindow(kLines);
  p.ScanMethod = 4;
  ASSERT_EQ(SetScanParameterWhenWarm(p), 1);
  const simscanner::LineFormat format{.kind = simscanner::PixelKind::Gray8, .pixels = kPixels};
  for (const simscanner::Side side : {simscanner::Side::Front, simscanner::Side::Rear}) {
    SCOPED_TRACE(side == simscanner::Side::Front ? "front" : "rear");
    ASSERT_EQ(StartScan(), 1) << LastError();
    EXPECT_TRUE(Job().TwoSided);
    EXPECT_FALSE(Job().PairedSides);
    std::vector<std::uint8_t> page(std::size_t{kPixels} * kLines);
    ASSERT_EQ(ReadScan(nullptr, page.data(), static_cast<std::uint32_t>(page.size())), 1) << LastError();
    for (std::uint32_t line = 0; line < kLines; line += 97) {
      const auto tag = simscanner::DecodeLineTag(format, page.data() + std::size_t{line} * kPixels, kPixels);
      ASSERT_TRUE(tag) << "line " << line << " bytes " << int{page[std::size_t{line} * kPixels]} << " "
                       << int{page[std::size_t{line} * kPixels + 1]} << " .. "
                       << int{page[std::size_t{line} * kPixels + kPixels - 1]};
      EXPECT_EQ(tag->sheet, sheets[0]);
      EXPECT_EQ(tag->side, side);
      EXPECT_EQ(tag->line, line);
    }
    EXPECT_EQ(StopScan(), 1) << LastError();
  }
  EXPECT_FALSE(Job().APJobWorking);  // one sheet without batch scanning: two pages
}

// A job ended in the middle of a page (the user closed the application):
// EndScanJob cancels, takes what the I/O thread still writes, and returns.
TEST_F(JobOnSimulator, EndScanJobInTheMiddleOfAPageEnds) {
  server().LoadSheets({simscanner::SheetSpec{}, simscanner::SheetSpec{}});
  ScanParameter p = GreyWindow(3000);
  p.EnableBatchScan = 1;
  ASSERT_EQ(SetScanParameterWhenWarm(p), 1);
  ASSERT_EQ(StartScan(), 1) << LastError();
  std::vector<std::uint8_t> some(kPixels * 10);
  ASSERT_EQ(ReadScan(nullptr, some.data(), static_cast<std::uint32_t>(some.size())), 1);
  EndScanJob();
  EXPECT_FALSE(Job().APJobWorking);
  EXPECT_FALSE(Job().ThreadScanning);
  EXPECT_FALSE(Job().IOThreadHandle.IsValid());

  // The device is free for the next job.
  ClearStatusPairs();
  server().LoadSheets({simscanner::SheetSpec{}});
  ASSERT_EQ(SetScanParameterWhenWarm(GreyWindow(kLines)), 1);
  EXPECT_EQ(StartScan(), 1) << LastError();
  EndScanJob();
}

// Unloading the engine with a job open ends the job first.
TEST_F(JobOnSimulator, TerminateDriverEndsAnOpenJob) {
  server().LoadSheets({simscanner::SheetSpec{}});
  ASSERT_EQ(SetScanParameterWhenWarm(GreyWindow(3000)), 1);
  ASSERT_EQ(StartScan(), 1) << LastError();
  EXPECT_EQ(TerminateDriver(), 1);
  EXPECT_FALSE(Job().APJobWorking);
  EXPECT_FALSE(Job().IOThreadHandle.IsValid());
  EXPECT_EQ(Job().JobBuffer, nullptr);
}

}  // namespace
}  // namespace pw::engine
