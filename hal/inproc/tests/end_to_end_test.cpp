// The in-process HAL over HAL I's scanner object, the real LLD and the simulated scanner: a duplex batch through the module host with every byte checked, and two clients in two processes.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <map>
#include <thread>

#include "console_session.h"
#include "hal/coclasses.h"
#include "hal/documents.h"
#include "hal/results.h"
#include "kel_hal_pw5150_inproc.h"
#include "hal_session.h"
#include "lld_feeder_settings.h"
#include "modulehost/module_host.h"
#include "page_check.h"
#include "platform/com/bstr_holder.h"
#include "platform/dylib/search_path.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/sync/named_event.h"
#include "platform/text.h"
#include "platform/unique_fd.h"
#include "scanner_fixture.h"
#include "service_stand_in.h"
#include "simscanner/page_image.h"
#include "simscanner/sim_server.h"
#include "support/util/device_on.h"
#include "testing/child_process.h"
#include "testing/simulated_device.h"
#include "vbuffer_registration.h"

namespace pw::hal::testing {
namespace {

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER));
    SetActiveConsoleSessionForTesting(1);
    ASSERT_TRUE(dylib::SetSearchFolders({PW_LLD_FOLDER}));
    simscanner::DeviceOptions options;
    options.serial = "INPROC01";
    options.warmup_reads = 0;
    server_ = std::make_unique<simscanner::SimServer>(options);
    const std::optional<std::string> path = pw::testing::InstallSimulatedDevice(options.serial, {.hal_model = true});
    ASSERT_TRUE(path);
    device_path_ = *platform::Utf8ToUtf16(*path);
    platform::sync::EventOptions event;
    event.initially_set = true;
    event.rights = platform::sync::SignalRights::OwnerOnly;
    online_ = platform::sync::NamedEvent::Create(*support::DeviceOnEventName(device_path_), event);
    ASSERT_TRUE(online_);
  }
  void TearDown() override { SetActiveConsoleSessionForTesting(std::nullopt); }

  HRESULT Control(IKELHAL* hal, std::int32_t code, const std::u16string& text = {}) {
    Var in;
    Var out;
    out_.Clear();
    return hal->Control(code, text.empty() ? nullptr : com::Bstr(std::u16string_view(text)).Get(), out_.Put(), &in,
                        &out);
  }

  std::unique_ptr<simscanner::SimServer> server_;
  std::u16string device_path_;
  platform::sync::NamedEvent online_;
  com::Bstr out_;
  LocalServerScope scope_{[this] {
    auto service = com::MakeObject<ScannerService>(device_path_, u"libPW5150LD.so");
    return com::ComPtr<IKELHAL>(service.Get());
  }};
};

TEST_F(EndToEnd, DuplexBatchThroughTheModuleHost) {
  simscanner::SheetSpec short_sheet;
  short_sheet.length = 900;
  const std::vector<std::uint32_t> tags = server_->LoadSheets({short_sheet, short_sheet});
  auto hal = com::MakeObject<CKELHALPW5150InProc>();
  ASSERT_EQ(Control(hal.Get(), 14, HalClsidDocument(kScannerCoclasses[0])), com::S_OK);
  com::LONG status = -1;
  ASSERT_EQ(hal->LockScanner(4242, &status, 5000), com::S_OK);
  ASSERT_EQ(Control(hal.Get(), 6), com::S_OK);
  const auto settings = scan::FeederOnlySettings(out_.View(), true, false, 300);
  ASSERT_TRUE(settings);

  com::ComPtr<IKELModule> module;
  ASSERT_EQ(module.QueryFrom(static_cast<IKELHAL*>(hal.Get())), com::S_OK);
  modulehost::ModuleHost host(module, {4 << 20, 64, true});
  ASSERT_EQ(host.Configure(*settings), com::S_OK);

  for (std::uint32_t page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    modulehost::ProducedSheet sheet = host.Produce();
    // While the lamp warms up (0x800B) the job has not started: the host asks again.
    for (int wait = 0; wait < 200 && !sheet.blocks.empty() && sheet.blocks.front().descriptor.error_code == 0x800B;
         ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      sheet = host.Produce();
    }
    ASSERT_EQ(sheet.result, com::S_OK) << platform::Utf16ToUtf8(sheet.metadata).value_or("?");
    ASSERT_FALSE(sheet.blocks.empty());
    std::map<std::int32_t, std::vector<std::uint8_t>> images;
    std::map<std::int32_t, vbuffer::DescriptorRecord> last;
    std::size_t results = 0;
    for (const modulehost::ProducedBlock& block : sheet.blocks) {
      EXPECT_EQ(block.descriptor.error_code, 0);
      EXPECT_EQ(block.descriptor.page, static_cast<std::int32_t>(page));
      EXPECT_EQ(block.descriptor.x_resolution, 300);
      EXPECT_EQ(block.descriptor.y_resolution, 300);
      images[block.descriptor.side].insert(images[block.descriptor.side].end(), block.bytes.begin(), block.bytes.end());
      last[block.descriptor.side] = block.descriptor;
      ++results;
    }
    ASSERT_EQ(images.size(), 2u);
    // The front ends its image, the back the sheet (the job with the last sheet).
    EXPECT_EQ(last[0].session_boundary, 2);
    EXPECT_EQ(last[1].session_boundary, page == 2 ? 6 : 3);
    EXPECT_EQ(last[0].length, last[1].length);
    CheckGreySide(images[0], last[0].width, last[0].bytes_per_line, last[0].length, tags[page - 1], simscanner::Side::Front);
    CheckGreySide(images[1], last[1].width, last[1].bytes_per_line, last[1].length, tags[page - 1], simscanner::Side::Rear);
    // The record: one Result per read, and the background in two equal halves.
    const std::string text = platform::Utf16ToUtf8(sheet.metadata).value_or("");
    std::size_t found = 0;
    for (std::size_t at = text.find("<Result>"); at != std::string::npos; at = text.find("<Result>", at + 1)) ++found;
    EXPECT_EQ(found, results);
    EXPECT_EQ(text.rfind("<Operation>", 0), 0u);
    // The job's background lines come once, with its first sheet: whole lines, half per side.
    EXPECT_EQ(sheet.front_background.size(), sheet.back_background.size());
    EXPECT_EQ(sheet.front_background.size() % static_cast<std::size_t>(last[0].bytes_per_line), 0u);
    EXPECT_EQ(sheet.front_background.empty(), page != 1);
  }
  ASSERT_EQ(hal->UnlockScanner(&status), com::S_OK);
  EXPECT_EQ(Control(hal.Get(), 15), com::S_OK);
}

