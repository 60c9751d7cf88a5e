// A client that dies in the middle of a sheet: the next client's job starts clean on the next sheet.
#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>
#include <vector>

#include "pw5150/pw5150.h"
#include "status/status_pair.h"
#include "simscanner/page_image.h"
#include "support/opened_engine_fixture.h"
#include "support/sim_engine_fixture.h"
#include "testing/child_process.h"
#include "transport/transport_errors.h"

namespace pw::engine {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kPixels = 1200;
constexpr std::uint16_t kLines = 400;
constexpr int kDied = 77;

// SetScanParameter, polled past the lamp's warm-up as a client does.
int SetWindowWhenWarm(const ScanParameter& p) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (SetScanParameter(&p) == 1) return 1;
    std::int32_t code = 0;
    GetLastStatusCode(0, &code);
  }
  return 0;
}

using ClientDeath = testing::SimEngineTest;

TEST_F(ClientDeath, NextJobStartsCleanAfterAClientDiesMidSheet) {
  const std::vector<std::uint32_t> sheets = server().LoadSheets(std::vector<simscanner::SheetSpec>(3));
  // Another process (a program of its own, so that it also runs under the 32-bit emulator).
  auto client = pw::testing::ChildProcess::Spawn(pw::testing::BuildOutput("engine/tests/job/engine_dying_client"), {});
  ASSERT_EQ(client.Wait(120s), kDied);

  ASSERT_EQ(InitializeDriver(), 1);
  ASSERT_EQ(InitializeScanner(), 1);
  ASSERT_EQ(SetWindowWhenWarm(testing::GrayWindow(kPixels, kLines, 1)), 1);
  ASSERT_EQ(StartScan(), 1) << LastError();
  std::vector<std::uint8_t> page(std::size_t{kPixels} * kLines);
  ASSERT_EQ(ReadScan(nullptr, page.data(), static_cast<std::uint32_t>(page.size())), 1)
      << "status " << LastStatus() << " error " << LastError();
  const simscanner::LineFormat format{.kind = simscanner::PixelKind::Gray8, .pixels = kPixels};
  for (std::uint32_t line = 0; line < kLines; ++line) {
    const auto expected = simscanner::ExpectedLine(format, sheets[1], simscanner::Side::Front, line);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), page.begin() + static_cast<std::ptrdiff_t>(line) * kPixels))
        << "line " << line;
  }
  EXPECT_EQ(StopScan(), 1) << LastError();
  EXPECT_EQ(EndScanJob(), 1);
  EXPECT_EQ(server().Status().feeder_sheets, 1u);
}

}  // namespace
}  // namespace pw::engine
