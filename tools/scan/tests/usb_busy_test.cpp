// A USB-installed scanner through the engine and the libusb backend (over a libusb double): it scans, a foreign holder of its interface is "in use", not gone, and an unplugged scanner is found again once back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device_installer.h"
#include "driver_session.h"
#include "engine_binding.h"
#include "engine_status.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "scan_session.h"
#include "simscanner/sim_server.h"
#include "usb_double/fake_libusb.h"

namespace pw::scan {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

constexpr const char* kSerial = "USB0001";
// The simulated scanner that carries the pretend USB scanner's transfers, under
// a product id of its own so that the two installed paths differ.
constexpr std::uint16_t kCarrierProduct = 0x5151;

class UsbInstalledScanner : public ::testing::Test {
 protected:
  void SetUp() override {
    simscanner::DeviceOptions options;
    options.serial = kSerial;
    options.product_id = kCarrierProduct;
    server_ = std::make_unique<simscanner::SimServer>(options);
    server_->LoadSheets(std::vector<simscanner::SheetSpec>(2));
    const std::string carrier = InstallAs(stillimage::Backend::Simulator, kCarrierProduct);
    InstallAs(stillimage::Backend::Libusb, 0x5150);
    testing::PlugFakeUsbScanner(kSerial, carrier);
    binding_ = std::make_unique<EngineBinding>(PW5150_ENGINE_LIBRARY);
  }
  void TearDown() override {
    testing::SetForeignHolder(false);
    binding_.reset();
    server_.reset();
  }

  std::string InstallAs(stillimage::Backend backend, std::uint16_t product) {
    devinstall::InstallRequest request;
    request.backend = backend;
    request.address = {0xF0E5, product, kSerial};
    const devinstall::InstallResult result = devinstall::Install(request);
    EXPECT_EQ(result.error, win::ERROR_SUCCESS) << result.message;
    return result.path;
  }

  const EngineExports& engine() { return binding_->calls(); }

  std::vector<std::string> ListedSerials() {
    pw5150::DeviceListEntry* list = nullptr;
    std::uint32_t count = 0;
    std::vector<std::string> serials;
    if (engine().GetDeviceList(&list, &count, pw5150::kDeviceListAttached) == 0) return serials;
    for (std::uint32_t i = 0; list != nullptr && i < count; ++i) {
      serials.emplace_back(list[i].serial, strnlen(list[i].serial, sizeof list[i].serial));
    }
    engine().DestroyDeviceList(list);
    return serials;
  }
  static std::string Address() { return UsbDeviceAddress(0xF0E5, 0x5150, kSerial); }

  BatchResult Scan() {
    ScanSettings settings;
    settings.mode = ColorMode::Gray;
    settings.dpi = 200;
    return ScanBatch(engine(), settings, [](ScannedPage&&) { return std::string(); });
  }

  std::unique_ptr<simscanner::SimServer> server_;
  std::unique_ptr<EngineBinding> binding_;
};

TEST_F(UsbInstalledScanner, ScansThroughTheLibusbBackend) {
  const std::uint32_t refused = testing::RefusedClaims();  // the pretend bus counts for the process
  DriverSession session(engine());
  session.OpenScanner(Address());
  const BatchResult result = Scan();
  ASSERT_TRUE(result.ok) << result.failure;
  EXPECT_EQ(result.pages, 4u);
  EXPECT_EQ(testing::RefusedClaims(), refused);
}

TEST_F(UsbInstalledScanner, AForeignHolderIsInUseAtOnceAndTheScannerScansOnceFree) {
  const std::uint32_t refused = testing::RefusedClaims();
  testing::SetForeignHolder(true);
  DriverSession session(engine());
  // Listed still, by the serial its USB descriptor carries.
  EXPECT_THAT(ListedSerials(), ::testing::Contains(kSerial));
  const auto started = Clock::now();
  try {
    session.OpenScanner(Address());
    FAIL() << "the scanner opened while another program held its interface";
  } catch (const EngineCallError& failure) {
    // The short claim retry, not the access lock's or a command's time-out.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(8));
    const EngineStatus status = ReadEngineStatus(engine());
    EXPECT_EQ(status.status, 150);
    EXPECT_EQ(status.error, 2000u);
    // Named as every path names it, with no call of the engine's in front.
    EXPECT_THAT(failure.what(), ::testing::StartsWith("the scanner is in use by another program"));
  }
  EXPECT_GT(testing::RefusedClaims(), refused);

  testing::SetForeignHolder(false);
  session.OpenScanner(Address());
  const BatchResult result = Scan();
  ASSERT_TRUE(result.ok) << result.failure;
  EXPECT_EQ(result.pages, 4u);
}

TEST_F(UsbInstalledScanner, AScanWaitsOutAForeignHolderWithinTheCommandTimeOut) {
  const std::uint32_t refused = testing::RefusedClaims();
  DriverSession session(engine());
  session.OpenScanner(Address());
  // Longer than one claim retry: the command must be tried again.
  testing::HoldAfterImageReads(2, std::chrono::milliseconds(3000));
  const BatchResult result = Scan();
  ASSERT_TRUE(result.ok) << result.failure;
  EXPECT_EQ(result.pages, 4u);
  EXPECT_GT(testing::RefusedClaims(), refused);
}

TEST_F(UsbInstalledScanner, AScannerUnpluggedAndPluggedBackBetweenTwoScansScansAgain) {
  DriverSession session(engine());
  session.OpenScanner(Address());
  ASSERT_TRUE(Scan().ok);

  testing::UnplugFakeUsbScanner();
  testing::ReplugFakeUsbScanner();
  server_->LoadSheets(std::vector<simscanner::SheetSpec>(2));
  const BatchResult result = Scan();
  ASSERT_TRUE(result.ok) << result.failure << " (" << result.status.status << "/" << result.status.error << ")";
  EXPECT_EQ(result.pages, 4u);
}

TEST_F(UsbInstalledScanner, AScannerUnpluggedForGoodReadsAsNotConnectedAtOnce) {
  DriverSession session(engine());
  session.OpenScanner(Address());
  ASSERT_TRUE(Scan().ok);

  testing::UnplugFakeUsbScanner();
  server_->LoadSheets(std::vector<simscanner::SheetSpec>(2));
  const BatchResult result = Scan();
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.status.status, 129);
  EXPECT_EQ(result.status.error, 2019u);
  EXPECT_FALSE(result.disconnected.empty()) << result.failure;
}

}  // namespace
}  // namespace pw::scan
