// The engine binding on fake libraries: the alternative interface's set, its ability and page buffer, and the answers for missing exports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "isishost/batch_scan.h"

#include <cstddef>
#include <cstring>
#include <numeric>

#include "engine/engine_binding.h"
#include "engine/device_parameter.h"
#include "engine/engine_calls.h"
#include "isishost/messages.h"
#include "state/driver_state.h"
#include "state/status_codes.h"
#include "support/driver_fixture.h"

namespace pw::isis::testing {
namespace {

using DeviceParameterRecord = FreshStateTest;

TEST(EngineFileName, TheWindowsNameBecomesTheLibrarys) {
  // The name after the last backslash loses its .dll ending and becomes lib<name>.so; a bare name
  // gets the same wrapping.
  EXPECT_EQ(EngineFileName("\\VEVEVEZ\\SCANDRV\\PW5150\\PW5150.dll"), "libPW5150.so");
  EXPECT_EQ(EngineFileName("PW5150"), "libPW5150.so");
}

TEST_F(DriverTest, TheAlternativeInterfaceIsBoundAloneAndItsSizesComeTo300Dpi) {
  FakeEngineControl& engine = UseFakeEngine(FAKE_CV_ENGINE);
  CvAbilityRecord& a = engine.cv_ability;
  std::memcpy(a.ModelName, "PW5150", 6);
  // A base resolution of 600 is halved to 300 at load, and every size is halved with it.
  a.BaseRes = 600;
  // Every size field, each with its own value at 600 dpi and what it is at 300
  // (read and written by offset: the record is packed).
  struct Size {
    const char* name;
    std::size_t offset, bytes;
    std::uint32_t at600, at300;
  };
  // The odd values show that halving truncates: 3001 becomes 1500 and 4003 becomes 2001.
  const Size sizes[] = {
      {"FlatbedMaxWidth", offsetof(CvAbilityRecord, FlatbedMaxWidth), 2, 5100, 2550},
      {"FlatbedMaxLength", offsetof(CvAbilityRecord, FlatbedMaxLength), 2, 7016, 3508},
      {"ADFMaxWidth", offsetof(CvAbilityRecord, ADFMaxWidth), 2, 4800, 2400},
      {"ADFMaxLength", offsetof(CvAbilityRecord, ADFMaxLength), 2, 8400, 4200},
      {"TransparencyMaxWidth", offsetof(CvAbilityRecord, TransparencyMaxWidth), 2, 3001, 1500},
      {"TransparencyMaxLength", offsetof(CvAbilityRecord, TransparencyMaxLength), 2, 4003, 2001},
      {"LongPageLength", offsetof(CvAbilityRecord, LongPageLength), 4, 300000, 150000},
  };
  // Little-endian: the low bytes of the value are the field's.
  const auto field = [](const CvAbilityRecord& r, const Size& s) {
    std::uint32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&r) + s.offset, s.bytes);
    return value;
  };
  // Each 600-dpi value is written into its field using that field's own width, 2 or 4 bytes.
  for (const Size& s : sizes) std::memcpy(reinterpret_cast<std::uint8_t*>(&a) + s.offset, &s.at600, s.bytes);
  a.ImageType = 0x80;
  // The fake places this word right after the record, so the driver reads it from beyond the
  // record's end.
  engine.cv_ability_extra = 77;
  ASSERT_EQ(host().Load(), 0);
  const DriverState& state = State();
  EXPECT_EQ(state.Engine.CvInterface, 1u);
  // Only the CV set is bound: the plain InitializeDriver entry stays null.
  EXPECT_EQ(state.Engine.Entries.InitializeDriver, nullptr);
  // The session id the driver keeps is the one it passed to CVInitializeDriver.
  EXPECT_EQ(engine.cv_session, state.Engine.CvSessionId);
  EXPECT_EQ(state.CvAbility.BaseRes, 300);
  for (const Size& s : sizes) EXPECT_EQ(field(state.CvAbility, s), s.at300) << s.name;
  EXPECT_EQ(state.CvAbilityExtra, 77u);
  // The model check reads the alternative model name.
  ASSERT_EQ(host().StartDriver(), 0);
  EXPECT_EQ(state.Settings.ModelKey, "PW5150");
}

