// Whole ISIS batches from the simulated scanner through the real engine and the CORVANE plug-in in the host stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "isishost/batch_scan.h"
#include "isishost/messages.h"
#include "isishost/simulated_site.h"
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

struct BatchCase {
  const char* name;
  BatchKind kind;
  std::int32_t scan_type;  // 3 simplex, 4 duplex
  std::optional<simscanner::PixelKind> lines;  // the simulator's lines, where the device makes the image
  std::uint32_t bytes_per_line;
  bool wide_only = false;  // the 32-bit build, under the emulator, skips it
};

// Two sheets in every kind the engine offers for this scanner, simplex and duplex:
// every page whole, in feeding order, and byte for byte the simulator's where nothing
// changes the lines.
TEST_F(IsisBatch, EveryKindSimplexAndDuplex) {
  const BatchCase cases[] = {
      {"grey simplex", BatchKind::Grey, 3, simscanner::PixelKind::Gray8, 640},
      {"grey duplex", BatchKind::Grey, 4, simscanner::PixelKind::Gray8, 640},
      {"line art simplex", BatchKind::LineArt, 3, simscanner::PixelKind::Binary, 80},
      {"halftone duplex", BatchKind::Halftone, 4, std::nullopt, 80},
      {"colour simplex", BatchKind::Colour, 3, simscanner::PixelKind::Rgb24, 1920},
      {"colour duplex", BatchKind::Colour, 4, simscanner::PixelKind::Rgb24, 1920, true},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wide_only && sizeof(void*) == 4) continue;
    const auto sheets = server_->LoadSheets(Sheets(2));
    BatchOptions options;
    options.kind = c.kind;
    options.scan_type = c.scan_type;
    options.halftone = "Dither 2";
    const BatchResult result = Scan(options);
    ASSERT_EQ(result.error, 0) << result.failed << "\n" << ReadFile(trace_);
    const bool duplex = c.scan_type == 4;
    ASSERT_EQ(result.pages.size(), duplex ? 4u : 2u) << ReadFile(trace_);
    for (std::uint32_t i = 0; i < result.pages.size(); ++i) {
      const BatchPage& page = result.pages[i];
      EXPECT_EQ(page.pixels, 640u);
      EXPECT_EQ(page.bytes_per_line, c.bytes_per_line);
      EXPECT_EQ(page.data.size(), std::size_t{c.bytes_per_line} * 400);
      const std::uint32_t sheet = sheets[duplex ? i / 2 : i];
      const Side side = duplex && i % 2 == 1 ? Side::Rear : Side::Front;
      if (c.lines) ExpectSimulatorLines(page, *c.lines, sheet, side);
    }
    if (c.kind == BatchKind::Halftone) {
      // The host's choice reaches the engine as its halftone pattern.
      EXPECT_NE(ReadFile(trace_).find("param->HTPatternNo : 2 "), std::string::npos);
    }
  }
}

// Letter chosen by the host is centred between the feeder's guides (8.55 inches),
// where the low-level driver places it too: 7/300 inch in.
TEST_F(IsisBatch, LetterIsCentredBetweenTheFeedersGuides) {
  char letter[] = "Letter - 8.5 x 11 in";
  ASSERT_EQ(host_->Send(kMsgSetText, 1294, reinterpret_cast<std::intptr_t>(letter)), 0);
  server_->LoadSheets(Sheets(1));
  BatchOptions options;
  options.length = 400;
  const BatchResult result = ScanBatch(*host_, options);
  ASSERT_EQ(result.error, 0) << result.failed;
  ASSERT_EQ(result.pages.size(), 1u);
  EXPECT_EQ(result.pages[0].pixels, 2544u);  // the zone's letter width at 300 dpi
  EXPECT_NE(ReadFile(trace_).find("param->Left : 7 "), std::string::npos) << ReadFile(trace_);
}

// The host asks for one byte, one line or odd amounts at a time: the pages stay the same bytes.
TEST_F(IsisBatch, RequestSizesDoNotChangeThePage) {
  for (std::uint32_t request : {65535u, 640u, 997u, 1u}) {
    SCOPED_TRACE(request);
    const auto sheets = server_->LoadSheets(Sheets(1));
    BatchOptions options;
    options.request = request;
    const std::uint64_t passed_on = host_->next_stage_bytes();
    const BatchResult result = Scan(options);
    ASSERT_EQ(result.error, 0) << result.failed;
    ASSERT_EQ(result.pages.size(), 1u);
    ASSERT_EQ(result.pages[0].data.size(), 640u * 400);
    EXPECT_EQ(host_->next_stage_bytes() - passed_on, 640u * 400);  // every delivered byte, once
    ExpectSimulatorLines(result.pages[0], simscanner::PixelKind::Gray8, sheets[0], Side::Front);
  }
}

// With LumGamma the feeder's pages go through the scanner's front and back tables, which the
// trace names, and every page start prepares its scaling between two "OpenScale" lines.
TEST_F(IsisBatch, ModelToneTablesAndScalingAreTraced) {
  std::string labels = "[English]\nLumGamma=1\n";
  WriteDriverLabels(labels);
  host_->EndDriver();
  ASSERT_EQ(host_->Load(), 0);
  ASSERT_EQ(host_->StartDriver(), 0);
  server_->LoadSheets(Sheets(1));
  std::filesystem::remove(trace_);  // this batch's lines only
  BatchOptions options;
  options.scan_type = 4;
  const BatchResult result = Scan(options);
  ASSERT_EQ(result.error, 0) << result.failed;
  ASSERT_EQ(result.pages.size(), 2u);
  const std::string trace = ReadFile(trace_);
  const auto count = [&trace](const std::string& text) {
    std::size_t n = 0;
    for (auto at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(": OpenScale"), 4u);
  EXPECT_GE(count("Apply Lumora front size table"), 1u);
  EXPECT_GE(count("Apply Lumora back size table"), 1u);
  EXPECT_EQ(count("Apply Lumora flatbed table"), 0u);
}

// DEBUGLEVEL 4 dumps each page as read; a next stage that fails makes the data message fail.
TEST_F(IsisBatch, RawDumpAndAFailingNextStage) {
  EnableTrace(4);
  host_->EndDriver();
  ASSERT_EQ(host_->Load(), 0);
  ASSERT_EQ(host_->StartDriver(), 0);
  server_->LoadSheets(Sheets(1));
  BatchOptions options;
  const BatchResult result = Scan(options);
  ASSERT_EQ(result.error, 0) << result.failed;
  const auto dump = trace_.parent_path() / "Raw_0001.tif";
  ASSERT_TRUE(std::filesystem::exists(dump));
  EXPECT_EQ(std::filesystem::file_size(dump), 192u + 640u * 400u);

  server_->LoadSheets(Sheets(1));
  host_->SetNextStageAnswer(-5);
  const BatchResult refused = Scan(options);
  EXPECT_EQ(refused.error, -5);
  EXPECT_EQ(refused.failed, "data");
  host_->SetNextStageAnswer(0);
  host_->Send(kMsgScanAheadClear);
}

}  // namespace
}  // namespace pw::isis::testing
