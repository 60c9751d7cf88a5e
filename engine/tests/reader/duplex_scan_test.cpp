// The read side under a real job: a duplex sheet from the simulated scanner, front page then rear page.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pw5150/pw5150.h"
#include "pw5150/scan_job.h"
#include "pw5150/scan_read.h"
#include "simscanner/page_image.h"
#include "simscanner/sheet.h"
#include "status/status_pair.h"
#include "support/opened_engine_fixture.h"

namespace pw::engine::testing {
namespace {

// Expected builds the page from kLines lines of this width, so each line the simulated sheet
// yields has kPixels gray bytes at 300 dpi.
constexpr std::uint16_t kPixels = 160;  // a multiple of the device's pixel unit
constexpr std::uint16_t kLines = 120;

// GrayWindow gives 8-bit gray at 300 dpi, with Width and Length equal to the pixel and line
// counts, and scan method 4.
pw5150::ScanParameter DuplexGray() { return GrayWindow(kPixels, kLines, 4); }

class DuplexScanTest : public OpenedEngineTest {
 protected:
  // ReadScan in uneven strips until the page-end bit, as a caller does.
  std::vector<std::uint8_t> ReadPage(std::uint8_t& bits) {
    std::vector<std::uint8_t> page;
    bits = 0;
    // The cap of 1000 calls turns a page end that never arrives into a failure rather than a hang.
    // The status bits are ORed across calls because the page-began and page-ended bits can come in
    // different calls.
    for (int calls = 0; calls < 1000 && (bits & pw5150::kPageEnded) == 0; ++calls) {
      // A 1000-byte strip does not divide evenly into whole lines, so strips end in the middle of
      // a line.
      std::vector<std::uint8_t> strip(1000);
      pw5150::IOStatus2 s{};
      s.pBuffer = strip.data();
      s.dwBufferSize = static_cast<std::uint32_t>(strip.size());
      // This flag asks for dwEffectiveOffset and dwEffectiveSize, so only page bytes are kept and
      // background padding after the page end is left out.
      s.dwFlags = pw5150::kReadEffectiveFields;
      // On a failed call, the bytes gathered so far are returned, and the comparison with Expected
      // then shows where the page broke off.
      if (ReadScanEx2(&s) != 1) {
        ADD_FAILURE() << "read failed: " << LastStatus() << "/" << LastError();
        break;
      }
      bits |= s.bStatus[0];
      page.insert(page.end(), strip.begin() + s.dwEffectiveOffset,
                  strip.begin() + s.dwEffectiveOffset + s.dwEffectiveSize);
    }
    return page;
  }

