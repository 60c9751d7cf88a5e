// Whole duplex batches from the simulated scanner through the engine's exports, checked byte for byte against the sheets it fed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver_session.h"
#include "engine_binding.h"
#include "platform/registry/registry.h"
#include "platform/root.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "scan_session.h"
#include "simscanner/device_options.h"
#include "simscanner/page_image.h"
#include "simscanner/sim_server.h"
#include "testing/simulated_device.h"

namespace pw::scan {
namespace {

using ::testing::HasSubstr;

// The serial number the simulator is started with, installed under and opened by in SetUp; all
// three uses must agree for the session to find the simulated scanner.
constexpr const char* kSerial = "BATCH0001";

// What the sink saw of one page: its place and how far it matched the sheet.
struct PageCheck {
  std::uint32_t sheet = 0;
  PageSide side = PageSide::Front;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Counts lines whose length or bytes differ from the simulator's rendering; it stays 0 for a
  // page whose sheet number has no tag, because no line of such a page is compared.
  std::uint32_t wrong_lines = 0;
  std::string first_wrong;  // where the first wrong line came from, by its tag
};

// Each test gets a fresh simulator, installed device, engine binding and open session, and checks_
// gathers one PageCheck per page the sink receives, in arrival order.
class WholeScan : public ::testing::Test {
 protected:
  void SetUp() override {
    simscanner::DeviceOptions options;
    options.serial = kSerial;
    server_ = std::make_unique<simscanner::SimServer>(options);
    Install();
    binding_ = std::make_unique<EngineBinding>(PW5150_ENGINE_LIBRARY);
    // engine() dereferences binding_, so the session can only be made once the binding exists.
    session_ = std::make_unique<DriverSession>(engine());
    session_->OpenScanner(UsbDeviceAddress(simscanner::kVendorId, simscanner::kProductId, kSerial));
  }

  void TearDown() override {
    if (HasFailure()) std::cerr << "engine log, last lines:\n" << EngineLogTail();
    // Released in reverse order of creation: the session holds the exports from the binding, so it
    // goes before the binding, and the simulator goes last.
    session_.reset();
    binding_.reset();
    server_.reset();
  }

  const EngineExports& engine() { return binding_->calls(); }

