// libPW5150LD.so at the start of a job whose lamp is not ready: it answers "warming up" and leaves the wait to its client.
#include <gtest/gtest.h>

#include <string>

#include "lld/control_codes.h"
#include "scanner_fixture.h"
#include "simscanner/sheet.h"

namespace pw::lld::testing {
namespace {

constexpr std::uint32_t kLampWarming = 0x800B;
constexpr std::uint32_t kStateLocked = 2;
constexpr std::uint32_t kStateLampWarming = 3;

class LampWaitTest : public ScannerFixture {
 protected:
  // A locked handle with the feeder's simplex grey settings and one sheet loaded.
  void* Prepare(const std::string& serial, std::uint32_t warmup_reads) {
    StartScanner(serial, warmup_reads);
    server_->LoadSheets({simscanner::SheetSpec{}});
    void* handle = Open();
    EXPECT_EQ(Lock(handle), 0u);
    const std::u16string settings = FeederSettings(handle, false, false, 300);
    EXPECT_TRUE(Control(handle, LLD_CC_SET_CURRENT, &settings).ok);
    return handle;
  }

  std::uint32_t State(void* handle) {
    std::uint32_t state = 0;
    std::size_t size = sizeof state;
    EXPECT_TRUE(Control(handle, LLD_CC_GET_STATUS, nullptr, nullptr, 0, &state, &size).ok);
    return state;
  }

  // One Read that must answer "warming up" as the end of the job: no bytes,
  // level 6, the device in the lamp-warming state.
  void ExpectWarming(void* handle) {
    const ReadAnswer read = Read(handle, 1 << 20);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.code, kLampWarming);
    EXPECT_EQ(read.boundary, 6u);
    EXPECT_TRUE(read.bytes.empty());
    EXPECT_EQ(State(handle), kStateLampWarming);
  }

  // Reads the job to its end; false when any block fails.
  bool ReadToEnd(void* handle) {
    for (int guard = 0; guard < 10000; ++guard) {
      const ReadAnswer read = Read(handle, 1 << 20);
      if (!read.ok) return false;
      if (read.boundary == 6) return true;
    }
    return false;
  }
};

// The driver never waits for the lamp itself: every Read of a job whose lamp
// is not ready answers "warming up" at once, and the next Read starts the job
// again. The simulator's lamp warms with each status read and the window's
// lamp check is one such read, so a lamp that warms for N reads answers N + 1
// Reads (the first switches it on; one ready as soon as it is on answers that
// one alone), and the Read after them scans the sheet whole.
TEST_F(LampWaitTest, EveryReadWhileTheLampWarmsAnswersWarmingUpAndTheNextStartsTheJob) {
  for (const std::uint32_t warmup : {0u, 2u}) {
    SCOPED_TRACE(warmup);
    void* handle = Prepare("LLDLW0" + std::to_string(warmup), warmup);
    ASSERT_EQ(server_->Status().lamp, "off");
    for (std::uint32_t answer = 0; answer <= warmup; ++answer) ExpectWarming(handle);
    EXPECT_EQ(server_->Status().feeder_sheets, 1u);
    EXPECT_TRUE(ReadToEnd(handle));
    EXPECT_EQ(server_->Status().lamp, "ready");
    EXPECT_EQ(server_->Status().feeder_sheets, 0u);
    EXPECT_EQ(State(handle), kStateLocked);
    Close(handle);
  }
}

// A lamp that stays cold answers every Read the same way, however long the
// client keeps asking; unlocking leaves the warming state too, and a scanner
// locked again reads the job once the lamp is ready.
TEST_F(LampWaitTest, UnlockingLeavesTheWarmingStateAndALaterJobReadsWhole) {
  void* handle = Prepare("LLDLWCOLD", 1000);
  for (int read = 0; read < 3; ++read) ExpectWarming(handle);
  EXPECT_EQ(server_->Status().lamp, "warming");
  ASSERT_TRUE(Control(handle, LLD_CC_UNLOCK_SCANNER).ok);
  EXPECT_EQ(State(handle), 1u);

  ASSERT_EQ(Lock(handle), 0u);
  server_->ForceLampWarmup(0);
  EXPECT_TRUE(ReadToEnd(handle));
  EXPECT_EQ(server_->Status().feeder_sheets, 0u);
  Close(handle);
}

}  // namespace
}  // namespace pw::lld::testing
