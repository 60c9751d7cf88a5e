// Other clients' opens and closes of the running copy's scanner while a client's batch reads it: every page whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hal/coclasses.h"
#include "hal/control_codes.h"
#include "hal/results.h"
#include "hal_objects.h"
#include "hal_session.h"
#include "page_check.h"
#include "raw_hal_client.h"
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

// Clients that each loop, as fast as they are answered, through a connection
// of their own with a new object, an open, a poll of the buttons when the open
// went through, and a close, until they go.
class OpenCloseLoopers {
 public:
  explicit OpenCloseLoopers(std::size_t count) : loopers_(count) {
    for (Looper& looper : loopers_) looper.thread = std::thread([this, &looper] { Loop(looper); });
  }
  ~OpenCloseLoopers() {
    stop_ = true;
    for (Looper& looper : loopers_) looper.thread.join();
  }
  // Whether every looper has sent its open and waits for the answer.
  bool AllOpening() const {
    return std::all_of(loopers_.begin(), loopers_.end(), [](const Looper& looper) { return looper.opening.load(); });
  }
  // Opens answered (and the buttons polled after those that went through) so
  // far, and answers other than S_OK and busy.
  std::uint64_t opens() const { return opens_; }
  std::uint64_t odd_answers() const { return odd_answers_; }

 private:
  struct Looper {
    std::atomic<bool> opening = false;
    std::thread thread;
  };
  void Loop(Looper& looper) {
    while (!stop_) {
      try {
        Once(looper);
      } catch (const sdbus::Error&) {
        // The bus's own time limit for an answer: an open may wait longer.
        looper.opening = false;
      }
    }
  }
  void Once(Looper& looper) {
    const hal::bus::WireVariant pid = Ui4(static_cast<std::uint32_t>(::getpid()));
    RawHalClient client;
    const auto [created, path] = client.CreateInstance();
    if (created != com::S_OK || client.Control(path, hal::KELHAL_CC_SET_PROCESS_ID, {}, {}, nullptr, &pid) != com::S_OK) {
      ++odd_answers_;
      return;
    }
    looper.opening = true;
    const std::int32_t opened = client.Control(path, hal::KELHAL_CC_OPEN_SCANNER);
    looper.opening = false;
    if (opened != com::S_OK && opened != hal::KELHAL_ERROR_BUSY) ++odd_answers_;
    // A panel that opened polls the buttons before it closes.
    if (opened == com::S_OK && client.Control(path, hal::KELHAL_CC_POLL_BUTTONS) != com::S_OK) ++odd_answers_;
    ++opens_;
    if (client.Control(path, hal::KELHAL_CC_CLOSE_SCANNER) != com::S_OK) ++odd_answers_;
  }

  std::atomic<bool> stop_ = false;
  std::atomic<std::uint64_t> opens_ = 0;
  std::atomic<std::uint64_t> odd_answers_ = 0;
  std::vector<Looper> loopers_;
};

// Four clients loop open and close beside batches of sheets. Each batch is
// locked before its first read, so the clients' opens wait for the scanner
// (the service goes on with the batch's calls meanwhile); once their time is
// up they go on from what the driver kept, beside the running page, and poll
// the buttons. That once restarted the engine's scan under the page (it broke
// off, "blank image", or the read never came back), and the poll's set-up of
// the buttons failed the batch's next read. Here each batch holds its first
// page mid-way, as a slow client on a busy machine does, until one of those
// opens and its poll have gone through.
TEST_F(OpensBesideScanTest, ClientsLoopingOpenAndCloseCostTheRunningBatchesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  constexpr std::uint32_t kBatches = 2;
  constexpr std::uint32_t kSheets = 3;
  OpenCloseLoopers loopers(4);
  for (std::uint32_t batch = 0; batch < kBatches; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch + 1));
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
    ScanAndCheck(*scan, kSheets, batch * kSheets + 1, [&](std::uint64_t delivered) {
      if (held || delivered == 0) return;
      held = true;
      EXPECT_TRUE(WaitUntil([&] { return loopers.opens() > opens_before; }, 1min))
          << "no waiting open went through beside the page";
    });
    EXPECT_TRUE(held) << "the batch delivered nothing";
  }
  EXPECT_EQ(loopers.odd_answers(), 0u);
  EXPECT_EQ(CopyOnBus(), service_->pid());
}

}  // namespace
}  // namespace pw::testing
