// Device data in the settings document, and the process-wide copies behind it.
// (Fields of the packed records are compared by value, with a unary +.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "settings_fixture.h"

namespace pw::lld::testing {
namespace {

using DeviceDataInDocument = SettingsTest;

TEST_F(DeviceDataInDocument, IdentityCountersAndDates) {
  pw5150::NVMData nvm = TestNvm();
  std::memcpy(nvm.SN, "ABCDEFGHIJKLMNOPQRSTUVWX", 24);  // full width, no NUL
  nvm.PadScanCount = 3000000000u;                        // beyond a signed 32-bit number
  nvm.PowerSavingTime = 30;
  nvm.PowerOffTime = 120;
  ASSERT_TRUE(InitModel(TestAbility(), nvm));
  EXPECT_TRUE(model_->IsInitialized());
  auto doc = Parse(model_->GetSupported().View());
  const struct {
    const char* path;
    const char* text;
  } cases[] = {
      {"//HardwareSettings/SerialNumber", "ABCDEFGHIJKLMNOPQRSTUVWX"},
      {"//HardwareSettings/FirmwareVersion", "1.07"},
      {"//HardwareSettings/ProductName", "Quillon Pagewell 5150"},
      {"//HardwareSettings/VendorName", "Quillon Incorporated"},
      {"//HardwareSettings/ModelID", "20816"},
      {"//HardwareSettings/VendorID", "6699"},
      {"//HardwareSettings/ScannerModel", "PW5150"},
      {"//HardwareSettings/DriverVersion", "1, 0, 0, 0"},
      {"//HardwareSettings/DateOfManufacture", "2012 03 01"},
      {"//HardwareSettings/DateOfFirstScan", "2013 11 24"},
      {"//HardwareSettings/DatOfFirstScan", "2010 12 28"},
      {"//HardwareSettings/PadScanCount", "3000000000"},
      {"//HardwareSettings/RollerScanCount", "50"},
      {"//HardwareSettings/ADFSimplexCount", "20"},
      {"//HardwareSettings/ADFDuplexCount", "30"},
      {"//HardwareSettings/ADFJamCount", "2"},
      {"//HardwareSettings/FlatbedScanCount", "40"},
      {"//HardwareSettings/ADFCount", "<none>"},
      {"//HardwareSettings/ADFMultifeedCount", "<none>"},
      {"//SleepTimeout/Range/Value[@Minimum=\"1\"][@Maximum=\"240\"][@Default=\"15\"]", "30"},
      {"//OffTimeout/Range/Value[@Minimum=\"0\"][@Maximum=\"4320\"][@Default=\"0\"]", "120"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextAt(*doc, c.path), c.text) << c.path;
}

// One control byte in the scanner's serial number must not make the settings
// unreadable (every later parse of the document would fail).
TEST_F(DeviceDataInDocument, DeviceTextCannotBreakTheDocument) {
  pw5150::NVMData nvm = TestNvm();
  std::memset(nvm.SN, 0, sizeof(nvm.SN));
  std::memcpy(nvm.SN, "SN\x01<&]]>\x7F", 9);
  pw5150::ScannerAbilityEx ability = TestAbility();
  std::memcpy(ability.FirmwareVersion, "1\x02\x1B\"'>9X", 8);
  ASSERT_TRUE(InitModel(ability, nvm));
  auto doc = Parse(model_->GetSupported().View());
  EXPECT_EQ(TextAt(*doc, "//HardwareSettings/SerialNumber"), "SN?<&]]>\x7F");
  EXPECT_EQ(TextAt(*doc, "//HardwareSettings/FirmwareVersion"), "1??\"'>9X");
  EXPECT_EQ(model_->SetCurrent(model_->GetSupported().Get()), 0u);
  EXPECT_TRUE(model_->Reset());
}

// The HAL's button thread and a client use two handles of one process: a
// reader never sees half of one NVRAM record and half of another.
TEST(DeviceData, RecordsAreReadAndReplacedWhole) {
  DeviceData& data = DeviceData::Instance();
  data.Clear();
  pw5150::NVMData a;
  pw5150::NVMData b;
  std::memset(&a, 0x11, sizeof(a));
  std::memset(&b, 0x22, sizeof(b));
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) {
      data.SetNvm(a);
      data.SetNvm(b);
    }
  });
  bool torn = false;
  for (int i = 0; i < 20000 && !torn; ++i) {
    const pw5150::NVMData seen = data.Nvm();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&seen);
    for (std::size_t j = 1; j < sizeof(seen); ++j) torn |= bytes[j] != bytes[0];
  }
  stop = true;
  writer.join();
  EXPECT_FALSE(torn);
  data.Clear();
}

TEST_F(DeviceDataInDocument, TimersLandInTheNvramCopy) {
  ASSERT_TRUE(InitModel(TestAbility(), TestNvm()));
  model_->SetSleepTimeout(45);
  model_->SetOffTimeout(90);
  EXPECT_EQ(+model_->GetNvData().PowerSavingTime, 45);
  EXPECT_EQ(model_->GetOffTimeout(), 90);
  pw5150::NVMData nvm = model_->GetNvData();
  nvm.JamCount = 9;
  model_->SetNvData(nvm);
  EXPECT_EQ(+model_->GetNvData().JamCount, 9u);
  EXPECT_EQ(+model_->GetAbility().OpticalRes, 600);
}

}  // namespace
}  // namespace pw::lld::testing
