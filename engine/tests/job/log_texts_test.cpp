// Texts of the debug log that callers and support staff look for: the SetNVRAMValue entry and the job's stage lists.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "pw5150/pw5150.h"
#include "status/status_pair.h"
#include "debug_log/debug_log.h"
#include "platform/registry/key.h"
#include "platform/root.h"
#include "support/opened_engine_fixture.h"
#include "support/debug_log_switch.h"

namespace pw::engine {
namespace {

std::filesystem::path LogFolder() { return platform::AreaFolder(platform::Area::Logs) / "texts"; }

class LogTexts : public testing::OpenedEngineTest {
 protected:
  void SetUp() override {
    OpenedEngineTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(pw::engine::testing::RestartDebugLogInto(LogFolder(), 1));
  }
  static std::string Log() {
    std::ifstream in(LogFolder() / "CVDrv.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(LogTexts, SetNvramValueEntryKeepsItsBlank) {
  const std::uint16_t value = 300;
  ASSERT_EQ(SetNVRAMValue(&value, sizeof value, 16), 1);
  const std::string log = Log();
  const std::size_t entry = log.find("=> SetNVRAMValue ");
  ASSERT_NE(entry, std::string::npos);
  const std::size_t end = log.find_first_of("\r\n", entry);
  EXPECT_EQ(log.substr(entry, end - entry), "=> SetNVRAMValue ");
}

TEST_F(LogTexts, StageListFollowsTheFrontCount) {
  server().LoadSheets({simscanner::SheetSpec{}});
  // At 200 dpi the device scans at 300 and the front chain scales.
  ScanParameter p = testing::GrayWindow(1200, 300, 1);
  p.XRes = p.YRes = 200;
  p.PixelNum = 800;
  p.LineNum = 200;
  ASSERT_EQ(SetScanParameterWhenWarm(p), 1) << LastError();
  ASSERT_EQ(StartScan(), 1) << LastError();
  std::vector<std::uint8_t> page(800 * 200);
  ASSERT_EQ(ReadScan(nullptr, page.data(), static_cast<std::uint32_t>(page.size())), 1) << LastError();
  EXPECT_EQ(StopScan(), 1);
  EXPECT_EQ(EndScanJob(), 1);
  const std::string log = Log();
  const std::size_t count = log.find("Front Page Image Process Count = ");
  ASSERT_NE(count, std::string::npos);
  const std::size_t next_line = log.find('\n', count) + 1;
  // The next line of the log (after its prefix) is the first stage.
  const std::size_t stage = log.find("ImageProcess Stage 0 : ", next_line);
  ASSERT_NE(stage, std::string::npos) << log.substr(count, 2000);
  EXPECT_LT(stage, log.find('\n', next_line));
}

// Tag 13 takes the buffer's first six bytes however large the buffer is; a smaller one is refused.
TEST_F(LogTexts, EndorserWordsTagIgnoresALargerBuffer) {
  const std::uint16_t words[4] = {1, 2, 3, 4};
  ClearStatusPairs();
  EXPECT_EQ(SetNVRAMValue(words, sizeof words, 13), 1) << LastError();
  EXPECT_EQ(SetNVRAMValue(words, 6, 13), 1) << LastError();
  EXPECT_EQ(SetNVRAMValue(words, 4, 13), 0);
  EXPECT_EQ(LastError(), 2005u);
}

}  // namespace
}  // namespace pw::engine
