// libPW5150LD.so scanning the simulated scanner through Control and Read: boundaries, metadata and every byte.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "lld/control_codes.h"
#include "platform/text.h"
#include "page_check.h"
#include "scanner_fixture.h"
#include "simscanner/page_image.h"
#include "simscanner/sheet.h"

namespace pw::lld::testing {
namespace {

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
      const bool described = read.ok || read.code == 68 || read.code == 69;
      const Block block = described ? BlockFromMeta(read.meta, read.boundary, read.code)
                                    : Block{read.boundary, read.code, {}, {}, {}, {}, {}, {}, {}, {}};
      last_meta_ = platform::Utf16ToUtf8(read.meta).value_or("?");
      blocks.push_back(block);
      image.insert(image.end(), read.bytes.begin(), read.bytes.end());
      if (read.ok && read.boundary != 1) {
        CheckImage(image, block, color, tags_);
        image.clear();
      }
      if (read.boundary == 6 || !read.ok) break;
    }
    return blocks;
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
namespace pw::lld::testing {
namespace {

// The metadata the HAL copies into each block's descriptor, field by field,
// for a simplex grey job of two sheets and a duplex colour sheet, with the
// frame moved from the corner so that Left and Top are exact numbers.
TEST_F(ScannerReadTest, MetadataFieldByField) {
  struct Expected {
    std::size_t block;  // index into the job's reads; the last one when npos
    std::vector<std::pair<const char*, const char*>> fields;
  };
  const struct {
    bool duplex, color;
    int sheets;
    std::vector<std::pair<const char*, const char*>> every;  // in every block
    std::vector<Expected> blocks;
  } jobs[] = {
      {false, false, 2,
       {{"ScanMode", "Simplex"}, {"OverScan", "Off"}, {"DocumentSource", "ADF"}, {"ImageSource", "Front1"},
        {"Stream", "Gray1"}, {"Pixels", "SingleChannel"}, {"Alignment", "1"}, {"Compression", "None"},
        {"LineOrder", "TopDown"}, {"PixelOrder", "LeftRight"}, {"PixelGender", "BlackIsZero"},
        {"BitOrder", "MSBFirst"}, {"BitsPerPixel", "8"}, {"X", "300"}, {"Y", "300"}, {"Top", "300"},
        {"Left", "150"}, {"Side", "Front"}},
       {{0, {{"Page", "1"}, {"Image", "1"}, {"ImageFromTheStream", "1"}, {"LineOffset", "0"}, {"Length", "0"}}},
        {std::string::npos, {{"Page", "2"}, {"Image", "2"}, {"ImageFromTheStream", "2"}}}}},
      {true, true, 1,
       {{"ScanMode", "Duplex"}, {"OverScan", "Off"}, {"DocumentSource", "ADF"}, {"Pixels", "RGB"},
        {"Interleave", "Pixel"}, {"Alignment", "1"}, {"Compression", "None"}, {"LineOrder", "TopDown"},
        {"PixelOrder", "LeftRight"}, {"PixelGender", "BlackIsZero"}, {"BitOrder", "MSBFirst"},
        {"BitsPerPixel", "24"}, {"X", "300"}, {"Y", "300"}, {"Top", "300"}, {"Left", "150"}, {"Page", "1"},
        {"ImageFromTheStream", "1"}},
       {{0, {{"Side", "Front"}, {"Image", "1"}, {"ImageSource", "Front1"}, {"Stream", "Color1"}}},
        {std::string::npos, {{"Side", "Back"}, {"Image", "2"}, {"ImageSource", "Back1"}, {"Stream", "Color2"}}}}},
  };
  int serial = 0;
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.duplex ? "duplex colour" : "simplex grey");
    server_.reset();
    StartScanner("LLDRDM0" + std::to_string(serial++));
    tags_ = server_->LoadSheets(std::vector<simscanner::SheetSpec>(static_cast<std::size_t>(job.sheets)));
    void* handle = Open();
    ASSERT_EQ(Lock(handle), 0u);
    std::u16string settings = FeederSettings(handle, job.duplex, job.color, 300);
    for (const auto& [from, to] : {std::pair{u"<Left Default=\"0\">0</Left>", u"<Left Default=\"0\">500</Left>"},
                                   std::pair{u"<Top Default=\"0\">0</Top>", u"<Top Default=\"0\">1000</Top>"}}) {
      for (std::size_t at = settings.find(from); at != std::u16string::npos; at = settings.find(from, at)) {
        settings.replace(at, std::u16string_view(from).size(), to);
      }
    }
    const ControlAnswer set = Control(handle, LLD_CC_SET_CURRENT, &settings);
    ASSERT_TRUE(set.code == 0 || set.code == 0x800C) << set.code;

    std::vector<std::u16string> metas;
    for (int i = 0; i < 1000; ++i) {
      const ReadAnswer read = ReadPastWarmUp(handle, 1 << 20);
      ASSERT_TRUE(read.ok) << read.code;
      metas.push_back(read.meta);
      if (read.boundary == 6) break;
    }
    ASSERT_GE(metas.size(), 2u);
    for (const std::u16string& meta : metas) {
      for (const auto& [element, value] : job.every) EXPECT_EQ(ElementText(meta, element), value) << element;
      // The estimate is the frame's length at the window's resolution.
      EXPECT_EQ(ElementText(meta, "EstimateLength"), "3300");
    }
    for (const Expected& expected : job.blocks) {
      const std::u16string& meta = expected.block == std::string::npos ? metas.back() : metas[expected.block];
      for (const auto& [element, value] : expected.fields) EXPECT_EQ(ElementText(meta, element), value) << element;
    }
    // The letter sheet ends 10 inches below the window's top edge.
    EXPECT_EQ(ElementText(metas.back(), "Length"), "3000");
    Close(handle);
  }
}

}  // namespace
}  // namespace pw::lld::testing
