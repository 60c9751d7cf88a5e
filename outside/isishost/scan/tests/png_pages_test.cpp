// The ISIS tool's page writer: pages in data messages of any size, read back as a viewer reads them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "page_png.h"
#include "png_read.h"

namespace pw::isis {
namespace {

using ::testing::HasSubstr;

std::filesystem::path Root() { return std::getenv("PW5150_ROOT"); }

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

BatchPage Layout(std::uint32_t pixels, std::uint32_t bits) {
  BatchPage page;
  page.pixels = pixels;
  page.bits = bits;
  page.bytes_per_line = (pixels * bits + 7) / 8;
  page.x_dpi = 300;
  page.y_dpi = 300;
  return page;
}

// Every byte differs from its neighbours, so a dropped, doubled or swapped byte shows.
std::vector<std::uint8_t> Bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Hands `data` over in messages of `chunk` bytes, as the driver's data messages come.
std::string Feed(PngPages& pages, const std::vector<std::uint8_t>& data, std::size_t chunk) {
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    if (std::string why = pages.Add(data.data() + at, std::min(chunk, data.size() - at)); !why.empty()) return why;
  }
  return {};
}

// Grey, colour and bilevel pages, in messages that split lines anywhere (one
// byte, a line and a bit, everything at once), come back pixel for pixel; a
// bilevel page's set bits are black. Odd widths: a bilevel line ends mid-byte.
TEST(PngPages, EveryPixelComesBackWhateverTheMessageSize) {
  const struct {
    std::uint32_t bits;
    std::size_t chunk;
  } cases[] = {{8, 1}, {8, 38}, {8, 1 << 20}, {24, 7}, {24, 1 << 20}, {1, 1}, {1, 6}, {1, 1 << 20}};
  const std::uint32_t pixels = 37;
  const std::uint32_t lines = 23;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, messages of " + std::to_string(c.chunk));
    const std::filesystem::path folder = Root() / ("pages-" + std::to_string(c.bits) + "-" + std::to_string(c.chunk));
    std::filesystem::create_directories(folder);
    std::vector<std::string> written;
    PngPages pages(folder, [&](const std::filesystem::path& file, std::uint32_t w, std::uint32_t h) {
      written.push_back(file.filename().string() + " " + std::to_string(w) + "x" + std::to_string(h));
    });
    const BatchPage layout = Layout(pixels, c.bits);
    const std::vector<std::uint8_t> data = Bytes(layout.bytes_per_line * lines);
    ASSERT_EQ(pages.Begin(layout), "");
    ASSERT_EQ(Feed(pages, data, c.chunk), "");
    ASSERT_EQ(pages.End(), "");
    EXPECT_EQ(written, std::vector<std::string>{"page-001.png 37x23"});
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"page-001.png"});

    const auto decoded = scan::testing::ReadPng(folder / "page-001.png");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, pixels);
    EXPECT_EQ(decoded->height, lines);
    EXPECT_EQ(decoded->color_type, c.bits == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY);
    std::vector<std::uint8_t> expected = data;
    if (c.bits == 1) {
      expected.clear();
      for (std::uint32_t y = 0; y < lines; ++y) {
        for (std::uint32_t x = 0; x < pixels; ++x) {
          const std::uint8_t byte = data[y * layout.bytes_per_line + x / 8];
          expected.push_back((byte & (0x80 >> (x % 8))) != 0 ? 0 : 255);
        }
      }
    }
    EXPECT_EQ(decoded->pixels, expected);
  }
}

// Pages are numbered in order; a page cut short or with no whole line leaves
// no file (and no hidden part) behind, and an existing page is never replaced.
TEST(PngPages, OnlyWholePagesStayAndNoneIsReplaced) {
  const std::filesystem::path folder = Root() / "pages";
  std::filesystem::create_directories(folder);
  PngPages pages(folder, {});
  const BatchPage layout = Layout(16, 8);
  const std::vector<std::uint8_t> data = Bytes(16 * 4);

  ASSERT_EQ(pages.Begin(layout), "");
  ASSERT_EQ(Feed(pages, data, 10), "");
  pages.Abandon();  // page 1: cut short
  ASSERT_EQ(pages.Begin(layout), "");
  ASSERT_EQ(pages.Add(data.data(), 15), "");
  EXPECT_THAT(pages.End(), HasSubstr("page-002.png is empty"));
  ASSERT_EQ(pages.Begin(layout), "");
  ASSERT_EQ(Feed(pages, data, 10), "");
  ASSERT_EQ(pages.End(), "");
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"page-003.png"});

  PngPages again(folder, {});
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(again.Begin(layout), "");
    ASSERT_EQ(Feed(again, data, 10), "");
    ASSERT_EQ(again.End(), "");
  }
  ASSERT_EQ(again.Begin(layout), "");
  ASSERT_EQ(Feed(again, data, 10), "");
  EXPECT_THAT(again.End(), HasSubstr("page-003.png"));
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"page-001.png", "page-002.png", "page-003.png"}));
}

// Layouts that make no PNG page are refused before any byte, and nothing is made.
TEST(PngPages, LayoutsWithoutAPageAreRefused) {
  const std::filesystem::path folder = Root() / "refused";
  std::filesystem::create_directories(folder);
  PngPages pages(folder, {});
  EXPECT_THAT(pages.Begin(Layout(0, 8)), HasSubstr("is empty"));
  EXPECT_THAT(pages.Begin(Layout(16, 4)), HasSubstr("has no PNG layout"));
  EXPECT_THAT(pages.Begin(Layout(16, 8)), "");
  pages.Abandon();
  PngPages nowhere(Root() / "missing", {});
  EXPECT_THAT(nowhere.Begin(Layout(16, 8)), HasSubstr("missing"));
  EXPECT_TRUE(FilesIn(folder).empty());
}

}  // namespace
}  // namespace pw::isis
