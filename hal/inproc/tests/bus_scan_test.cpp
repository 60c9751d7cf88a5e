// Through PW5150IP, D-Bus, a bus-activated PW5150HS copy, the real LLD and the simulated scanner: the scan client's batch, and two clients in two processes.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "hal/coclasses.h"
#include "hal/documents.h"
#include "hal/results.h"
#include "hal_session.h"
#include "kel_hal_pw5150_inproc.h"
#include "local_server_activator.h"
#include "page_check.h"
#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/sync/named_event.h"
#include "platform/text.h"
#include "platform/unique_fd.h"
#include "private_bus.h"
#include "scanner_fixture.h"
#include "simscanner/sim_server.h"
#include "support/util/device_on.h"
#include "testing/child_process.h"
#include "testing/private_dbus_daemon.h"
#include "testing/simulated_device.h"
#include "vbuffer_registration.h"

namespace pw::hal::testing {
namespace {

namespace fs = std::filesystem;

class BusScan : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test tree's root comes from PW5150_ROOT.
    const fs::path root = std::getenv("PW5150_ROOT");
    // The buffer classes are registered so Configure can create its metadata buffer.
    ASSERT_TRUE(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER));
    simscanner::DeviceOptions options;
    options.serial = "INPROCBUS";
    options.warmup_reads = 0;
    server_ = std::make_unique<simscanner::SimServer>(options);
    // The returned device path names the online event below.
    const std::optional<std::string> installed = pw::testing::InstallSimulatedDevice(options.serial, {.hal_model = true});
    ASSERT_TRUE(installed);
    const std::string& path = *installed;
    // The device is present: what the service sets in service mode, set here for the bus-started copy.
    platform::sync::EventOptions event;
    // The event starts set, so the device counts as present from the start.
    event.initially_set = true;
    event.rights = platform::sync::SignalRights::OwnerOnly;
    online_ = platform::sync::NamedEvent::Create(*support::DeviceOnEventName(*platform::Utf8ToUtf16(path)), event);
    ASSERT_TRUE(online_);
    // The program copy of instance 0000, registered, and a private bus that starts it.
    fs::create_directories(root / "programfiles");
    const std::string copy = (root / "programfiles" / "PW5150HS_0000_0").string();
    std::error_code error;
    // A hard link is tried first; if it fails (for example, across file systems), the program is
    // copied.
    fs::create_hard_link(PW_HAL_SERVICE_PROGRAM, copy, error);
    if (error) fs::copy_file(PW_HAL_SERVICE_PROGRAM, copy);
    // Both variables are inherited by the registration child and by the copy the bus starts.
    ASSERT_EQ(::setenv("PW5150_LIBRARY_PATH", PW_LLD_FOLDER, 1), 0);
    ASSERT_EQ(::setenv("PW5150_BUS_ADDRESS", service::PrivateBusAddress().c_str(), 1), 0);
    auto registration = pw::testing::ChildProcess::Spawn(copy, {"-RegServer"});
    // The -RegServer child must exit with 0 within 30 seconds.
    ASSERT_EQ(registration.Wait(std::chrono::seconds(30)), 0);
    const fs::path config = service::WritePrivateBusConfig();
    ASSERT_FALSE(config.empty());
    ASSERT_NO_THROW(daemon_.emplace(pw::testing::PrivateDbusDaemon::FromConfig(config)));
    // With the activator installed, the HAL's service creation goes over the private bus.
    bus::InstallLocalServerActivator();
  }
  void TearDown() override {
    // The activator is removed before the daemon stops, so no later creation reaches a dead bus.
    com::SetLocalServerActivator({});
    daemon_.reset();
  }

  std::unique_ptr<simscanner::SimServer> server_;
  platform::sync::NamedEvent online_;
  std::optional<pw::testing::PrivateDbusDaemon> daemon_;
};