  // The class key the device layer finds the simulator by, and the engine's debug log on, unbuffered.
  void Install() {
    ASSERT_TRUE(pw::testing::InstallSimulatedDevice(kSerial));
    registry::Key log;
    ASSERT_EQ(log.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\TavroData\\TWAIN"), win::ERROR_SUCCESS);
    const std::filesystem::path log_folder = platform::AreaFolder(platform::Area::Logs) / "engine";
    std::filesystem::create_directories(log_folder);
    ASSERT_EQ(log.SetString(u"SAVEPATH", log_folder.string()), win::ERROR_SUCCESS);
    ASSERT_EQ(log.SetDword(u"DEBUGLEVEL", 1), win::ERROR_SUCCESS);
    ASSERT_EQ(log.SetDword(u"BUFFERED_LOG", 0), win::ERROR_SUCCESS);
  }

  // Returns at most the last 6000 bytes of the engine log, and an empty string when the log cannot
  // be read; a 10000-byte log gives its bytes from 4000 on.
  static std::string EngineLogTail() {
    std::ifstream in(platform::AreaFolder(platform::Area::Logs) / "engine" / "CVDrv.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return all.size() > 6000 ? all.substr(all.size() - 6000) : all;
  }

  // Scans the feeder, comparing every line of every page with the simulator's
  // own rendering of that sheet, side and line.
  BatchResult ScanAndCheck(const ScanSettings& settings, const std::vector<std::uint32_t>& tags) {
    // Built from the same settings the batch runs with, so the format below describes lines as the
    // engine delivers them.
    const pw5150::ScanParameter parameter = MakeScanParameter(settings);
    simscanner::LineFormat format;
    format.kind = settings.mode == ColorMode::Color ? simscanner::PixelKind::Rgb24 : simscanner::PixelKind::Gray8;
    format.pixels = parameter.PixelNum;
    format.x_res = parameter.XRes;
    format.y_res = parameter.YRes;
    // Left is scaled from 300-dpi units to pixels at XRes, in 32 bits: a Left of 150 at 600 dpi
    // gives 300 pixels.
    format.left_pixels = std::uint32_t{parameter.Left} * parameter.XRes / 300;
    // Captures tags, format and the fixture by reference, so it may only run during the ScanBatch
    // call below.
    const PageSink sink = [&](ScannedPage&& page) -> std::string {
      PageCheck check{page.sheet, page.side, page.width, page.height, 0, {}};
      // Sheet numbers are 1-based indexes into tags; a sheet 0 or past the last tag has no
      // rendering to compare with, and ExpectWholeSheets catches it by its sheet number instead.
      const bool known = page.sheet >= 1 && page.sheet <= tags.size();
      std::vector<std::uint8_t> expected(simscanner::LineBytes(format));
      for (std::uint32_t y = 0; known && y < page.height; ++y) {
        const auto side = page.side == PageSide::Front ? simscanner::Side::Front : simscanner::Side::Rear;
        simscanner::RenderLine(format, tags[page.sheet - 1], side, y, expected.data());
        // A length mismatch counts the line as wrong without comparing bytes.
        if (page.LineBytes() == expected.size() && std::memcmp(page.Line(y), expected.data(), expected.size()) == 0) {
          continue;
        }
        if (check.wrong_lines++ == 0) {
          // The decoded tag tells which sheet, side and line the wrong bytes came from, so a
          // shifted or swapped line can be told apart from damaged bytes.
          const auto tag = simscanner::DecodeLineTag(format, page.Line(y), page.LineBytes());
          check.first_wrong = "line " + std::to_string(y) + " holds " +
                              (tag ? "sheet " + std::to_string(tag->sheet) + " side " +
                                         std::to_string(static_cast<int>(tag->side)) + " line " +
                                         std::to_string(tag->line)
                                   : std::string("no tag"));
        }
      }
      checks_.push_back(check);
      return {};
    };
    return ScanBatch(engine(), settings, sink);
  }

  // Both sides of every sheet, in feeding order, every byte as the sheet holds it.
  void ExpectWholeSheets(std::uint32_t sheets, const std::vector<std::uint32_t>& lines, std::uint32_t width) {
    EXPECT_EQ(checks_.size(), 2 * sheets);
    // Bounded by both counts, so a run with too many pages does not read past lines; the count
    // itself is checked just above.
    for (std::uint32_t i = 0; i < checks_.size() && i < 2 * sheets; ++i) {
      const PageCheck& page = checks_[i];
      SCOPED_TRACE("page " + std::to_string(i));
      EXPECT_EQ(page.sheet, i / 2 + 1);
      EXPECT_EQ(page.side, i % 2 == 0 ? PageSide::Front : PageSide::Rear);
      EXPECT_EQ(page.width, width);
      EXPECT_EQ(page.height, lines[i / 2]);
      EXPECT_EQ(page.wrong_lines, 0u) << page.first_wrong;
    }
  }

  std::unique_ptr<simscanner::SimServer> server_;
  std::unique_ptr<EngineBinding> binding_;
  std::unique_ptr<DriverSession> session_;
  std::vector<PageCheck> checks_;
};

struct BatchCase {
  const char* name;
  ColorMode mode;
  std::vector<std::uint32_t> sheet_lengths;  // 1/300 inch; the window is letter (3300)
};

class WholeBatch : public WholeScan, public ::testing::WithParamInterface<BatchCase> {};

// A sheet shorter than the window ends its pages inside a read buffer; the
// letter sheets fill the window exactly.
TEST_P(WholeBatch, EveryByteOfEverySideMatchesTheSheetItCameFrom) {
  std::vector<simscanner::SheetSpec> sheets;
  for (const std::uint32_t length : GetParam().sheet_lengths) {
    sheets.emplace_back();
    sheets.back().length = length;
  }
  // The returned tags follow the order of the specs, which is the order the sink indexes them by
  // sheet number.
  const std::vector<std::uint32_t> tags = server_->LoadSheets(sheets);
  const ScanSettings settings{GetParam().mode, 300};
  const BatchResult result = ScanAndCheck(settings, tags);
  EXPECT_TRUE(result.ok) << result.failure;
  EXPECT_TRUE(result.notices.empty());
  // Every sheet is scanned duplex, so each gives two pages.
  EXPECT_EQ(result.pages, 2 * sheets.size());
  ExpectWholeSheets(static_cast<std::uint32_t>(sheets.size()), GetParam().sheet_lengths,
                    MakeScanParameter(settings).PixelNum);
  EXPECT_EQ(server_->Status().feeder_sheets, 0u);
}

// The lambda names each instance after its case, giving test names ending in Color and Gray.
INSTANTIATE_TEST_SUITE_P(ColorAndGray, WholeBatch,
                         ::testing::Values(BatchCase{"Color", ColorMode::Color, {3300, 2400, 3300}},
                                           BatchCase{"Gray", ColorMode::Gray, {3300, 3300, 1999}}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

TEST_F(WholeScan, AnEmptyFeederIsAClearFailureWithNoPages) {
  // No sheets are loaded, so the sink must never run and checks_ stays empty.
  const BatchResult result = ScanAndCheck(ScanSettings{ColorMode::Gray, 300}, {});
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.feeder_empty);
  EXPECT_THAT(result.failure, HasSubstr("feeder is empty"));
  EXPECT_EQ(result.pages, 0u);
  EXPECT_TRUE(checks_.empty());
}

// The sheets before the multifeed arrive whole; the multifeed is named with
// its sheet, and the batch ends (the job's EndScanJob returns, nothing hangs).
TEST_F(WholeScan, AMultifeedSheetIsReported) {
  std::vector<simscanner::SheetSpec> sheets(3);
  // The second spec, which the report must name as sheet 2.
  sheets[1].multifeed_at = 1500;
  const std::vector<std::uint32_t> tags = server_->LoadSheets(sheets);
  const BatchResult result = ScanAndCheck(ScanSettings{ColorMode::Gray, 300}, tags);
  // The multifeed may be reported as the failure or as a notice, so both are searched together.
  std::string reported = result.failure;
  for (const std::string& notice : result.notices) reported += "\n" + notice;
  EXPECT_THAT(reported, HasSubstr("sheet 2"));
  EXPECT_THAT(reported, HasSubstr("multifeed"));
  // Ending with or without a failure is accepted; only a failure must carry this status error.
  if (!result.ok) {
    EXPECT_EQ(result.status.error, 3101u) << result.failure;
  }
  // Only the first sheet's two pages are required; its default spec is expected to give full
  // 3300-line pages.
  ASSERT_GE(checks_.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(checks_[i].sheet, 1u);
    EXPECT_EQ(checks_[i].height, 3300u);
    EXPECT_EQ(checks_[i].wrong_lines, 0u) << checks_[i].first_wrong;
  }
  EXPECT_EQ(server_->Status().multifeed_count, 1u);
}

}  // namespace
}  // namespace pw::scan
