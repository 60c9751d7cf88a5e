// Other clients' opens and closes of the running copy's scanner while a client's batch reads it: every page whole.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "hal/coclasses.h"
#include "hal/control_codes.h"
#include "hal_objects.h"
#include "hal_session.h"
#include "open_close_loopers.h"
#include "page_check.h"
#include "running_service.h"

namespace pw::testing {
namespace {

using namespace std::chrono_literals;

class OpensBesideScanTest : public RunningServiceTest {
 protected:
  // A grey 300 dpi duplex batch on `object`, each page checked byte for byte
  // against the sheet the simulator fed: sheets are numbered from `first_tag`.
  void ScanAndCheck(hal::IKELHAL& object, std::uint32_t sheets, std::uint32_t first_tag,
                    const scan::ReadProgress& progress = {}) {
    std::vector<scan::ScannedPage> pages;
    const scan::BatchResult result = scan::ScanBatchThroughHal(
        object, hal::kScannerCoclasses[0], {scan::ColorMode::Gray, 300},
        [&](scan::ScannedPage&& page) {
          pages.push_back(std::move(page));
          return std::string();
        },
        progress);
    EXPECT_TRUE(result.ok) << result.failure;
    ASSERT_EQ(pages.size(), 2 * sheets);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1) + " of the batch");
      const scan::ScannedPage& page = pages[i];
      ASSERT_EQ(page.sheet, i / 2 + 1);
      ASSERT_EQ(page.side, i % 2 == 0 ? scan::PageSide::Front : scan::PageSide::Rear);
      const std::vector<std::uint8_t> image(page.pixels.get(), page.pixels.get() + page.LineBytes() * page.height);
      hal::testing::CheckGreySide(image, static_cast<std::int32_t>(page.width),
                                  static_cast<std::int32_t>(page.LineBytes()), static_cast<std::int32_t>(page.height),
                                  first_tag + page.sheet - 1,
                                  page.side == scan::PageSide::Front ? simscanner::Side::Front : simscanner::Side::Rear);
    }
  }
};

// Four clients loop open and close beside a batch of sheets. The batch is
// locked before its first read, so the clients' opens wait for the scanner
// (the service goes on with the batch's calls meanwhile); once their time is
// up they go on from what the driver kept, beside the running page, and poll
// the buttons. That once restarted the engine's scan under the page (it broke
// off, "blank image", or the read never came back), and the poll's set-up of
// the buttons failed the batch's next read. Here the batch holds its first
// page mid-way, as a slow client on a busy machine does, until one of those
// opens and its poll have gone through; the rest of that page and the next
// sheet are read beside the loopers. One batch shows both faults; a second
// only repeated the wait and the scan, on cores the sanitizers already slow.
TEST_F(OpensBesideScanTest, ClientsLoopingOpenAndCloseCostTheRunningBatchNothing) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  constexpr std::uint32_t kSheets = 2;
  OpenCloseLoopers loopers(4);
  // Pages of 6.7 inches: each side takes several reads.
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load " + std::to_string(kSheets) + " length=2000"));
  const auto scan = NewObject();
  ASSERT_TRUE(scan);
  ASSERT_EQ(Connect(*scan), com::S_OK);
  // A looper's open holds the scanner for a moment at a time.
  ASSERT_TRUE(WaitUntil([&] { return Lock(*scan) == com::S_OK; }, kDeadline));
  // Every looper has sent an open, and still waits once the batch's calls
  // sent after them are answered: each open waits for the scanner, and the
  // service goes on with the batch's calls meanwhile.
  ASSERT_TRUE(WaitUntil([&] {
    if (!loopers.AllOpening()) return false;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Send(*scan, hal::KELHAL_CC_STATUS), com::S_OK);
    return loopers.AllOpening();
  }, kDeadline));

  const std::uint64_t opens_before = loopers.opens();
  bool held = false;
  ScanAndCheck(*scan, kSheets, 1, [&](std::uint64_t delivered) {
    if (held || delivered == 0) return;
    held = true;
    EXPECT_TRUE(WaitUntil([&] { return loopers.opens() > opens_before; }, 1min))
        << "no waiting open went through beside the page";
  });
  EXPECT_TRUE(held) << "the batch delivered nothing";
  EXPECT_EQ(loopers.odd_answers(), 0u);
  EXPECT_EQ(CopyOnBus(), service_->pid());
}

}  // namespace
}  // namespace pw::testing