TEST_F(BusScan, TheScanClientsBatchReachesTheServiceOverTheBus) {
  auto hal = com::MakeObject<CKELHALPW5150InProc>();
  ScanTwoSheetsAndCheck(*server_, *hal);
}

// An empty text is sent as a null BSTR, and any output text is dropped.
HRESULT Control(IKELHAL& hal, std::int32_t code, const std::u16string& text = {}) {
  Var in;
  Var out;
  com::Bstr text_out;
  return hal.Control(code, text.empty() ? nullptr : com::Bstr(std::u16string_view(text)).Get(), text_out.Put(), &in,
                     &out);
}

// Two processes' in-process HALs on the one service copy: the second one's lock
// is busy while the first holds the scanner, and succeeds after its code 15.
TEST_F(BusScan, TwoClientsInTwoProcessesContendThroughTheService) {
  int locked[2];
  int busy[2];
  int closed[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(busy), 0);
  ASSERT_EQ(::pipe(closed), 0);
  // These own all six pipe ends and close them at scope end, in the parent and, after the fork, in
  // the child too.
  const platform::UniqueFd fds[] = {platform::UniqueFd(locked[0]), platform::UniqueFd(locked[1]),
                                    platform::UniqueFd(busy[0]),   platform::UniqueFd(busy[1]),
                                    platform::UniqueFd(closed[0]), platform::UniqueFd(closed[1])};
  // Waits up to 60 seconds for one byte.
  auto wait = [](int fd) {
    pollfd ready{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, 60000) == 1 && ::read(fd, &byte, 1) == 1;
  };
  auto send = [](int fd) { return ::write(fd, "x", 1) == 1; };
  const std::u16string open = HalClsidDocument(kScannerCoclasses[0]);
  pw::testing::ChildProcess second = pw::testing::ChildProcess::Fork([&] {
    // The child opens the service only after the parent holds the lock, so its own lock attempt is
    // sure to find the scanner taken.
    if (!wait(locked[0])) return 10;
    auto hal = com::MakeObject<CKELHALPW5150InProc>();
    if (Control(*hal, 14, open) != com::S_OK) return 11;
    com::LONG status = -1;
    // The 300 ms timeout keeps the busy answer quick.
    const HRESULT first = hal->LockScanner(static_cast<LONG>(::getpid()), &status, 300);
    send(busy[1]);
    // An unexpected result is folded into the exit code as 100 plus its low 7 bits; for example,
    // 0x80004005 gives exit 105.
    if (first != KELHAL_ERROR_BUSY) return 100 + static_cast<int>(static_cast<std::uint32_t>(first) & 0x7F);
    if (!wait(closed[0])) return 12;
    // After the parent has unlocked and sent code 15, this lock must succeed within 5 seconds.
    if (hal->LockScanner(static_cast<LONG>(::getpid()), &status, 5000) != com::S_OK) return 14;
    if (hal->UnlockScanner(&status) != com::S_OK || Control(*hal, 15) != com::S_OK) return 15;
    return 0;
  });
  auto hal = com::MakeObject<CKELHALPW5150InProc>();
  ASSERT_EQ(Control(*hal, 14, open), com::S_OK);
  com::LONG status = -1;
  ASSERT_EQ(hal->LockScanner(static_cast<LONG>(::getpid()), &status, 5000), com::S_OK);
  send(locked[1]);
  // If the busy signal never arrives, the message shows the child's exit code, or -1 if it has not
  // ended within a second.
  ASSERT_TRUE(wait(busy[0])) << "the second client ended with " << second.Wait(std::chrono::seconds(1)).value_or(-1);
  ASSERT_EQ(hal->UnlockScanner(&status), com::S_OK);
  ASSERT_EQ(Control(*hal, 15), com::S_OK);
  // The closed signal goes out only after both the unlock and code 15 have succeeded.
  send(closed[1]);
  EXPECT_EQ(second.Wait(std::chrono::seconds(60)), 0);
}

}  // namespace
}  // namespace pw::hal::testing
