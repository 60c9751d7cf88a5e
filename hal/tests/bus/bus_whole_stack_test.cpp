// A client process scans a duplex job through an activated service copy that drives the real LLD and the simulated scanner.
#include <unistd.h>

#include "duplex_job.h"
#include "hal/coclasses.h"
#include "hal/control_codes.h"
#include "lld/tests/scanner_fixture.h"
#include "lld_feeder_settings.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "private_bus_fixture.h"
#include "simscanner/sheet.h"
#include "vbuffer_registration.h"

namespace pw::hal::testing {
namespace {

// The device installed and online as the LLD's own tests have it; the service
// copy on the private bus loads the LLD from its build folder.
class BusWholeStackTest : public lld::testing::ScannerFixture {
 protected:
  void SetUp() override {
    ScannerFixture::SetUp();
    ASSERT_TRUE(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER));
    StartScanner("HALBS001");
    // The copy runs as a service: it makes the device's online event itself.
    online_.Close();
    ASSERT_NO_FATAL_FAILURE(StartPrivateBus(PW_LLD_FOLDER, copy_, daemon_, "-Service"));
    bus::InstallLocalServerActivator();
  }
  void TearDown() override {
    hal_ = nullptr;
    com::SetLocalServerActivator({});
    daemon_.reset();
    ScannerFixture::TearDown();
  }

  HRESULT Control(std::int32_t code, const std::u16string& text_in = u"", com::VARIANT* in = nullptr) {
    Var none_in;
    Var out;
    com::Bstr text(text_in.c_str());
    out_.Clear();
    return hal_->Control(code, text.Get(), out_.Put(), in != nullptr ? in : &none_in.v, &out.v);
  }

  std::string copy_;
  std::optional<pw::testing::ChildProcess> daemon_;
  com::ComPtr<IKELHAL> hal_;
  com::Bstr out_;
};

TEST_F(BusWholeStackTest, ADuplexJobOfTwoSheetsLandsInTheClientsBlocksByteForByte) {
  const std::vector<std::uint32_t> tags = server_->LoadSheets({simscanner::SheetSpec{}, simscanner::SheetSpec{}});
  ASSERT_EQ(com::CoCreateInstance(kScannerCoclasses[0], nullptr, com::CLSCTX_LOCAL_SERVER, IKELHAL::kIid,
                                  hal_.PutVoid()),
            com::S_OK);
  Var pid(com::VT_UI4, static_cast<std::uint32_t>(::getpid()));
  ASSERT_EQ(Control(KELHAL_CC_SET_PROCESS_ID, u"", &pid.v), com::S_OK);
  ASSERT_EQ(Control(KELHAL_CC_OPEN_SCANNER), com::S_OK);
  com::LONG status = -1;
  ASSERT_EQ(hal_->LockScanner(::getpid(), &status, 1000), com::S_OK);
  ASSERT_EQ(Control(KELHAL_CC_GET_SUPPORTED), com::S_OK);
  const auto settings = scan::FeederOnlySettings(out_.ToU16String(), true, false, 300);
  ASSERT_TRUE(settings);
  ASSERT_EQ(Control(KELHAL_CC_SET_CURRENT, *settings), com::S_OK);

  ClientBuffers buffers = MakeClientBuffers(1 << 20, 8, 32 << 20);
  ImageEnds ends;
  ReadWholeJob([&] { return hal_->Read(buffers.raster_name.Get(), buffers.meta_name.Get(), SESSION_BOUNDARY_IMAGE); },
               buffers, tags, ends);
  if (HasFatalFailure()) return;
  EXPECT_EQ(ends, TwoDuplexSheets());

  EXPECT_EQ(hal_->UnlockScanner(&status), com::S_OK);
  EXPECT_EQ(Control(KELHAL_CC_CLOSE_SCANNER), com::S_OK);
}

}  // namespace
}  // namespace pw::hal::testing
