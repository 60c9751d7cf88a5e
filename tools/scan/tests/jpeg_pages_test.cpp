// pw5150-scan --mode jpeg: each page is written as .jpg, the scanner's JPEG as it arrived.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

TEST(ScanClientJpeg, PagesAreWrittenAsJpegFiles) {
  const std::filesystem::path out = std::filesystem::path(std::getenv("PW5150_ROOT")) / "jpeg-pages";
  const std::string command = std::string("'") + PW5150_SCAN_PROGRAM + "' --sheets 1 --mode jpeg --output '" +
                              out.string() + "' > '" + (out.string() + ".log") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(out.string() + ".log").rdbuf();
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
    EXPECT_EQ(info.image_width, 2552u);  // letter at 300 dpi, widened to whole groups of 4 pixels
    EXPECT_EQ(info.image_height, 3300u);
    EXPECT_EQ(info.num_components, 3);
    // Viewers show the page at its true size: 300 dots per inch.
    EXPECT_EQ(info.density_unit, 1);
    EXPECT_EQ(info.X_density, 300);
    EXPECT_EQ(info.Y_density, 300);
    jpeg_destroy_decompress(&info);
  }
  EXPECT_FALSE(std::filesystem::exists(out / "page-001-front.png"));
}

}  // namespace
