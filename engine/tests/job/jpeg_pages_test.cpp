// JPEG pages from the simulated scanner through the exports: each decodes to the synthetic page within the codec's error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <vector>

#include "status/status_pair.h"
#include "pw5150/pw5150.h"
#include "pw5150/io_status2.h"
#include "simscanner/page_image.h"
#include "support/opened_engine_fixture.h"

namespace pw::engine {
namespace {

// 800 pixels by 640 lines: the window each case asks for, and the size every decoded page must
// have.
constexpr std::uint16_t kPixels = 800;
constexpr std::uint16_t kLines = 640;

// The page's compressed bytes, read in blocks until the page ends.
std::vector<std::uint8_t> ReadPage(std::uint32_t& announced_length) {
  std::vector<std::uint8_t> page;
  std::vector<std::uint8_t> buffer(256 * 1024);
  // The loop ends after the read whose status carries the page-ended bit. The cap of 10000 reads
  // turns a page that never ends into a test failure instead of a hang.
  for (int reads = 0; reads < 10000; ++reads) {
    pw5150::IOStatus2 io;
    // Fields the test does not set are zero, so each read starts from the same status block.
    std::memset(&io, 0, sizeof io);
    io.dwSize = pw5150::kIOStatus2Size;
    io.dwFlags = pw5150::kReadEffectiveFields;
    io.pBuffer = buffer.data();
    io.dwBufferSize = static_cast<std::uint32_t>(buffer.size());
    EXPECT_EQ(ReadScanEx2(&io), 1) << LastError();
    // Only dwEffectiveSize bytes of the 256 KiB buffer hold data, and a read may fill less than
    // the whole buffer.
    page.insert(page.end(), buffer.begin(), buffer.begin() + io.dwEffectiveSize);
    if ((io.bStatus[0] & pw5150::kPageEnded) != 0) {
      // The length the engine announces with the page end is handed back so the caller can compare
      // it with the bytes gathered.
      announced_length = io.dwJPEGResultLength;
      return page;
    }
  }
  ADD_FAILURE() << "the page never ended";
  return page;
}

struct Decoded {
  std::uint32_t width = 0, height = 0, components = 0;
  std::vector<std::uint8_t> pixels;
};

Decoded Decode(const std::vector<std::uint8_t>& jpeg) {
  Decoded out;
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  // If the header does not read, the result keeps zero sizes and no pixels, which the caller's
  // width check reports. The decompressor is destroyed on both paths.
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
    jpeg_start_decompress(&info);
    out.width = info.output_width;
    out.height = info.output_height;
    out.components = static_cast<std::uint32_t>(info.output_components);
    out.pixels.resize(std::size_t{out.width} * out.height * out.components);
    while (info.output_scanline < info.output_height) {
      // Each scanline is decoded straight into its place in the flat buffer, width x components
      // bytes per row.
      JSAMPROW row = out.pixels.data() + std::size_t{info.output_scanline} * out.width * out.components;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return out;
}

using JpegPages = testing::OpenedEngineTest;

// Mean and largest difference of a decoded page from the synthetic one.
void ExpectClose(const Decoded& page, simscanner::PixelKind kind, std::uint32_t sheet, simscanner::Side side) {
  const simscanner::LineFormat format{.kind = kind, .pixels = kPixels};
  // error sums the absolute difference of every byte and worst keeps the largest one. The mean
  // divides by width x height x components.
  std::uint64_t error = 0;
  int worst = 0;
  for (std::uint32_t line = 0; line < kLines; ++line) {
    const auto expected = simscanner::ExpectedLine(format, sheet, side, line);
    // The row stride is the length of one synthetic line, which matches a decoded row only when
    // width and components match the format.
    const std::uint8_t* got = page.pixels.data() + std::size_t{line} * expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const int d = std::abs(int{got[i]} - int{expected[i]});
      error += static_cast<std::uint64_t>(d);
      worst = std::max(worst, d);
    }
  }
  // Baseline JPEG at Annex K quality: a small mean error; edges of the synthetic marks ring more.
  EXPECT_LT(static_cast<double>(error) / static_cast<double>(page.pixels.size()), 6.0);
  EXPECT_LT(worst, 160);
}

TEST_F(JpegPages, EachPageDecodesToTheSyntheticPage) {
  struct Case {
    const char* name;
    std::uint8_t mode, bits, argument;
    simscanner::PixelKind kind;
    std::uint32_t components;
  } cases[] = {
      {"colour, Annex K tables sent", 7, 24, 0x80, simscanner::PixelKind::Rgb24, 3},
      {"colour, the device's tables", 7, 24, 50, simscanner::PixelKind::Rgb24, 3},
      {"grey", 11, 8, 0x80, simscanner::PixelKind::Gray8, 1},
  };
  // Each case loads a fresh sheet and ends its job, so no case reads another's page.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint32_t> sheets = server().LoadSheets({simscanner::SheetSpec{}});
    ScanParameter p = testing::GrayWindow(kPixels, kLines, 1);
    p.ScanMode = c.mode;
    p.BitPerPixel = c.bits;
    p.CompressionArgument = c.argument;
    ASSERT_EQ(SetScanParameterWhenWarm(p), 1) << LastStatus() << "/" << LastError();
    ASSERT_EQ(StartScan(), 1) << LastStatus() << "/" << LastError();
    std::uint32_t announced = 0;
    const std::vector<std::uint8_t> jpeg = ReadPage(announced);
    EXPECT_EQ(StopScan(), 1) << LastError();
    EXPECT_EQ(EndScanJob(), 1);
    EXPECT_EQ(announced, jpeg.size());
    const Decoded page = Decode(jpeg);
    ASSERT_EQ(page.width, kPixels);
    ASSERT_EQ(page.height, kLines);
    ASSERT_EQ(page.components, c.components);
    ExpectClose(page, c.kind, sheets[0], simscanner::Side::Front);
  }
}

// A duplex JPEG job: the device sends each side as a page of its own, front then rear.
TEST_F(JpegPages, DuplexSidesArriveAsPagesOfTheirOwn) {
  const std::vector<std::uint32_t> sheets = server().LoadSheets({simscanner::SheetSpec{}, simscanner::SheetSpec{}});
  // The window's third argument is 4 here, against 1 in the simplex cases. The loop then expects
  // four pages: the front and then the rear of each sheet in load order.
  ScanParameter p = testing::GrayWindow(kPixels, kLines, 4);
  p.ScanMode = 7;
  p.BitPerPixel = 24;
  p.CompressionArgument = 0x80;
  ASSERT_EQ(SetScanParameterWhenWarm(p), 1) << LastStatus() << "/" << LastError();
  for (const std::uint32_t sheet : sheets) {
    for (const simscanner::Side side : {simscanner::Side::Front, simscanner::Side::Rear}) {
      SCOPED_TRACE(side == simscanner::Side::Front ? "front" : "rear");
      ASSERT_EQ(StartScan(), 1) << LastStatus() << "/" << LastError();
      std::uint32_t announced = 0;
      const std::vector<std::uint8_t> jpeg = ReadPage(announced);
      EXPECT_EQ(StopScan(), 1) << LastError();
      EXPECT_EQ(announced, jpeg.size());
      const Decoded page = Decode(jpeg);
      ASSERT_EQ(page.width, kPixels);
      ASSERT_EQ(page.height, kLines);
      ExpectClose(page, simscanner::PixelKind::Rgb24, sheet, side);
    }
  }
  EXPECT_EQ(EndScanJob(), 1);
  // The server's duplex_count reads 2, one per sheet loaded.
  EXPECT_EQ(server().Status().duplex_count, 2u);
}

}  // namespace
}  // namespace pw::engine
