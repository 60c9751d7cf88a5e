// libPW5150LD.so waiting for the simulated scanner's lamp at the start of a job.
#include <gtest/gtest.h>

#include <string>

#include "lld/control_codes.h"
#include "scanner_fixture.h"
#include "simscanner/sheet.h"

namespace pw::lld::testing {
namespace {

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

// The job's first Read asks the lamp until it is ready and then scans: a
// warming lamp (the simulator's warms with each status read) never reaches
// the client as "warming up", however many reads it needs within the bound.
TEST_F(LampWaitTest, TheFirstReadWaitsForTheLampAndEndsWhenItIsReady) {
  for (const std::uint32_t warmup : {0u, 1u, 2u, 6u}) {
    SCOPED_TRACE(warmup);
    void* handle = Prepare("LLDLW0" + std::to_string(warmup), warmup);
    ASSERT_EQ(server_->Status().lamp, "off");
    const ReadAnswer first = Read(handle, 1 << 20);
    ASSERT_TRUE(first.ok) << first.code;
    EXPECT_FALSE(first.bytes.empty());
    EXPECT_EQ(server_->Status().lamp, "ready");
    EXPECT_TRUE(ReadToEnd(handle));
    Close(handle);
  }
}

// A lamp still warming when the wait gives up: the job ends with "warming up"
// (state 3, level 6, no bytes) as before, and once the lamp is ready the next
// Read starts the job afresh and reads it whole.
TEST_F(LampWaitTest, ALampThatStaysColdEndsTheJobWithWarmingUp) {
  void* handle = Prepare("LLDLWCOLD", 1000);
  const ReadAnswer first = Read(handle, 1 << 20);
  EXPECT_FALSE(first.ok);
  EXPECT_EQ(first.code, 0x800Bu);
  EXPECT_EQ(first.boundary, 6u);
  EXPECT_TRUE(first.bytes.empty());
  std::uint32_t state = 0;
  std::size_t size = sizeof state;
  EXPECT_TRUE(Control(handle, LLD_CC_GET_STATUS, nullptr, nullptr, 0, &state, &size).ok);
  EXPECT_EQ(state, 3u);
  EXPECT_EQ(server_->Status().lamp, "warming");

  server_->ForceLampWarmup(0);
  EXPECT_TRUE(ReadToEnd(handle));
  EXPECT_EQ(server_->Status().feeder_sheets, 0u);
  Close(handle);
}

}  // namespace
}  // namespace pw::lld::testing
