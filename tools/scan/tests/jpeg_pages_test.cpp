// pw5150-scan --mode jpeg: each page is written as .jpg, the scanner's JPEG as it arrived.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <jpeglib.h>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

std::vector<unsigned char> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The scanner compresses only what it scans natively; the host cannot scale a
// compressed page, so 200 dpi is refused before anything starts.
struct JpegCase {
  const char* name;
  std::uint16_t dpi;
  bool offered;
  std::uint32_t width;  // letter, widened to whole groups of 4 pixels
  std::uint32_t height;
};

void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.dpi << " dpi"; }

class ScanClientJpeg : public ::testing::TestWithParam<JpegCase> {};

TEST_P(ScanClientJpeg, PagesDecodeAtTheirSizeAndDensityOrTheResolutionIsRefused) {
  const JpegCase& c = GetParam();
  const std::filesystem::path out = std::filesystem::path(std::getenv("PW5150_ROOT")) / "jpeg-pages";
  const pw::scan::testing::ProgramRun run = pw::scan::testing::RunProgram(
      PW5150_SCAN_PROGRAM,
      "--sheets 1 --mode jpeg --resolution " + std::to_string(c.dpi) + " --output '" + out.string() + "'");
  if (!c.offered) {
    EXPECT_EQ(run.exit_code, 2) << run.output;
    EXPECT_NE(run.output.find("--mode jpeg scans at 300 or 600 dpi"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(out / "page-001-front.jpg"));
    return;
  }
  ASSERT_EQ(run.exit_code, 0) << run.output;
  for (const char* name : {"page-001-front.jpg", "page-001-rear.jpg"}) {
    SCOPED_TRACE(name);
    const std::vector<unsigned char> jpeg = Bytes(out / name);
    ASSERT_GT(jpeg.size(), 4u);
    // One whole JPEG image: start and end of image, nothing before or after.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(info.image_width, c.width);
    EXPECT_EQ(info.image_height, c.height);
    EXPECT_EQ(info.num_components, 3);
    // Viewers show the page at its true size.
    EXPECT_EQ(info.density_unit, 1);
    EXPECT_EQ(info.X_density, c.dpi);
    EXPECT_EQ(info.Y_density, c.dpi);
    // The whole page decodes, not just its header.
    jpeg_start_decompress(&info);
    std::vector<unsigned char> line(std::size_t{info.output_width} * static_cast<std::size_t>(info.output_components));
    JSAMPROW row = line.data();
    while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, &row, 1);
    jpeg_finish_decompress(&info);
    EXPECT_EQ(errors.num_warnings, 0);
    jpeg_destroy_decompress(&info);
  }
  EXPECT_FALSE(std::filesystem::exists(out / "page-001-front.png"));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ScanClientJpeg,
                         ::testing::Values(JpegCase{"Dpi200", 200, false, 0, 0},
                                           JpegCase{"Dpi300", 300, true, 2552, 3300},
                                           JpegCase{"Dpi600", 600, true, 5100, 6600}),
                         [](const ::testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.name); });

}  // namespace