// The scan client's batch through the in-process HAL: every page's bytes.
TEST_F(EndToEnd, TheScanClientsBatchThroughTheInProcessHal) {
  auto hal = com::MakeObject<CKELHALPW5150InProc>();
  ScanTwoSheetsAndCheck(*server_, *hal);
  // The client unlocked and closed: another one connects at once.
  auto next = com::MakeObject<CKELHALPW5150InProc>();
  EXPECT_EQ(Control(next.Get(), 14, HalClsidDocument(kScannerCoclasses[0])), com::S_OK);
}

// One step of the two clients' exchange: a byte through a pipe.
struct Signal {
  Signal() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end = platform::UniqueFd(fds[0]);
    write_end = platform::UniqueFd(fds[1]);
  }
  void Send() const { static_cast<void>(::write(write_end.get(), "x", 1) == 1); }
  bool Wait() const {
    pollfd ready{read_end.get(), POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, 20000) == 1 && ::read(read_end.get(), &byte, 1) == 1;
  }
  platform::UniqueFd read_end;
  platform::UniqueFd write_end;
};

// Two processes, each with its in-process HAL: the second one's code 14 is
// busy while the first holds the scanner, and succeeds once the first sent code 15.
TEST_F(EndToEnd, TwoClientsInTwoProcessesContendForTheScanner) {
  const Signal locked;
  const Signal busy;
  const Signal closed;
  // The simulated scanner's thread, started just now, has settled: a fork that
  // caught it starting could leave the child a sanitizer lock held for ever.
  ASSERT_TRUE(pw::testing::WaitForOtherThreadsToSleep(std::chrono::seconds(10)));
  // Forked before this process loads the driver, so the two share no lock.
  pw::testing::ChildProcess second = pw::testing::ChildProcess::Fork([&] {
    if (!locked.Wait()) return 10;
    auto hal = com::MakeObject<CKELHALPW5150InProc>();
    // The driver finds the scanner in use by the other process.
    const HRESULT first = Control(hal.Get(), 14, HalClsidDocument(kScannerCoclasses[0]));
    busy.Send();
    if (first != KELHAL_ERROR_BUSY) return 11;
    if (!closed.Wait()) return 12;
    if (Control(hal.Get(), 14, HalClsidDocument(kScannerCoclasses[0])) != com::S_OK) return 13;
    com::LONG status = -1;
    if (hal->LockScanner(static_cast<LONG>(::getpid()), &status, 5000) != com::S_OK) return 14;
    if (hal->UnlockScanner(&status) != com::S_OK || Control(hal.Get(), 15) != com::S_OK) return 15;
    return 0;
  });
  auto hal = com::MakeObject<CKELHALPW5150InProc>();
  ASSERT_EQ(Control(hal.Get(), 14, HalClsidDocument(kScannerCoclasses[0])), com::S_OK);
  com::LONG status = -1;
  ASSERT_EQ(hal->LockScanner(static_cast<LONG>(::getpid()), &status, 5000), com::S_OK);
  locked.Send();
  ASSERT_TRUE(busy.Wait()) << "the second client ended with " << second.Wait(std::chrono::seconds(1)).value_or(-1);
  ASSERT_EQ(hal->UnlockScanner(&status), com::S_OK);
  ASSERT_EQ(Control(hal.Get(), 15), com::S_OK);
  closed.Send();
  EXPECT_EQ(second.Wait(std::chrono::seconds(30)), 0);
}

}  // namespace
}  // namespace pw::hal::testing