  // Expected rebuilds the page from simscanner's own line generator, so the format here must match
  // DuplexGray: Gray8, kPixels pixels, 300 dpi.
  static std::vector<std::uint8_t> Expected(std::uint32_t sheet, simscanner::Side side) {
    simscanner::LineFormat format;
    format.kind = simscanner::PixelKind::Gray8;
    format.pixels = kPixels;
    format.x_res = format.y_res = 300;
    std::vector<std::uint8_t> page;
    for (std::uint32_t l = 0; l < kLines; ++l) {
      const std::vector<std::uint8_t> line = simscanner::ExpectedLine(format, sheet, side, l);
      page.insert(page.end(), line.begin(), line.end());
    }
    return page;
  }
};

TEST_F(DuplexScanTest, TheRearPageFollowsTheWholeFrontPageByteForByte) {
  // The ids LoadSheets returns are what ExpectedLine needs to rebuild that sheet's lines.
  const std::vector<std::uint32_t> sheets = server().LoadSheets({simscanner::SheetSpec{}});
  ASSERT_EQ(StartScanJob(), 1);
  ASSERT_TRUE(SetScanParameterWhenWarm(DuplexGray())) << LastStatus() << "/" << LastError();

  ASSERT_EQ(StartScan(), 1) << LastStatus() << "/" << LastError();
  std::uint8_t bits = 0;
  const std::vector<std::uint8_t> front = ReadPage(bits);
  EXPECT_EQ(bits & 0x87, 0x87);  // began, ended, the rear page follows
  // GetEOPStatus reads 1 only once the page end has been handed to the caller.
  EXPECT_EQ(GetEOPStatus(), 1);
  EXPECT_EQ(front, Expected(sheets[0], simscanner::Side::Front));
  // The front page is stopped before the rear page is started, as a caller does between the two
  // pages of a sheet.
  EXPECT_EQ(StopScan(), 1) << LastStatus() << "/" << LastError();

  ASSERT_EQ(StartScan(), 1) << LastStatus() << "/" << LastError();
  // ReadPage clears bits itself, so the front page's bits do not carry over into the rear page's
  // check.
  const std::vector<std::uint8_t> rear = ReadPage(bits);
  EXPECT_EQ(bits & (pw5150::kPageBegan | pw5150::kPageEnded), pw5150::kPageBegan | pw5150::kPageEnded);
  EXPECT_EQ(rear, Expected(sheets[0], simscanner::Side::Rear));
  StopScan();
  EndScanJob();
}

TEST_F(DuplexScanTest, ALongColourRearPageArrivesAfterTheWholeFrontPage) {
  // Each side is far more than the job's read pipes hold at first: the rear
  // side must wait in the stack while the caller takes the whole front page.
  const std::vector<std::uint32_t> sheets = server().LoadSheets({simscanner::SheetSpec{}});
  ASSERT_EQ(StartScanJob(), 1);
  pw5150::ScanParameter p = DuplexGray();
  // Width and Length are in 1/300 inch, so at 600 dpi 2400 gives 4800 pixels (8 inches) and 3300
  // gives 6600 lines (11 inches), matching PixelNum and LineNum.
  p.ScanMode = 3;
  p.BitPerPixel = 24;
  p.XRes = p.YRes = 600;
  p.Width = 2400;
  p.PixelNum = 4800;
  p.Length = 3300;
  p.LineNum = 6600;
  ASSERT_TRUE(SetScanParameterWhenWarm(p)) << LastStatus() << "/" << LastError();
  simscanner::LineFormat format;
  format.kind = simscanner::PixelKind::Rgb24;
  format.pixels = p.PixelNum;
  format.x_res = format.y_res = 600;
  const std::size_t line_bytes = simscanner::LineBytes(format);
  // This is the exact page size: line_bytes × 6600 lines. Padding is never counted in total, since
  // only effective bytes are summed.
  const std::uint64_t page_bytes = std::uint64_t{line_bytes} * p.LineNum;

  for (const simscanner::Side side : {simscanner::Side::Front, simscanner::Side::Rear}) {
    SCOPED_TRACE(side == simscanner::Side::Front ? "front" : "rear");
    ASSERT_EQ(StartScan(), 1) << LastStatus() << "/" << LastError();
    // A strip holds 100 whole lines, far less than a 6600-line page, so each side takes many
    // calls.
    std::vector<std::uint8_t> strip(line_bytes * 100);
    std::vector<std::uint8_t> first_line, last_line;
    std::uint64_t total = 0;
    for (int calls = 0; calls < 10000; ++calls) {
      pw5150::IOStatus2 s{};
      s.pBuffer = strip.data();
      s.dwBufferSize = static_cast<std::uint32_t>(strip.size());
      s.dwFlags = pw5150::kReadEffectiveFields;
      ASSERT_EQ(ReadScanEx2(&s), 1) << LastStatus() << "/" << LastError();
      const std::size_t end = s.dwEffectiveOffset + s.dwEffectiveSize;
      // The first line is captured only from a call made while nothing has been counted yet.
      if (total == 0 && s.dwEffectiveSize >= line_bytes) {
        first_line.assign(strip.begin() + s.dwEffectiveOffset, strip.begin() + s.dwEffectiveOffset + line_bytes);
      }
      // The page may end in a call that brings no bytes of it.
      if (s.dwEffectiveSize >= line_bytes) last_line.assign(strip.begin() + end - line_bytes, strip.begin() + end);
      total += s.dwEffectiveSize;
      // Stopping on the page-end bit keeps the next side's bytes out of this side's total.
      if (s.bStatus[0] & pw5150::kPageEnded) break;
    }
    EXPECT_EQ(total, page_bytes);
    EXPECT_EQ(first_line, simscanner::ExpectedLine(format, sheets[0], side, 0));
    EXPECT_EQ(last_line, simscanner::ExpectedLine(format, sheets[0], side, p.LineNum - 1));
    StopScan();
  }
  EndScanJob();
}

}  // namespace
}  // namespace pw::engine::testing
