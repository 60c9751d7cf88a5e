// The ability exports against the simulated scanner: golden records, units, and failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pw5150/pw5150.h"
#include "status/status_pair.h"
#include "support/sim_engine_fixture.h"

namespace pw::engine::testing {
namespace {

template <typename Record>
std::string Hex(const Record& record) {
  std::string text;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) {
    char byte[3];
    std::snprintf(byte, sizeof byte, "%02x", bytes[i]);
    text += byte;
  }
  return text;
}

// The records the simulated PW5150's INQUIRY gives with the PW5150 model's
// capabilities (driver halftoning, "USB" port texts, no NVM name), in both widths.
constexpr const char* kGoldenEx =
    "4d41524c4f574500"          // Vendor "MARLOWE"
    "00000000"                  // reserved
    "5057353135300000000000000000000000000000"  // Model "PW5150"
    "312e303000000000"          // FirmwareVersion "1.00"
    "555342000000000000000000"  // PortType "USB"
    "5553420000000000"          // PortAddress "USB"
    "0102030405000000"          // HalftonePatterns
    "0080ed07"                  // ScannerCapability 0x07ED8000
    "ff8b41fa"                  // DriverFunctionSupport 0xFA418BFF
    "00000000"
    "140ab40d050a6810"          // flatbed 2580 x 3508, feeder 2565 x 4200
    "5802" "5802580258025802"   // optical, grey and colour resolutions 600
    "a000" "c400" "0000"        // ImageType (colour), ScanMethod, reserved
    "4392" "0501"               // channels, bits, halftones, diffusion
    "080404080808"              // pixel bounds: line art, grey, colour, halftone, diffusion, 4-bit grey
    "00000c40"                  // ScannerCapability2 0x400C0000
    "b0080900"                  // DriverFunctionSupport2 0x000908B0
    "00000000" "0000"           // transparency, word 75
    "02" "0000" "08" "00"       // buttons, reserved, byte 129 (JPEG), concern areas
    "000a0000"                  // ScannerCapability3 0x00000A00
    "0000" "000000";
constexpr const char* kGoldenShort =
    "5057353135302000"  // Model: seven INQUIRY characters and a NUL
    "312e3000"          // FirmwareVersion "1.0"
    "5802" "5802" "5802"
    "89" "01" "a0" "c4"
    "140ab40d050a6810"
    "00" "05" "01" "01"
    "00000000"
    "000000000000";

using AbilityExportTest = SimEngineTest;

TEST_F(AbilityExportTest, RecordsMatchTheGoldenBytes) {
  OpenScanner();
  pw5150::ScannerAbilityEx ex;
  pw5150::ScannerAbility s;
  std::memset(&ex, 0xCC, sizeof ex);
  std::memset(&s, 0xCC, sizeof s);
  ASSERT_EQ(GetScannerAbilityEx(&ex), 1);
  ASSERT_EQ(GetScannerAbility(&s), 1);
  EXPECT_EQ(Hex(ex), kGoldenEx);
  EXPECT_EQ(Hex(s), kGoldenShort);
}

TEST_F(AbilityExportTest, UnitZeroComesFromTheCacheWithoutACommand) {
  OpenScanner();
  const std::uint32_t before = server().Status().commands;
  pw5150::ScannerAbilityEx ex;
  ASSERT_EQ(GetLogicalScannerAbilityEx(&ex, 0), 1);
  EXPECT_EQ(server().Status().commands, before);
  EXPECT_STREQ(ex.Vendor, "MARLOWE");
}

TEST_F(AbilityExportTest, FailuresLeaveAZeroedRecordAndTheirPair) {
  struct Case {
    const char* name;
    bool open;
    std::uint8_t unit;
    bool null_record;
    StatusPair pair;
  };
  const Case cases[] = {
      {"unit above 7", true, 8, false, kPairParameter},
      {"no record", true, 0, true, kPairParameter},
      {"no scanner open", false, 0, false, kPairNotConnected},
  };
  for (const Case& c : cases) {
    if (c.open) OpenScanner();
    ClearStatusPairs();
    pw5150::ScannerAbilityEx ex;
    pw5150::ScannerAbility s;
    std::memset(&ex, 0xCC, sizeof ex);
    std::memset(&s, 0xCC, sizeof s);
    EXPECT_EQ(GetLogicalScannerAbilityEx(c.null_record ? nullptr : &ex, c.unit), 0) << c.name;
    EXPECT_EQ(LastStatus(), c.pair.status) << c.name;
    EXPECT_EQ(LastError(), c.pair.error) << c.name;
    EXPECT_EQ(GetLogicalScannerAbility(c.null_record ? nullptr : &s, c.unit), 0) << c.name;
    if (!c.null_record) {
      EXPECT_EQ(Hex(ex), std::string(2 * sizeof ex, '0')) << c.name;
      EXPECT_EQ(Hex(s), std::string(2 * sizeof s, '0')) << c.name;
    }
    TerminateDriver();
  }
}

TEST_F(AbilityExportTest, OtherUnitsAreAskedAndTheirRefusalReported) {
  OpenScanner();
  const std::uint32_t before = server().Status().commands;
  pw5150::ScannerAbility s;
  // The simulated scanner has logical unit 0 only.
  EXPECT_EQ(GetLogicalScannerAbility(&s, 1), 0);
  EXPECT_GT(server().Status().commands, before);
  EXPECT_NE(LastError(), 0u);
  // The lock went back: the next export gets the device.
  EXPECT_EQ(GetScannerAbility(&s), 1);
}

}  // namespace
}  // namespace pw::engine::testing
