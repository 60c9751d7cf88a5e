// Pages encoded beside the scan: every page lands in order, a failed page stops the rest, and progress reads as one line on a terminal or a line per page when piped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "page_writer.h"
#include "scan_progress.h"

namespace pw::scan {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

std::filesystem::path Root() { return std::getenv("PW5150_ROOT"); }

ScannedPage Page(std::uint32_t sheet, PageSide side) {
  ScannedPage page;
  page.sheet = sheet;
  page.side = side;
  page.width = 64;
  page.height = 48;
  page.bytes_per_pixel = 1;
  page.pixels = std::make_unique<std::uint8_t[]>(page.LineBytes() * page.height);
  return page;
}

TEST(PageWriter, WritesEveryPageInOrderWhileTheScanGoesOn) {
  std::vector<std::string> written;
  {
    PageWriter writer(Root(), [&](const ScannedPage&, const std::string& name, std::uintmax_t bytes) {
      EXPECT_GT(bytes, 0u);
      written.push_back(name);
    });
    for (std::uint32_t sheet = 1; sheet <= 3; ++sheet) {
      ASSERT_EQ(writer.Add(Page(sheet, PageSide::Front)), "");
      ASSERT_EQ(writer.Add(Page(sheet, PageSide::Rear)), "");
    }
    EXPECT_EQ(writer.Finish(), "");
  }
  EXPECT_EQ(written, (std::vector<std::string>{"page-001-front.png", "page-001-rear.png", "page-002-front.png",
                                               "page-002-rear.png", "page-003-front.png", "page-003-rear.png"}));
}

TEST(PageWriter, AFailedPageStopsTheRestAndIsReported) {
  // The second page's name is taken: it is never replaced, and the scan hears of it.
  std::fclose(std::fopen((Root() / "page-001-rear.png").c_str(), "w"));
  PageWriter writer(Root(), {});
  EXPECT_EQ(writer.Add(Page(1, PageSide::Front)), "");
  EXPECT_EQ(writer.Add(Page(1, PageSide::Rear)), "");
  const std::string failure = writer.Finish();
  EXPECT_THAT(failure, HasSubstr("page-001-rear.png"));
  EXPECT_EQ(writer.Add(Page(2, PageSide::Front)), failure);
  EXPECT_FALSE(std::filesystem::exists(Root() / "page-002-front.png"));
  EXPECT_EQ(std::filesystem::file_size(Root() / "page-001-rear.png"), 0u);
}

std::string Shown(bool terminal) {
  const std::filesystem::path file = Root() / (terminal ? "terminal.txt" : "pipe.txt");
  std::FILE* out = std::fopen(file.c_str(), "w");
  {
    ScanProgress progress(out, terminal);
    progress.PageWritten("page-001-front.png", 2548, 3300, 812 * 1024);
    progress.PageWritten("page-001-rear.png", 2548, 3300, 3 * 1024 * 1024 / 2);
    progress.Done();
  }
  std::fclose(out);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ScanProgress, OneUpdatingLineOnATerminalPlainLinesWhenPiped) {
  EXPECT_THAT(Shown(false), MatchesRegex("  page-001-front.png  2548 x 3300 pixels  812 KB  [0-9.]+ pages/min\n"
                                         "  page-001-rear.png  2548 x 3300 pixels  1.5 MB  [0-9.]+ pages/min\n"));
  const std::string terminal = Shown(true);
  EXPECT_EQ(std::count(terminal.begin(), terminal.end(), '\n'), 1);  // only the line's end
  EXPECT_THAT(terminal, HasSubstr("\r\033[K  2 page(s)  "));
  EXPECT_THAT(terminal, HasSubstr("last: page-001-rear.png  2548 x 3300 pixels  1.5 MB\n"));
  EXPECT_DOUBLE_EQ(ScanProgress::PagesPerMinute(30, std::chrono::seconds(20)), 90.0);
}

}  // namespace
}  // namespace pw::scan
