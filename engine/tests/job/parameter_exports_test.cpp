// The parameter exports that need no device: gamma tables, length tuning, strip colour, batch caching, each in and out of a job.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "device_session/engine_state.h"
#include "pw5150/scan_job.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"

namespace pw::engine {
namespace {

class ParameterExports : public ::testing::Test {
 protected:
  // Each test, and each row that calls this again, starts with no job, every gamma table zero and
  // GammaChanged clear. A table's first byte then shows whether a call wrote it.
  void SetUp() override {
    ResetScanJobState();
    for (std::size_t t = 0; t < kGammaTableCount; ++t) Engine().gamma_tables[t].fill(0);
    Job().GammaChanged = false;
  }
  static GammaTable Table(std::uint8_t value) {
    GammaTable table;
    table.fill(value);
    return table;
  }
  static std::array<int, kGammaTableCount> FirstBytes() {
    std::array<int, kGammaTableCount> bytes{};
    for (std::size_t t = 0; t < kGammaTableCount; ++t) bytes[t] = Engine().gamma_tables[t][0];
    return bytes;
  }
};

TEST_F(ParameterExports, GammaColoursAddressTheirTables) {
  struct Row {
    std::uint8_t color;
    std::array<int, kGammaTableCount> tables;  // first byte of tables 0..7 after the call
  };
  // Colour 1 writes tables 1 and 5, and colour 3 writes tables 3 and 7. Colour 0 writes tables 1
  // to 3 and 5 to 7. Colour 17 writes table 5 alone, colour 16 writes tables 5 to 7, and colours 4
  // and 20 write none. No row writes table 0 or table 4.
  const Row rows[] = {
      {1, {0, 9, 0, 0, 0, 9, 0, 0}},
      {3, {0, 0, 0, 9, 0, 0, 0, 9}},
      {0, {0, 9, 9, 9, 0, 9, 9, 9}},
      {17, {0, 0, 0, 0, 0, 9, 0, 0}},
      {16, {0, 0, 0, 0, 0, 9, 9, 9}},
      {4, {0, 0, 0, 0, 0, 0, 0, 0}},
      {20, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    SetUp();
    const GammaTable table = Table(9);
    EXPECT_EQ(SetGammaTable(table.data(), r.color, 0), 1);
    EXPECT_EQ(FirstBytes(), r.tables) << "colour " << int{r.color};
    // GammaChanged must be set exactly when some table received new bytes.
    const bool changed = r.tables != std::array<int, kGammaTableCount>{};
    EXPECT_EQ(Job().GammaChanged, changed) << int{r.color};
  }
}

TEST_F(ParameterExports, GammaUnchangedIsNoChange) {
  const GammaTable zero = Table(0);
  // Writing zeros over zero tables leaves GammaChanged clear, so the flag follows a change of
  // content, not the call itself.
  EXPECT_EQ(SetGammaTable(zero.data(), 0, 0), 1);
  EXPECT_FALSE(Job().GammaChanged);
}

TEST_F(ParameterExports, GammaDuringAJobOnlyCompares) {
  Job().APJobWorking = true;
  const GammaTable table = Table(9);
  EXPECT_EQ(SetGammaTable(table.data(), 0, 0), 1);
  EXPECT_EQ(FirstBytes(), (std::array<int, kGammaTableCount>{}));
  EXPECT_FALSE(Job().GammaChanged);
}

TEST_F(ParameterExports, Gamma16BitTakesTheHighBytes) {
  std::array<std::uint8_t, 512> wide{};  // little-endian entries i * 257
  // Entry i is i * 257, so both of its bytes are i and the stored 8-bit value must be i.
  for (std::size_t i = 0; i < 256; ++i) wide[2 * i] = wide[2 * i + 1] = static_cast<std::uint8_t>(i);
  wide[0] = 0x77;  // a low byte only
  std::array<std::uint16_t, 256> entries;
  // Entry 0 becomes 0x0077. Its high byte is still 0, so table 2 must still start with 0.
  std::memcpy(entries.data(), wide.data(), wide.size());
  EXPECT_EQ(SetGamma16BitTable(entries.data(), 2, 0), 1);
  for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(Engine().gamma_tables[2][i], i) << i;
  // Colour 2 also writes table 6.
  EXPECT_EQ(Engine().gamma_tables[6][255], 255);
}

TEST_F(ParameterExports, NullTablesAreRefused) {
  EXPECT_EQ(SetGammaTable(nullptr, 1, 0), 0);
  EXPECT_EQ(SetGamma16BitTable(nullptr, 1, 0), 0);
  // The error is checked after the second call: the 16-bit export reports the same 2005.
  EXPECT_EQ(LastError(), 2005u);
}

TEST_F(ParameterExports, TuneScanLength) {
  // The stored values show the argument order: TuneDirections[2] gets 1 and TuneLines[2] gets 40.
  EXPECT_EQ(TuneScanLength(1, 40, 2), 1);
  EXPECT_EQ(Job().TuneLines[2], 40);
  EXPECT_EQ(Job().TuneDirections[2], 1);
  EXPECT_EQ(TuneScanLength(1, 50, 4), 1);  // no such portion
  // Portion 4 lies past the kTunePortions entries, so the call still returns 1 but changes
  // nothing.
  EXPECT_EQ(Job().TuneLines, (std::array<std::uint16_t, kTunePortions>{0, 0, 40, 0}));

  // During a job nothing is stored, whichever value differs.
  Job().APJobWorking = true;
  EXPECT_EQ(TuneScanLength(1, 60, 2), 1);
  EXPECT_EQ(TuneScanLength(0, 40, 2), 1);
  EXPECT_EQ(TuneScanLength(0, 70, 2), 1);
  // All three calls return 1, yet the stored entries keep 40 and 1.
  EXPECT_EQ(Job().TuneLines[2], 40);
  EXPECT_EQ(Job().TuneDirections[2], 1);
}

TEST_F(ParameterExports, SwitchStrip) {
  EXPECT_EQ(SwitchStrip(3), 1);
  EXPECT_EQ(Job().StripColor, 3);
  Job().APJobWorking = true;
  EXPECT_EQ(SwitchStrip(2), 1);
  // The strip colour set before the job stays 3.
  EXPECT_EQ(Job().StripColor, 3);
}

TEST_F(ParameterExports, ScanParameterDuringAJobOnlyCompares) {
  ScanParameter stored{};
  stored.PixelNum = 2480;
  Job().APScanParameter = stored;
  Job().APJobWorking = true;
  ScanParameter other = stored;
  other.PixelNum = 1240;
  // During a job, a parameter that matches and one that differs both return 1, and PixelNum keeps
  // 2480. A null pointer still returns 0.
  EXPECT_EQ(SetScanParameter(&stored), 1);
  EXPECT_EQ(SetScanParameter(&other), 1);
  EXPECT_EQ(std::uint16_t{Job().APScanParameter.PixelNum}, 2480);
  EXPECT_EQ(SetScanParameter(nullptr), 0);
}

TEST_F(ParameterExports, BatchParameterIsBounded) {
  pw5150::BatchScanParameter caller{};
  caller.dwReferencePageCount = 40;
  caller.dwMaximumCachePage = 7;
  caller.dwMaximumCacheSize = 0x30000000;
  caller.dwMaximumCacheSizeHighDWORD = 5;
  caller.reserved[15] = 0xEE;
  EXPECT_EQ(SetBatchScanParameter(&caller), 1);
  // Packed fields are read by value: a reference to one may be misaligned.
  const BatchScanParameter& copy = Job().BatchScanParameterCopy;
  // The export rewrites the caller's reference count from 40 to 32, while its own copy keeps 40.
  EXPECT_EQ(std::uint32_t{caller.dwReferencePageCount}, 32u);
  EXPECT_EQ(std::uint32_t{caller.dwMaximumCacheSize}, 0x30000000u);  // the caller's size is its own
  EXPECT_EQ(std::uint32_t{copy.dwReferencePageCount}, 40u);
  EXPECT_EQ(std::uint32_t{copy.dwMaximumCachePage}, 7u);
  // The copy's cache size is capped at 0x20000000 with its high word cleared. A size under the
  // cap, such as 0x10000000, is kept as given.
  EXPECT_EQ(std::uint32_t{copy.dwMaximumCacheSize}, 0x20000000u);
  EXPECT_EQ(std::uint32_t{copy.dwMaximumCacheSizeHighDWORD}, 0u);
  EXPECT_EQ(copy.reserved[15], 0xEE);

  caller.dwMaximumCacheSize = 0x10000000;
  SetBatchScanParameter(&caller);
  EXPECT_EQ(std::uint32_t{copy.dwMaximumCacheSize}, 0x10000000u);

  // A null pointer succeeds and clears the stored counts.
  EXPECT_EQ(SetBatchScanParameter(nullptr), 1);
  EXPECT_EQ(std::uint32_t{copy.dwReferencePageCount}, 0u);
  EXPECT_EQ(std::uint32_t{copy.dwMaximumCachePage}, 0u);
}

TEST_F(ParameterExports, AdfStatusDuringAJobIsTheLastOne) {
  Job().APJobWorking = true;
  Job().LastADFStatus = 0x21;
  std::uint8_t status = 0;
  // With a job working, the export returns the stored LastADFStatus.
  EXPECT_EQ(GetADFStatus(&status), 1);
  EXPECT_EQ(status, 0x21);
}

TEST_F(ParameterExports, DeviceExportsWithoutAScanner) {
  std::uint8_t status = 0xFF;
  // Without an engine these exports fail with error 2004, and GetImprinterStatus still writes 0 to
  // its status byte.
  EXPECT_EQ(GetADFStatus(&status), 0);
  EXPECT_EQ(LastError(), 2004u);
  EXPECT_EQ(SetSpeedMode(1), 0);
  EXPECT_EQ(GetImprinterStatus(&status), 0);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace pw::engine
