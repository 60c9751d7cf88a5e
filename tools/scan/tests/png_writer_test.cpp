// Pages as PNG files: what libpng reads back, names that keep the feeding order, and folders that never mix or lose pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "page_folder.h"
#include "png_filter.h"
#include "png_read.h"
#include "png_writer.h"

namespace pw::scan {
namespace {

using ::testing::HasSubstr;

// Every path these tests touch lies under the folder named by PW5150_ROOT. The listings below
// expect that folder to hold only what each test itself wrote.
std::filesystem::path Root() { return std::getenv("PW5150_ROOT"); }

// The pixel buffer holds LineBytes() times height bytes, the same size the round trip compares the
// decoded pixels against.
ScannedPage MakePage(std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel) {
  ScannedPage page;
  page.width = width;
  page.height = height;
  page.bytes_per_pixel = bytes_per_pixel;
  const std::size_t size = page.LineBytes() * height;
  // The loop below fills every byte. The i * 7 pattern repeats every 256 bytes, so i / 251 adds
  // one more every 251 bytes to stop rows lining up: byte 1 is 7, byte 251 is 1758 mod 256 = 222.
  page.pixels = std::make_unique<std::uint8_t[]>(size);
  // Every byte differs from its neighbours, so a swapped row or channel shows.
  for (std::size_t i = 0; i < size; ++i) page.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return page;
}

// Sorted because directory_iterator gives no fixed order, and the tests compare against fixed
// vectors.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Pairs a pixel size with the PNG color type libpng should report for a page of that size.
struct Format {
  std::uint32_t bytes_per_pixel;
  int color_type;
};

class PngRoundTrip : public ::testing::TestWithParam<Format> {};

TEST_P(PngRoundTrip, LibpngReadsBackEveryPixel) {
  // Fixes the process mask so that the 0644 expected at the end does not depend on the mask the
  // test runner starts with.
  umask(022);
  ScannedPage page = MakePage(37, 23, GetParam().bytes_per_pixel);  // odd sizes: no row padding hides
  // Unequal resolutions, so a pHYs chunk with its x and y swapped fails the checks below.
  page.x_dpi = 600;
  page.y_dpi = 300;
  const std::filesystem::path path = Root() / "page.png";
  ASSERT_EQ(WritePng(page, path), "");
  const auto decoded = testing::ReadPng(path);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 37u);
  EXPECT_EQ(decoded->height, 23u);
  EXPECT_EQ(decoded->color_type, GetParam().color_type);
  EXPECT_EQ(decoded->bit_depth, 8);
  EXPECT_TRUE(std::equal(decoded->pixels.begin(), decoded->pixels.end(), page.pixels.get()));
  // std::equal above walks only the decoded bytes, so this size check is what makes the comparison
  // an exact match.
  EXPECT_EQ(decoded->pixels.size(), page.LineBytes() * page.height);
  // The resolution in pixels per metre: 600 dpi is 23622, 300 dpi 11811.
  const auto phys = testing::ReadPhys(path);
  ASSERT_TRUE(phys.has_value());
  // 600 / 0.0254 is 23622.05 and 300 / 0.0254 is 11811.02.
  EXPECT_EQ(phys->x_per_unit, 23622u);
  EXPECT_EQ(phys->y_per_unit, 11811u);
  EXPECT_EQ(phys->unit, PNG_RESOLUTION_METER);
  EXPECT_EQ(FilesIn(Root()), std::vector<std::string>{"page.png"});  // no temporary file left behind
  // A page is the user's file like any other: readable by others as the umask allows.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            static_cast<std::filesystem::perms>(0644));
}

// The name lambda turns the two parameters into the suffixes Gray and Rgb on the test names.
INSTANTIATE_TEST_SUITE_P(GrayAndColor, PngRoundTrip,
                         ::testing::Values(Format{1, PNG_COLOR_TYPE_GRAY}, Format{3, PNG_COLOR_TYPE_RGB}),
                         [](const ::testing::TestParamInfo<Format>& info) {
                           return std::string(info.param.bytes_per_pixel == 1 ? "Gray" : "Rgb");
                         });

// Rows shorter than a block, of whole blocks and of blocks and a tail, in
// both pixel sizes, against the filter's definition.
TEST(PngFilter, EveryRowLengthIsFilteredByItsDefinition) {
  // Bytes i * 37 + 11 wrap modulo 256, so some left neighbours are larger than the byte they
  // precede.
  std::vector<std::uint8_t> row(70);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (const std::size_t bytes_per_pixel : {1u, 3u}) {
    // Every length from 0 to 70 is tried, the empty row included.
    for (std::size_t bytes = 0; bytes <= row.size(); ++bytes) {
      // One byte past the row is preset to 0xEE, so any write beyond `bytes` shows at the check
      // after the loop.
      std::vector<std::uint8_t> out(bytes + 1, 0xEE);
      FilterSub(row.data(), out.data(), bytes, bytes_per_pixel);
      for (std::size_t i = 0; i < bytes; ++i) {
        // The first bytes_per_pixel bytes have no left neighbour and count it as 0.
        const auto left = i < bytes_per_pixel ? 0 : row[i - bytes_per_pixel];
        // The difference is kept modulo 256: with 1 byte per pixel, byte 7 is 14 and byte 6 is
        // 233, so the filtered byte is 14 - 233 + 256 = 37.
        ASSERT_EQ(out[i], static_cast<std::uint8_t>(row[i] - left)) << bytes << " bytes, byte " << i;
      }
      EXPECT_EQ(out[bytes], 0xEE) << "written past " << bytes << " bytes";
    }
  }
}

// The temporary ofstream is flushed and closed at the end of its statement, before WritePng runs.
TEST(PngWriter, NeverReplacesAnExistingFile) {
  const std::filesystem::path path = Root() / "page-001-front.png";
  std::ofstream(path) << "an earlier page";
  EXPECT_THAT(WritePng(MakePage(4, 4, 1), path), HasSubstr("page-001-front.png"));
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier page");
  EXPECT_EQ(FilesIn(Root()), std::vector<std::string>{"page-001-front.png"});
}

// Two bytes per pixel, zero lines and a missing pixel buffer must each be refused with an error
// naming the target file.
TEST(PngWriter, RefusesWhatIsNoImageAndWritesNothing) {
  ScannedPage two_bytes = MakePage(4, 4, 2);
  ScannedPage no_lines = MakePage(4, 0, 3);
  ScannedPage no_pixels = MakePage(4, 4, 3);
  no_pixels.pixels.reset();
  for (const ScannedPage* page : {&two_bytes, &no_lines, &no_pixels}) {
    EXPECT_THAT(WritePng(*page, Root() / "bad.png"), HasSubstr("bad.png"));
  }
  // A missing parent folder is refused, not made. FilesIn then shows that nothing at all, not even
  // that folder, was created.
  EXPECT_THAT(WritePng(MakePage(4, 4, 1), Root() / "missing" / "page.png"), HasSubstr("missing"));
  EXPECT_TRUE(FilesIn(Root()).empty());
}

// Twelve sheets cross from 009 to 010. Unpadded numbers would sort "10" before "9", and "front"
// sorts before "rear".
TEST(PageFolder, NamesSortInFeedingOrder) {
  std::vector<std::string> fed;
  for (std::uint32_t sheet = 1; sheet <= 12; ++sheet) {
    fed.push_back(PageFileName(sheet, PageSide::Front));
    fed.push_back(PageFileName(sheet, PageSide::Rear));
  }
  EXPECT_EQ(fed.front(), "page-001-front.png");
  EXPECT_EQ(fed[1], "page-001-rear.png");
  EXPECT_TRUE(std::is_sorted(fed.begin(), fed.end()));
}

// Two calls in a row must give two distinct new folders directly under the scans folder, each of
// which PrepareFolder accepts.
TEST(PageFolder, RunFoldersAreNewAndUnderTheScanRoot) {
  const std::filesystem::path first = MakeRunFolder();
  const std::filesystem::path second = MakeRunFolder();
  EXPECT_NE(first, second);
  for (const auto& folder : {first, second}) {
    EXPECT_EQ(folder.parent_path(), Root() / "scans");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(PrepareFolder(folder), "");
  }
}

// PrepareFolder makes missing parents and tolerates files that are not pages. A single page-named
// file makes it refuse, and a path that is a plain file gets an error naming it.
TEST(PageFolder, ChosenFolderIsMadeButNeverMixedWithEarlierPages) {
  const std::filesystem::path folder = Root() / "a" / "b";
  EXPECT_EQ(PrepareFolder(folder), "");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  std::ofstream(folder / "notes.txt") << "not a page";
  EXPECT_EQ(PrepareFolder(folder), "");
  std::ofstream(folder / "page-003-rear.png") << "x";
  EXPECT_THAT(PrepareFolder(folder), HasSubstr("already holds scanned pages"));
  std::ofstream(Root() / "file") << "x";
  EXPECT_THAT(PrepareFolder(Root() / "file"), HasSubstr("file"));
}

}  // namespace
}  // namespace pw::scan
