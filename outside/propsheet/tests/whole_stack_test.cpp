// pw5150-properties against the simulated scanner installed as a user installs it: the real panel, the in-process HAL, a private bus, the HAL service copy and the LLD.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Each case's own root below the process's, as the bus tests make it.
#include "hal/control_codes.h"
#include "hal/kelhal.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/variant_holder.h"
#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/sync/named_event.h"
#include "platform/text.h"
#include "simscanner/sim_server.h"
#include "support/util/device_on.h"
#include "support/util/search_path.h"
#include "testing/child_process.h"
#include "testing/private_dbus_daemon.h"
#include "vbuffer_registration.h"

namespace {

namespace fs = std::filesystem;
using pw::testing::ChildProcess;
using pw::testing::PrivateDbusDaemon;

constexpr const char* kSerial = "WHOLE5150";

class WholeStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::getenv("PW5150_ROOT");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    // The LLD, and the panel the host finds by the bare name the device key holds.
    const std::string folders = std::string(LLD_FOLDER) + ":" + fs::path(PW5150ZR_PATH).parent_path().string();
    setenv("PW5150_LIBRARY_PATH", folders.c_str(), 1);
    const fs::path suppressions = root_ / "lsan.supp";
    std::ofstream(suppressions) << "leak:libfontconfig.so\nleak:libqoffscreen.so\nleak:libdbus-1.so\n";
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions.string()).c_str(), 1);

    pw::simscanner::DeviceOptions options;
    options.serial = kSerial;
    options.warmup_reads = 0;
    scanner_ = std::make_unique<pw::simscanner::SimServer>(options);
    // Installed as a user installs it, with the device's HAL service copy.
    ASSERT_EQ(Run(DEVINSTALL_PATH, {"install", "--simulator", "--serial", kSerial, "--twain64", TWAINDS_PATH}), 0);
    ASSERT_EQ(Run(DEVINSTALL_PATH, {"hal", "--instance", "0000"}), 0);
    ASSERT_TRUE(pw::vbuffer::testing::RegisterBufferClasses(INPROC_PATH));
    ASSERT_TRUE(pw::vbuffer::testing::RegisterBufferClasses(VBUFFER_SERVER_PATH));
    // The device is present: what the service sets in service mode, held here for the bus-started copy.
    const std::string path =
        pw::stillimage::BuildDevicePath({pw::simscanner::kVendorId, pw::simscanner::kProductId, kSerial});
    pw::platform::sync::EventOptions event;
    event.initially_set = true;
    event.rights = pw::platform::sync::SignalRights::OwnerOnly;
    online_ = pw::platform::sync::NamedEvent::Create(
        *pw::support::DeviceOnEventName(*pw::platform::Utf8ToUtf16(path)), event);
    ASSERT_TRUE(online_);

    ASSERT_EQ(Run(DEVINSTALL_PATH, {"bus-config"}), 0);
    ASSERT_NO_THROW(daemon_.emplace(PrivateDbusDaemon::FromConfig(root_ / "dbus" / "bus.conf")));
    setenv("PW5150_BUS_ADDRESS", daemon_->address().c_str(), 1);
  }

  void TearDown() override { daemon_.reset(); }

  int Run(const std::string& program, const std::vector<std::string>& args, const fs::path& output = "/dev/null") {
    // Everything the child needs is made before the fork: the simulated
    // scanner's and the HAL's threads run beside it, and a child that allocated
    // could wait for ever on an allocator lock one of them held at the fork.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    auto child = ChildProcess::Fork([&] {
      const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) return 126;
      ::execv(program.c_str(), argv.data());
      return 127;
    });
    return child.Wait(std::chrono::seconds(90)).value_or(-1);
  }

  // Shows `page` (after `actions`), grabs it and answers what the pages showed.
  std::map<std::string, std::string> Show(const std::string& page, std::vector<std::string> actions = {}) {
    const fs::path shot = root_ / ("page" + page + ".png");
    const fs::path values = root_ / ("page" + page + ".txt");
    std::vector<std::string> args{"--instance", "0000", "--page", page, "--screenshot", shot.string()};
    args.insert(args.end(), actions.begin(), actions.end());
    EXPECT_EQ(Run(PROPERTIES_PATH, args, values), 0) << page;
    const QImage image(QString::fromStdString(shot.string()));
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 420);
    std::map<std::string, std::string> shown;
    std::ifstream in(values);
    for (std::string line; std::getline(in, line);) {
      const auto equals = line.find('=');
      if (equals != std::string::npos) shown[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return shown;
  }

  // The install, the registry, the bus and the scanner's NVRAM live under the
  // root: each case installs the scanner afresh, whatever ran before it in this
  // process. First, so that it outlives everything the case started.
  fs::path root_;
  std::unique_ptr<pw::simscanner::SimServer> scanner_;
  pw::platform::sync::NamedEvent online_;
  std::optional<PrivateDbusDaemon> daemon_;
};

