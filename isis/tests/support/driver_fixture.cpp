// The driver tests' shared set-up.
#include "support/driver_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "driver/pixmain.h"
#include "host/own_strings.h"
#include "isishost/messages.h"
#include "isishost/simulated_site.h"
#include "platform/dylib/search_path.h"
#include "platform/registry/registry.h"
#include "platform/root.h"
#include "platform/win_error.h"
#include "settings/twain_values.h"
#include "state/driver_state.h"
#include "support/util/search_path.h"

namespace pw::isis::testing {
namespace {

// IsisHost is given this function in place of a library path, so each host message reaches the
// driver linked into this test binary through DispatchMessage.
std::int32_t PW_STDCALL InProcessPixMain(HostRecord* host, std::uint32_t message, std::uint32_t wparam,
                                         std::intptr_t lparam) {
  return DispatchMessage(host, message, wparam, lparam);
}


}  // namespace

void InstallEngine(const std::filesystem::path& library) { LinkEngineIntoSystemFolder(library); }

std::filesystem::path DriverFolder() { return support::WindowsFolder() / "VEVEVEZ" / "SCANDRV" / "PW5150"; }

// Parent folders are made first. Binary mode keeps the bytes exactly as written, so the \r\n in
// expected trace text compares exactly.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that does not exist reads as an empty string, since nothing is inserted from the unopened
// buffer.
std::string ReadFile(const std::filesystem::path& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// Only the two registry values are set here. The folder is not created, so callers make it before
// anything is traced.
std::filesystem::path EnableTrace(std::uint32_t level) {
  const auto folder = platform::AreaFolder(platform::Area::Logs) / "isis";
  registry::Key key;
  // EXPECT is used rather than ASSERT, because gtest's ASSERT macros can only return from a void
  // function.
  EXPECT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\TavroData\\TWAIN"), win::ERROR_SUCCESS);
  key.SetDword(u"DEBUGLEVEL", level);
  key.SetString(u"SAVEPATH", folder.string());
  return folder / "tavrotwn.txt";
}

void FindDefaultDriver() { dylib::PrependSearchFolder(std::filesystem::path(PIXDFLTN_LIBRARY).parent_path()); }

void FreshStateTest::SetUp() {
  ResetState();
  // What the settings layer keeps from the registry of the root before.
  ForgetRegPath();
  RefreshTraceLevel();
}

void FreshStateTest::TearDown() { ResetState(); }

// The default driver's folder goes first in the search folders, and then the host is built on
// InProcessPixMain with the driver's own OwnString table.
void DriverTest::SetUp() {
  FreshStateTest::SetUp();
  FindDefaultDriver();
  host_ = std::make_unique<IsisHost>(&InProcessPixMain, [](std::uint32_t number) { return OwnString(number); });
}

void DriverTest::TearDown() {
  // Unbind the engine as a host's last end of driver would, so that its library goes.
  for (int i = 0; host_ && State().Engine.EngineLoads > 0 && i < 8; ++i) host_->EndDriver();
  host_.reset();
  // fake_ was obtained from a function of the library being dropped, so it is cleared before the
  // library handle is replaced.
  fake_ = nullptr;
  fake_library_ = dylib::Library();
  FreshStateTest::TearDown();
}

BatchResult DriverTest::ScanTwoPages(std::int32_t scan_type) {
  BatchOptions options;
  options.scan_type = scan_type;
  options.width = 320;
  options.length = 320;
  options.max_pages = 2;
  return ScanBatch(*host_, options);
}

// The resolution is sent before width and length, because setting tag 282 recomputes the zone
// ranges and moves 256 and 257 to the new maxima, which would overwrite values set earlier. The
// page side is 320 pixels at 300 dpi.
void DriverTest::InchPageTags(std::int32_t scan_type, std::int32_t samples) {
  ASSERT_EQ(host_->Send(kMsgSetNumber, 1300, scan_type), 0);
  ASSERT_EQ(host_->Send(kMsgSetNumber, 277, samples), 0);
  ASSERT_EQ(host_->Send(kMsgSetNumber, 258, 8), 0);
  Rational dpi{300, 1};
  ASSERT_EQ(host_->Send(kMsgSetRational, 282, reinterpret_cast<std::intptr_t>(&dpi)), 0);
  ASSERT_EQ(host_->Send(kMsgSetNumber, 256, 320), 0);
  ASSERT_EQ(host_->Send(kMsgSetNumber, 257, 320), 0);
}

void DriverTest::UseHostStrings(IsisHost::StringSource strings) {
  host_ = std::make_unique<IsisHost>(&InProcessPixMain, std::move(strings));
}

// Ability starts as SampleAbility on every call. Tests change fields of fake() afterwards and
// before Load, as ScanSourcesByModel does.
FakeEngineControl& DriverTest::UseFakeEngine(const char* library) {
  fake_library_ = dylib::Library::Open(library);
  EXPECT_TRUE(fake_library_) << fake_library_.Error();
  fake_ = fake_library_.Function<FakeEngineFn>(kFakeEngineName)();
  *fake_ = FakeEngineControl{};  // the library may have stayed loaded from an earlier test
  fake_->ability = SampleAbility();
  InstallEngine(library);
  return *fake_;
}

// This matches what Send returns when the driver fails a message, so tests compare against it
// directly.
std::int32_t DriverTest::Error(std::int32_t code) const { return ErrorResult(code, host_->record().source_id); }

pw5150::ScannerAbilityEx SampleAbility() {
  // a{} zeroes every field first. Fields not set here stay 0, and the names, copied without
  // terminators, are followed by zeros wherever their arrays are longer.
  pw5150::ScannerAbilityEx a{};
  std::memcpy(a.Vendor, "QUILLON ", 8);
  std::memcpy(a.Model, "PW5150 Duplex", 13);
  std::memcpy(a.FirmwareVersion, "1.02", 4);
  std::memcpy(a.PortType, "USB", 3);
  a.FlatbedMaxWidth = 2550;
  a.FlatbedMaxLength = 3508;
  a.ADFMaxWidth = 2550;
  a.ADFMaxLength = 4200;
  a.OpticalRes = 600;
  a.MaxGrayXRes = a.MaxGrayYRes = a.MaxColorXRes = a.MaxColorYRes = 600;
  a.ImageType = 0x20;
  a.ScanMethod = 0xA4;  // flatbed and feeder, duplex
  a.HalftoneNum = 1;
  a.ErrorDiffusionNum = 1;
  a.LineartPixelBound = 32;
  a.GrayPixelBound = 8;
  a.ColorPixelBound = 8;
  a.HalftonePixelBound = 32;
  a.ErrorDiffusionPixelBound = 32;
  a.Gray4bitsPixelBound = 16;
  return a;
}

}  // namespace pw::isis::testing
