// ReadImageData against the fake engine: whole lines, an early page end, the over-scan drain, and a window without line size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "binding_fixture.h"
#include "lld/lld_errors.h"

namespace pw::lld::testing {
namespace {

using ::testing::ElementsAre;

class ReadImageTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    const std::u16string path = UsbPath(u"IMG0001");
    Install(path);
    Bind();
    ASSERT_TRUE(Load(path));
  }

  // A feeder window of `lines` lines of `bytes_per_line` bytes.
  static WindowDescription Window(std::uint32_t bytes_per_line, std::uint16_t lines, std::uint32_t estimate,
                                  std::uint32_t flags) {
    WindowDescription window{};
    window.ScanParameter.ScanMethod = 1;
    window.ScanParameter.LineNum = lines;
    window.BytesPerLine = bytes_per_line;
    window.EstimateLength = estimate;
    window.WindowFlags = flags;
    return window;
  }

  // A page whose byte i is i modulo 251, so that what arrives shows where it came from.
  static fake::Page PageOf(std::uint32_t bytes, std::uint32_t bytes_per_line) {
    fake::Page page;
    page.bytes.resize(bytes);
    for (std::uint32_t i = 0; i < bytes; ++i) page.bytes[i] = static_cast<std::uint8_t>(i % 251);
    page.bytes_per_line = bytes_per_line;
    return page;
  }

  struct Result {
    bool ok;
    std::uint32_t delivered = 0;
    std::uint32_t lines = 0;
    bool end = false;
  };

  Result ReadOnce(std::vector<std::uint8_t>& buffer) {
    Result r{};
    bool cancel = true;
    r.ok = binding_->ReadImageData(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &r.delivered, &r.lines,
                                   &r.end, &cancel);
    EXPECT_FALSE(cancel);
    return r;
  }
};

TEST_F(ReadImageTest, WholeLinesOnly) {
  ASSERT_TRUE(binding_->SetWindow(Window(300, 10, 10, 0)));
  script().AddPage(PageOf(3000, 300));
  std::vector<std::uint8_t> buffer(1000, 0xEE);

  const Result first = ReadOnce(buffer);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.delivered, 900u);
  EXPECT_EQ(first.lines, 3u);
  EXPECT_FALSE(first.end);
  EXPECT_EQ(buffer[899], 899 % 251);
  EXPECT_EQ(buffer[900], 0xEE);  // the part line stays untouched

  // The last read asks only for the lines the window has left.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ReadOnce(buffer).ok);
  const Result last = ReadOnce(buffer);
  ASSERT_TRUE(last.ok);
  EXPECT_EQ(last.delivered, 300u);
  EXPECT_TRUE(last.end);
  EXPECT_THAT(script().CallsOf("ReadScan"), ElementsAre("900", "900", "900", "300"));
  EXPECT_EQ(script().Count("StartScan"), 1);
  EXPECT_EQ(script().Count("StopScan"), 1);
  EXPECT_FALSE(binding_->ScanStarted());
}

// Every device object of the process shares the one engine session: another
// object's open (a user more, Initialize, ReleaseInit) beside a running page
// leaves the page to go on, and the engine's scan is not started again.
TEST_F(ReadImageTest, AnotherObjectsOpenLeavesTheRunningPageAlone) {
  ASSERT_TRUE(binding_->SetWindow(Window(300, 10, 10, 0)));
  script().AddPage(PageOf(3000, 300));
  std::vector<std::uint8_t> buffer(1500);
  ASSERT_TRUE(ReadOnce(buffer).ok);

  ASSERT_TRUE(Load(UsbPath(u"IMG0001")));
  ASSERT_TRUE(binding_->Initialize());
  binding_->ReleaseInit();

  const Result rest = ReadOnce(buffer);
  ASSERT_TRUE(rest.ok);
  EXPECT_EQ(rest.delivered, 1500u);
  EXPECT_TRUE(rest.end);
  EXPECT_EQ(buffer[0], 1500 % 251);
  EXPECT_EQ(script().Count("StartScan"), 1);
}

TEST_F(ReadImageTest, EarlyPageEnd) {
  ASSERT_TRUE(binding_->SetWindow(Window(300, 10, 10, kWindowLengthDetection)));
  script().AddPage(PageOf(600, 300));
  std::vector<std::uint8_t> buffer(1000);

  const Result r = ReadOnce(buffer);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.delivered, 600u);
  EXPECT_EQ(r.lines, 2u);
  EXPECT_TRUE(r.end);
  EXPECT_THAT(script().CallsOf("ReadScanEx"), ElementsAre("900"));
  EXPECT_EQ(script().Count("StopScan"), 1);
}

TEST_F(ReadImageTest, OverscanLinesPastTheEstimateAreDrained) {
  WindowDescription window = Window(100, 10, 4, kWindowTopOverscan);
  window.TopOverscanLines = 2;
  window.BottomOverscanLines = 2;
  ASSERT_TRUE(binding_->SetWindow(window));
  script().AddPage(PageOf(1400, 100));
  std::vector<std::uint8_t> buffer(1000);

  const Result r = ReadOnce(buffer);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.delivered, 400u);
  EXPECT_EQ(r.lines, 4u);
  EXPECT_TRUE(r.end);
  // Ten lines read, four kept, the four left of the page (10 + 2 + 2) drained.
  EXPECT_THAT(script().CallsOf("ReadScanEx"), ElementsAre("1000", "400"));
  EXPECT_EQ(script().Count("StopScan"), 1);
}

TEST_F(ReadImageTest, WindowWithoutLineSizeIsRefused) {
  std::vector<std::uint8_t> buffer(1000);
  EXPECT_FALSE(ReadOnce(buffer).ok);  // no window yet
  EXPECT_EQ(binding_->LastError(), LLD_E_WRONG_PARAMETER);
  ASSERT_TRUE(binding_->SetWindow(Window(0, 10, 10, 0)));
  EXPECT_FALSE(ReadOnce(buffer).ok);
  EXPECT_EQ(binding_->LastError(), LLD_E_WRONG_PARAMETER);
  EXPECT_EQ(script().Count("StartScan"), 0);
}

TEST_F(ReadImageTest, FailedReadStopsThePage) {
  ASSERT_TRUE(binding_->SetWindow(Window(300, 10, 10, 0)));
  script().AddPage(PageOf(3000, 300));
  script().Push("ReadScan", fake::Step{0, std::nullopt, 2013, {}});
  std::vector<std::uint8_t> buffer(1000);
  EXPECT_FALSE(ReadOnce(buffer).ok);
  EXPECT_EQ(binding_->LastError(), 2u);
  EXPECT_EQ(script().Count("StopScan"), 1);
  EXPECT_FALSE(binding_->ScanStarted());
}

TEST_F(ReadImageTest, FlatbedWindowSendsNoBackgroundLines) {
  WindowDescription window = Window(300, 10, 10, 0);
  window.ScanParameter.byBackgroundLines = 20;
  ASSERT_TRUE(binding_->SetWindow(window));
  window.ScanParameter.ScanMethod = 0;
  ASSERT_TRUE(binding_->SetWindow(window));
  EXPECT_THAT(script().CallsOf("SetScanParameter"), ElementsAre("background=20", "background=0"));
  EXPECT_EQ(binding_->WindowCopy().ScanParameter.byBackgroundLines, 20);
}

}  // namespace
}  // namespace pw::lld::testing
