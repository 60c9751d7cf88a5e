// A client that dies in the middle of a sheet: the next client's job starts clean on the next sheet.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <unistd.h>
#include <vector>

#include "frame/frame_exports.h"
#include "frame/status_pair.h"
#include "job/job_exports.h"
#include "reader/read_exports.h"
#include "simscanner/page_image.h"
#include "support/engine_sim_fixture.h"
#include "support/sim_engine_fixture.h"
#include "testing/child_process.h"
#include "transport/transport_errors.h"

namespace pw::engine {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kPixels = 1200;
constexpr std::uint16_t kLines = 400;

// SetScanParameter, polled past the lamp's warm-up as a client does.
int SetWindowWhenWarm(const ScanParameter& p) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (SetScanParameter(&p) == 1) return 1;
    std::int32_t code = 0;
    GetLastStatusCode(0, &code);
  }
  return 0;
}

// Opens the scanner, starts a feeder page and reads its first lines.
int StartAndReadSome(std::vector<std::uint8_t>& page) {
  if (InitializeDriver() != 1 || InitializeScanner() != 1) return 10;
  if (SetWindowWhenWarm(testing::GrayWindow(kPixels, kLines, 1)) != 1) return 11;
  if (StartScan() != 1) return 12;
  page.assign(std::size_t{kPixels} * kLines, 0);
  if (ReadScan(nullptr, page.data(), kPixels * 16) != 1) return 13;
  return 0;
}

using ClientDeath = testing::SimEngineTest;

TEST_F(ClientDeath, NextJobStartsCleanAfterAClientDiesMidSheet) {
  const std::vector<std::uint32_t> sheets = server().LoadSheets(std::vector<simscanner::SheetSpec>(3));
  auto client = pw::testing::ChildProcess::Fork([] {
    std::vector<std::uint8_t> page;
    const int result = StartAndReadSome(page);
    if (result != 0) return result;
    ::raise(SIGKILL);  // dies holding a sheet in the paper path
    return 14;
  });
  ASSERT_EQ(client.Wait(120s), 128 + SIGKILL);

  std::vector<std::uint8_t> page;
  ASSERT_EQ(StartAndReadSome(page), 0) << "status " << LastStatus() << " error " << LastError();
  ASSERT_EQ(ReadScan(nullptr, page.data() + kPixels * 16, static_cast<std::uint32_t>(page.size()) - kPixels * 16), 1)
      << LastError();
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
