// Pages written as their strips arrive: every page lands whole or not at all, and progress reads as one line on a terminal or a line per page when piped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "page_writer.h"
#include "png_read.h"
#include "testing/child_process.h"
#include "scan_progress.h"

namespace pw::scan {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using pw::testing::ChildProcess;

std::filesystem::path Root() { return std::getenv("PW5150_ROOT"); }

PageStart Start(std::uint32_t sheet, PageSide side) {
  PageStart start;
  start.sheet = sheet;
  start.side = side;
  start.width = 64;
  start.bytes_per_pixel = 1;
  return start;
}

// 48 lines of 64 grey pixels, handed over in strips that split lines.
std::string WritePage(PageWriter& writer, std::uint32_t sheet, PageSide side) {
  const std::vector<std::uint8_t> lines(64 * 48, 0xEE);
  if (std::string failed = writer.Begin(Start(sheet, side)); !failed.empty()) return failed;
  for (std::size_t at = 0; at < lines.size(); at += 100) {
    const std::size_t size = std::min<std::size_t>(100, lines.size() - at);
    if (std::string failed = writer.Add(lines.data() + at, size); !failed.empty()) return failed;
  }
  return writer.End();
}

TEST(PageWriter, WritesEveryPageAsItsStripsArrive) {
  std::vector<std::string> written;
  PageWriter writer(Root(), [&](const PageStart&, const std::string& name, std::uint32_t lines, std::uintmax_t bytes) {
    EXPECT_EQ(lines, 48u);
    EXPECT_GT(bytes, 0u);
    written.push_back(name);
  });
  for (std::uint32_t sheet = 1; sheet <= 2; ++sheet) {
    ASSERT_EQ(WritePage(writer, sheet, PageSide::Front), "");
    ASSERT_EQ(WritePage(writer, sheet, PageSide::Rear), "");
  }
  EXPECT_EQ(written, (std::vector<std::string>{"page-001-front.png", "page-001-rear.png", "page-002-front.png",
                                               "page-002-rear.png"}));
  const auto png = testing::ReadPng(Root() / "page-002-rear.png");
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->width, 64u);
  EXPECT_EQ(png->height, 48u);
}

// Nothing of a page that did not end stays, and a taken name is never replaced.
TEST(PageWriter, AnUnfinishedOrRefusedPageLeavesNoFile) {
  std::fclose(std::fopen((Root() / "page-001-rear.png").c_str(), "w"));
  PageWriter writer(Root(), {});
  ASSERT_EQ(writer.Begin(Start(1, PageSide::Front)), "");
  const std::vector<std::uint8_t> line(64, 0);
  ASSERT_EQ(writer.Add(line.data(), line.size()), "");
  writer.Abandon();
  EXPECT_THAT(WritePage(writer, 1, PageSide::Rear), HasSubstr("page-001-rear.png"));
  EXPECT_EQ(std::filesystem::file_size(Root() / "page-001-rear.png"), 0u);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(Root())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"page-001-rear.png"});
}

// A disk that fills mid-page is named in plain words, and the page is not left half-written.
TEST(PageWriter, AFullDiskIsNamedAndLeavesNoPartialPage) {
  const std::filesystem::path folder = Root() / "full";
  std::filesystem::create_directories(folder);
  ChildProcess child = ChildProcess::Fork([&folder] {
    // Writes beyond 4 KB fail as on a full disk (EFBIG rather than ENOSPC).
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    PageWriter writer(folder, {});
    // Noise does not compress: the page is far larger than the limit.
    std::vector<std::uint8_t> noise(64 * 48 * 3);
    std::uint32_t state = 2463534242u;
    for (std::uint8_t& byte : noise) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      byte = static_cast<std::uint8_t>(state);
    }
    PageStart start = Start(1, PageSide::Front);
    start.bytes_per_pixel = 3;
    if (!writer.Begin(start).empty()) return 3;
    std::string failed = writer.Add(noise.data(), noise.size());
    if (failed.empty()) failed = writer.End();
    writer.Abandon();
    return failed.find("cannot write page-001-front.png in " + folder.string() + ": File too large") == 0 ? 0 : 4;
  });
  EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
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