TEST_F(DriverTest, ThePageBufferCollectsWhatTheImageCallbackDelivers) {
  UseFakeEngine(FAKE_CV_ENGINE);
  ASSERT_EQ(host().Load(), 0);
  DeviceParameter parameter{};
  // 8 bytes per line times 8 lines gives a 64-byte page, which the fake delivers as 40 bytes and
  // then 24.
  parameter.BytesPerLine = 8;
  parameter.LineNum = 8;
  EXPECT_EQ(eng::CVSetParameter(&parameter), 0);
  EXPECT_EQ(eng::CVStartScan(), 0);
  std::uint8_t lines[24] = {};
  // Reading starts at byte 5 x 8 = 40, so it returns the last 24 bytes, 40 to 63.
  EXPECT_EQ(eng::ReadPageBuffer(lines, 5, 10, 8), kPageOk);  // three lines are due
  for (std::uint8_t i = 0; i < 24; ++i) EXPECT_EQ(lines[i], 40 + i);
  EXPECT_EQ(State().Engine.CvScanStatus, 1);
  // A callback past the page's size never writes beyond the buffer.
  const std::uint8_t more[16] = {};
  EXPECT_EQ(eng::CvImageCallback(0, 0, more, sizeof more, 0, 0, 0), 1);
  // The received count stays at the page's 64 bytes.
  EXPECT_EQ(State().Engine.CvReceived, 64u);
  // A zero-length block only passes back its last argument, here -5.
  EXPECT_EQ(eng::CvImageCallback(0, 0, more, 0, 0, 0, -5), -5);
  State().Engine.CvReceived = 0;
  // With the received count reset to 0, even the first line is not available, so the read fails.
  EXPECT_EQ(eng::ReadPageBuffer(lines, 0, 1, 8), kPageReadFailed);
}

// A page through the alternative interface: its record, its scan start and the page buffer.
TEST_F(DriverTest, AlternativeInterfacePagesArriveWhole) {
  FakeEngineControl& engine = UseFakeEngine(FAKE_CV_ENGINE);
  CvAbilityRecord& a = engine.cv_ability;
  std::memcpy(a.ModelName, "PW5150", 6);
  // The record sizes are 2550 x 3508 at 300 dpi, with the same size for flatbed and feeder.
  a.FlatbedMaxWidth = a.ADFMaxWidth = 2550;
  a.FlatbedMaxLength = a.ADFMaxLength = 3508;
  a.OpticalRes = 300;
  a.GrayPixelBound = 8;
  a.ImageType = 0x80;
  a.ScanMethod = 0xA0;
  ASSERT_EQ(host().Load(), 0);
  ASSERT_EQ(host().StartDriver(), 0);
  const BatchResult result = ScanTwoPages(0);
  ASSERT_EQ(result.error, 0) << result.failed;
  ASSERT_EQ(result.pages.size(), 2u);
  for (const BatchPage& page : result.pages) {
    ASSERT_EQ(page.data.size(), 320u * 320u);
    // Each byte i of a page is i mod 256, which is the pattern the fake's CVStartScan delivers.
    for (std::size_t i = 0; i < page.data.size(); ++i) ASSERT_EQ(page.data[i], static_cast<std::uint8_t>(i)) << i;
  }
  // Scan-ahead is cleared before EndDriver.
  host().Send(kMsgScanAheadClear);
  host().EndDriver();
}

TEST_F(DriverTest, MissingExportsAnswerForThemselves) {
  UseFakeEngine(FAKE_SPARSE_ENGINE);
  ASSERT_EQ(host().Load(), 0);
  EXPECT_EQ(State().ScannerFound, 0u);  // no InitializeScanner: not ready
  std::uint8_t byte = 9;
  // A missing GetPrepareStatus answers 0.
  EXPECT_EQ(eng::GetPrepareStatus(&byte), 0);
  pw5150::PassThroughCommand command{};
  EXPECT_EQ(eng::PassThroughCmd(&command), 1);
  EXPECT_EQ(host().Send(kMsgPassThrough, 0, reinterpret_cast<std::intptr_t>(&command)), 0);
  std::uint32_t error = 0;
  EXPECT_EQ(eng::GetScannerStatusEx(&error), 1);
  // The missing GetScannerStatusEx falls back to GetScannerStatus, whose status byte the sparse
  // fake sets to 7.
  EXPECT_EQ(error, 7u);  // from GetScannerStatus
  EXPECT_EQ(eng::TuneScanLength(0, 100, 0), 1);
  EXPECT_EQ(eng::SwitchStrip(1), 1);
  EXPECT_EQ(eng::StartScanJob(), 0);
  byte = 5;
  EXPECT_EQ(eng::GetADFStatus(&byte), 1);
  // A missing GetADFStatus reports no paper.
  EXPECT_EQ(byte, 0);
  pw5150::NVMData nvm{};
  EXPECT_EQ(eng::WriteNVMData(&nvm), 1);  // nothing read, nothing written
  // A second binding only counts.
  EXPECT_EQ(LoadDrvDll(&host().record()), 1);
  EXPECT_EQ(State().Engine.EngineLoads, 2);
}

}  // namespace
}  // namespace pw::isis::testing