TEST_F(WholeStackTest, BothPagesShowTheScannerAndASetTimeoutIsReadBack) {
  auto device = Show("0");
  EXPECT_EQ(device["m_lblScnrCfgSerNumVal"], kSerial);
  EXPECT_FALSE(device["m_lblScnrCfgFwVersionVal"].empty());
  // The data source's own version, and the date of the first scan (read, though its row stays hidden).
  EXPECT_EQ(device["m_lblScnrCfgTwainVersionVal"], "1, 0, 0, 0");
  EXPECT_FALSE(device["m_lblScnrCfgAboutDofsVal"].empty());
  EXPECT_EQ(device.count("message"), 0u);
  ASSERT_FALSE(device["m_spnScnrCfgPwrSave"].empty());
  EXPECT_NE(device["m_spnScnrCfgPwrSave"].find_first_of("0123456789"), std::string::npos);

  // The sleep time-out set through the stack, and read back from the scanner by a new sheet.
  const std::string other = device["m_spnScnrCfgPwrSave"].rfind("30", 0) == 0 ? "45" : "30";
  Show("0", {"--set", "m_spnScnrCfgPwrSave=" + other, "--click", "m_btnScnrCfgTimeoutSet"});
  device = Show("0");
  EXPECT_EQ(device["m_spnScnrCfgPwrSave"].rfind(other, 0), 0u) << device["m_spnScnrCfgPwrSave"];

  // A driver option applied on the driver page lands in HWProps.ini and is shown again.
  auto driver = Show("1");
  ASSERT_EQ(driver.count("m_chkDriversTWAINTopmost"), 1u);
  const std::string flipped = driver["m_chkDriversTWAINTopmost"] == "1" ? "0" : "1";
  Show("1", {"--set", "m_chkDriversTWAINTopmost=" + flipped, "--click", "apply"});
  std::ifstream ini(pw::support::ProgramFilesFolder() / "Lumora" / "PW5150" / "HWProps.ini");
  std::stringstream text;
  text << ini.rdbuf();
  EXPECT_NE(text.str().find("[TWAIN]"), std::string::npos) << text.str();
  driver = Show("1");
  EXPECT_EQ(driver["m_chkDriversTWAINTopmost"], flipped);
}

// Another application holds the scanner: the panel's locked operation says so
// and sends nothing under a lock it does not have.
TEST_F(WholeStackTest, ACounterResetWhileAnotherClientHoldsTheScannerSaysItIsInUse) {
  if (::geteuid() != 0) GTEST_SKIP() << "the counter reset buttons need an elevated user";
  pw::registry::Key device;
  ASSERT_EQ(device.Open(pw::registry::HKEY_LOCAL_MACHINE, pw::stillimage::InstanceKeyPath("0000"),
                        pw::registry::KEY_READ),
            0u);
  std::u16string inproc;
  std::u16string service;
  ASSERT_EQ(device.GetString(u"INPROC_CLSID", inproc), 0u);
  ASSERT_EQ(device.GetString(u"HAL_CLSID", service), 0u);

  // The other application: this test's own in-process HAL, connected and locked.
  pw::com::CoInitializeEx(nullptr, pw::com::COINIT_APARTMENTTHREADED);
  pw::hal::bus::InstallLocalServerActivator();
  {
    pw::com::CLSID clsid{};
    ASSERT_TRUE(pw::com::SUCCEEDED(pw::com::CLSIDFromString(inproc.c_str(), &clsid)));
    pw::com::ComPtr<pw::hal::IKELHAL> hal;
    ASSERT_TRUE(pw::com::SUCCEEDED(
        pw::com::CoCreateInstance(clsid, nullptr, pw::com::CLSCTX_ALL, pw::hal::IKELHAL::kIid, hal.PutVoid())));
    const auto control = [&](pw::com::LONG code, const std::u16string& xml) {
      pw::com::Bstr in;
      if (!xml.empty()) in = pw::com::Bstr(xml);
      pw::com::Bstr out;
      pw::com::Variant bufIn;
      pw::com::Variant bufOut;
      return hal->Control(code, in.Get(), out.Put(), bufIn.Get(), bufOut.Get());
    };
    ASSERT_EQ(control(pw::hal::KELHAL_CC_OPEN_SCANNER, u"<HAL_CLSID>\r\n\t" + service + u"\r\n</HAL_CLSID>"), 0);
    pw::com::LONG status = 0;
    ASSERT_EQ(hal->LockScanner(static_cast<pw::com::LONG>(::getpid()), &status, 5000), 0);

    auto shown = Show("0", {"--click", "m_btnScnrCfgPadCtReset"});
    EXPECT_EQ(shown["message"], "Error Occurred: The scanner is in use by another application.");

    EXPECT_EQ(hal->UnlockScanner(&status), 0);
    EXPECT_EQ(control(pw::hal::KELHAL_CC_CLOSE_SCANNER, {}), 0);
  }
  pw::com::SetLocalServerActivator({});
  pw::com::CoUninitialize();
}

}  // namespace
