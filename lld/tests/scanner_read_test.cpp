// libPW5150LD.so scanning the simulated scanner through Control and Read: boundaries, metadata and every byte.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "lld/control_codes.h"
#include "platform/text.h"
#include "scanner_fixture.h"
#include "simscanner/page_image.h"
#include "simscanner/sheet.h"

namespace pw::lld::testing {
namespace {

struct Block {
  std::uint32_t boundary = 0;
  std::uint32_t code = 0;
  std::string page, image, side, line_offset, lines, length, width, bytes_per_line;
};

class ScannerReadTest : public ScannerFixture {
 protected:
  // Reads one job to level 6; every image's bytes are checked against the
  // simulator's page. Returns the blocks.
  std::vector<Block> ReadJob(void* handle, bool color, std::size_t capacity = 1 << 20) {
    std::vector<Block> blocks;
    std::vector<std::uint8_t> image;
    for (int guard = 0; guard < 10000; ++guard) {
      const ReadAnswer read = Read(handle, capacity);
      if (read.code == 0x800B && blocks.empty()) {
        // The lamp warms up: the job starts again after a pause.
        ++warming_;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      Block block;
      block.boundary = read.boundary;
      block.code = read.code;
      if (read.ok || read.code == 68 || read.code == 69) {
        block.page = ElementText(read.meta, "Page");
        block.image = ElementText(read.meta, "Image");
        block.side = ElementText(read.meta, "Side");
        block.line_offset = ElementText(read.meta, "LineOffset");
        block.lines = ElementText(read.meta, "NumberOfLines");
        block.length = ElementText(read.meta, "Length");
        block.width = ElementText(read.meta, "Width");
        block.bytes_per_line = ElementText(read.meta, "BytesPerLine");
      }
      last_meta_ = platform::Utf16ToUtf8(read.meta).value_or("?");
      blocks.push_back(block);
      image.insert(image.end(), read.bytes.begin(), read.bytes.end());
      if (read.ok && read.boundary != 1) {
        CheckImage(image, block, color);
        image.clear();
      }
      if (read.boundary == 6 || !read.ok) break;
    }
    return blocks;
  }

  // Where the feeder window starts across the paper path is the settings
  // model's conversion (the page is centred in the feeder): the offset that
  // makes the most bytes of a few lines agree, after which every byte counts.
  static std::uint32_t WindowLeft(simscanner::LineFormat format, const std::vector<std::uint8_t>& image,
                                  std::uint32_t lines, std::uint32_t sheet, simscanner::Side side) {
    const std::size_t line_bytes = simscanner::LineBytes(format);
    std::size_t best = SIZE_MAX;
    std::uint32_t best_left = 0;
    for (std::uint32_t left = 0; left < 300; ++left) {
      format.left_pixels = left;
      std::size_t wrong = 0;
      for (std::uint32_t line = 100; line < lines && line < 1000; line += 50) {
        const auto expected = simscanner::ExpectedLine(format, sheet, side, line);
        for (std::size_t i = 0; i < line_bytes; ++i) wrong += expected[i] != image[line * line_bytes + i];
      }
      if (wrong < best) {
        best = wrong;
        best_left = left;
      }
    }
    return best_left;
  }

  // Every byte of the image is the simulator's byte of that sheet, side and
  // line, passed through the tone curve that the current settings send (one
  // table per channel, which must map every value to one value, keep black
  // and white, and never fall).
  void CheckImage(const std::vector<std::uint8_t>& image, const Block& block, bool color) {
    simscanner::LineFormat format;
    format.kind = color ? simscanner::PixelKind::Rgb24 : simscanner::PixelKind::Gray8;
    format.pixels = static_cast<std::uint32_t>(std::stoul(block.width));
    format.x_res = format.y_res = 300;
    const std::size_t line_bytes = simscanner::LineBytes(format);
    ASSERT_EQ(std::to_string(line_bytes), block.bytes_per_line);
    const std::uint32_t lines = static_cast<std::uint32_t>(std::stoul(block.length));
    ASSERT_EQ(image.size(), line_bytes * lines);
    const auto side = block.side == "Back" ? simscanner::Side::Rear : simscanner::Side::Front;
    const auto page = static_cast<std::uint32_t>(std::stoul(block.page));
    ASSERT_LE(page, tags_.size());
    const std::uint32_t sheet = tags_[page - 1];
    format.left_pixels = WindowLeft(format, image, lines, sheet, side);
    const std::size_t channels = color ? 3 : 1;
    std::array<std::array<int, 256>, 3> curve{};
    for (auto& table : curve) table.fill(-1);
    for (std::uint32_t line = 0; line < lines; ++line) {
      const auto expected = simscanner::ExpectedLine(format, sheet, side, line);
      const std::uint8_t* got = &image[line * line_bytes];
      for (std::size_t i = 0; i < line_bytes; ++i) {
        int& mapped = curve[i % channels][expected[i]];
        if (mapped == -1) mapped = got[i];
        ASSERT_EQ(mapped, got[i]) << "sheet " << sheet << " " << block.side << " line " << line << " byte " << i;
      }
    }
    for (const auto& table : curve) {
      EXPECT_TRUE(table[0] == -1 || table[0] == 0);
      EXPECT_TRUE(table[255] == -1 || table[255] == 255);
      int last = 0;
      for (const int value : table) {
        if (value == -1) continue;
        EXPECT_GE(value, last);
        last = value;
      }
    }
  }

  std::string last_meta_;
  int warming_ = 0;
  std::vector<std::uint32_t> tags_;  // the sheets' numbers as the simulator prints them

  void* OpenLocked(bool duplex, bool color) {
    void* handle = Open();
    EXPECT_EQ(Lock(handle), 0u);
    const std::u16string settings = FeederSettings(handle, duplex, color, 300);
    const ControlAnswer set = Control(handle, LLD_CC_SET_CURRENT, &settings);
    EXPECT_TRUE(set.ok) << set.code;
    return handle;
  }
};

TEST_F(ScannerReadTest, SimplexGreyOverTwoSheets) {
  StartScanner("LLDRD001");
  tags_ = server_->LoadSheets({simscanner::SheetSpec{}, simscanner::SheetSpec{}});
  void* handle = OpenLocked(false, false);
  const std::vector<Block> blocks = ReadJob(handle, false, 256 * 1024);
  ASSERT_GE(blocks.size(), 4u) << blocks.front().code << " " << last_meta_;
  std::vector<std::uint32_t> ends;
  for (const Block& block : blocks) {
    EXPECT_EQ(block.code, 0u);
    if (block.boundary != 1) ends.push_back(block.boundary);
  }
  EXPECT_EQ(ends, (std::vector<std::uint32_t>{3, 6}));
  EXPECT_EQ(blocks.front().page, "1");
  EXPECT_EQ(blocks.front().line_offset, "0");
  EXPECT_EQ(blocks.front().length, "0");
  EXPECT_EQ(blocks.back().page, "2");
  EXPECT_EQ(blocks.back().image, "2");
  Close(handle);
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

class ScannerJobTest : public ScannerReadTest {};

TEST_F(ScannerJobTest, DuplexColourSheetReportsFrontThenBack) {
  StartScanner("LLDRD002");
  tags_ = server_->LoadSheets({simscanner::SheetSpec{}});
  void* handle = OpenLocked(true, true);
  const std::vector<Block> blocks = ReadJob(handle, true);
  std::vector<std::pair<std::uint32_t, std::string>> ends;
  for (const Block& block : blocks) {
    EXPECT_EQ(block.code, 0u);
    EXPECT_EQ(block.page, "1");
    if (block.boundary != 1) ends.emplace_back(block.boundary, block.side + "/" + block.image);
  }
  EXPECT_EQ(ends, (std::vector<std::pair<std::uint32_t, std::string>>{{2, "Front/1"}, {6, "Back/2"}}));
  Close(handle);
}

TEST_F(ScannerJobTest, EmptyFeederEndsTheJobWithItsCode) {
  StartScanner("LLDRD003");
  void* handle = OpenLocked(false, false);
  ReadAnswer read;
  for (int i = 0; i < 100; ++i) {
    read = Read(handle, 65536);
    if (read.code != 0x800B) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.code, 7u);
  EXPECT_EQ(read.boundary, 6u);
  EXPECT_TRUE(read.bytes.empty());
  // No job ran: no background data is handed out.
  std::vector<std::uint8_t> background(1 << 20);
  std::size_t size = background.size();
  EXPECT_EQ(Control(handle, LLD_CC_GET_BACKGROUND_DATA, nullptr, nullptr, 0, background.data(), &size).code,
            0x8007u);
  Close(handle);
}

// A jam mid-sheet ends the job with its code; the engine's job is closed, so
// the next job starts clean and scans its own sheets.
// A fault ends the job at level 6 with its code and no bytes.
TEST_F(ScannerJobTest, FaultsEndTheJobWithTheirCodes) {
  const struct {
    const char* what;
    bool jam, multifeed, cover;
    std::uint32_t code;
  } cases[] = {
      {"jam", true, false, false, 2},
      {"multifeed", false, true, false, 10},
      {"cover open", false, false, true, 4},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.reset();
    StartScanner("LLDRF00" + std::to_string(serial++));
    simscanner::SheetSpec sheet;
    if (c.jam) sheet.jam_at = 1200;
    if (c.multifeed) sheet.multifeed_at = 1200;
    tags_ = server_->LoadSheets({sheet});
    if (c.cover) server_->SetCoverOpen(true);
    void* handle = OpenLocked(false, false);
    const std::vector<Block> blocks = ReadJob(handle, false);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.back().code, c.code);
    EXPECT_EQ(blocks.back().boundary, 6u);
    Close(handle);
  }
}

TEST_F(ScannerJobTest, JamEndsTheJobAndTheNextOneStartsClean) {
  StartScanner("LLDRD004");
  simscanner::SheetSpec jammed;
  jammed.jam_at = 1200;
  server_->LoadSheets({jammed});
  void* handle = OpenLocked(false, false);
  const std::vector<Block> first = ReadJob(handle, false);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back().code, 2u);
  EXPECT_EQ(first.back().boundary, 6u);

  server_->ClearJam();
  server_->ClearFeeder();
  tags_ = server_->LoadSheets({simscanner::SheetSpec{}});
  const std::vector<Block> second = ReadJob(handle, false);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.back().code, 0u);
  EXPECT_EQ(second.back().boundary, 6u);
  EXPECT_EQ(second.back().page, "1");

  // This job's background raster and its last metadata are handed out.
  std::size_t size = 0;
  std::vector<std::uint8_t> background(1);
  const ControlAnswer probe =
      Control(handle, LLD_CC_GET_BACKGROUND_DATA, nullptr, nullptr, 0, background.data(), &size);
  EXPECT_EQ(probe.code, 0x8005u);
  Close(handle);
}

}  // namespace
}  // namespace pw::lld::testing