namespace pw::isis::testing {
namespace {

// At 300 dpi the flatbed is 2550 x 3508 and the feeder allows a length of 4200; the pixel bounds
// are line art 32, halftone 16, grey 8 and colour 8.
CvAbilityRecord VariantAbility() {
  CvAbilityRecord a{};
  a.FlatbedMaxWidth = 2550;
  a.FlatbedMaxLength = 3508;
  a.ADFMaxWidth = 2550;
  a.ADFMaxLength = 4200;
  a.OpticalRes = 300;
  a.LineartPixelBound = 32;
  a.HalftonePixelBound = 16;
  a.GrayPixelBound = 8;
  a.ColorPixelBound = 8;
  return a;
}

TEST_F(DeviceParameterRecord, GreyColourAndLineArtPages) {
  struct Case {
    std::uint8_t kind;
    std::uint16_t xres;
    std::uint32_t pixels, bytes;
    std::uint8_t mode, bits;
    std::uint16_t record_xres;
  };
  // Worked cases: grey 2548 rounds down to 2544, a multiple of 8; colour at 150 dpi halves to
  // 1274, rounds down to 1272 and takes 3 x 1272 = 3816 bytes; line art rounds down to 2528, a
  // multiple of 32, which packs into 2528 / 8 = 316 bytes.
  for (const Case& c : {Case{2, 300, 2544, 2544, 2, 8, 300}, Case{3, 150, 1272, 3816, 4, 24, 150},
                        Case{0, 300, 2528, 316, 0, 1, 300}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    ScanSettings s;
    s.ImageType = c.kind;
    s.XRes = s.YRes = c.xres;
    s.WindowWidth = 2548;  // clamped pixels round down to the kind's bound
    s.WindowLength = 3300;
    s.ScanSource = 1;
    DeviceParameter r{};
    ASSERT_EQ(SetDeviceParameter(s, VariantAbility(), r), kPageOk);
    EXPECT_EQ(r.Version, 200);
    EXPECT_EQ(r.Size, 116);
    EXPECT_EQ(r.Byte73, 128);
    EXPECT_EQ(+r.PixelNum, c.pixels);
    EXPECT_EQ(+r.BytesPerLine, c.bytes);
    EXPECT_EQ(r.ScanMode, c.mode);
    EXPECT_EQ(r.BitsPerPixel, c.bits);
    EXPECT_EQ(r.XRes, c.record_xres);
    // The call sets both bits of 0x600 in the settings' Functions.
    EXPECT_EQ(s.Functions & 0x600, 0x600u);
  }
}

TEST_F(DeviceParameterRecord, ATinyWindowIsRefusedAndTheWindowIsClamped) {
  ScanSettings s;
  s.ImageType = 2;
  s.WindowWidth = 40;  // 40 pixels at 300 dpi
  s.WindowLength = 3000;
  DeviceParameter r{};
  // A 40-pixel-wide window is refused with -710.
  EXPECT_EQ(SetDeviceParameter(s, VariantAbility(), r), -710);
  s.WindowWidth = 9000;
  s.WindowLeft = 500;
  s.WindowLength = 9000;
  s.ScanSource = 2;
  // With source 2 the oversized window is cut to 2550 x 3508, the flatbed length, not the feeder's
  // 4200; a left of 500 no longer fits and becomes 0.
  EXPECT_EQ(SetDeviceParameter(s, VariantAbility(), r), kPageOk);
  EXPECT_EQ(+r.Width, 2550u);
  EXPECT_EQ(+r.Left, 0u);
  EXPECT_EQ(+r.Length, 3508u);
}

TEST_F(DeviceParameterRecord, TheSetscanShiftsMoveTheWindowWithinTheMaxima) {
  ScanSettings s;
  s.ImageType = 2;
  s.WindowWidth = 2000;
  s.WindowLength = 3000;
  s.WindowLeft = 100;
  s.WindowTop = 100;
  s.ScanSource = 2;
  State().ShiftX = 600;  // 700 + 2000 passes 2550: back to 0
  State().ShiftY = -150;  // below 0: 0
  DeviceParameter r{};
  ASSERT_EQ(SetDeviceParameter(s, VariantAbility(), r), kPageOk);
  EXPECT_EQ(+r.Left, 0u);
  EXPECT_EQ(+r.Top, 0u);
  State().ShiftX = 40;
  State().ShiftY = 20;
  ASSERT_EQ(SetDeviceParameter(s, VariantAbility(), r), kPageOk);
  // Small shifts are simply added: 100 + 40 = 140 and 100 + 20 = 120.
  EXPECT_EQ(+r.Left, 140u);
  EXPECT_EQ(+r.Top, 120u);
  // The shifts live in State(), so they are set back to 0 when the test ends.
  State().ShiftX = State().ShiftY = 0;
}

}  // namespace
}  // namespace pw::isis::testing
