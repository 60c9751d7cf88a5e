// An ordinary account scans an installed scanner that root's HAL service copy serves: through the copy on the bus, and told in plain words when the scanner is held or the service out of reach.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "program_run.h"
#include "scan_bus.h"
#include "testing/child_process.h"
#include "testing/private_dbus_daemon.h"
#include "testing/program_copy.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using pw::scan::testing::LogText;
using pw::scan::testing::ProgramRun;
using pw::scan::testing::RunProgram;
using pw::testing::BuildOutput;
using pw::testing::ChildProcess;
namespace fs = std::filesystem;

constexpr const char* kSerial = "SVCUSER1";
// The bus name of the copy that "hal --instance 0000 --digit 0" registers.
constexpr const char* kCopyName = "com.lumora.KELHAL.C66AF9EA92B394E42BC90D414C75F743C";

fs::path Root() { return std::getenv("PW5150_ROOT"); }

// Root's side, as the README sets up an installed scanner: pw5150-simd, the
// device, the in-process servers, the bus, and the device's copy registered as
// a service and running as root.
class ServiceCopyScan : public ::testing::Test {
 protected:
  void SetUp() override {
    // Another account reaches the scan root as it reaches /var/lib/pw5150,
    // through the program's root that holds this case's.
    for (const fs::path& folder : {Root().parent_path(), Root()}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0) << folder;
    simulator_ = ChildProcess::Spawn(BuildOutput("outside/simscanner/pw5150-simd"), {"--serial", kSerial});
    const fs::path socket = Root() / "objects" / "simscanner" / (std::string(kSerial) + ".sock");
    for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(socket)) << "pw5150-simd did not start";
    ASSERT_NO_FATAL_FAILURE(Setup("install --simulator --serial " + std::string(kSerial)));
    ASSERT_NO_FATAL_FAILURE(Setup("inproc"));
    // The system bus lets every account connect; this private one is told to as well.
    fs::create_directories(Root() / "dbus" / "system.d");
    std::ofstream(Root() / "dbus" / "system.d" / "every-account.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><policy context=\"default\"><allow user=\"*\"/></policy></busconfig>\n";
    ASSERT_NO_THROW(bus_ = pw::scan::testing::StartScanBus(Root()));
    ASSERT_TRUE(bus_.has_value());
    ASSERT_EQ(::setenv("PW5150_BUS_ADDRESS", bus_->address().c_str(), 1), 0);
    ASSERT_NO_FATAL_FAILURE(Setup("hal --instance 0000 --digit 0"));
    // The other account runs copies of the scan client and of the in-process
    // servers it creates by class: the build tree may be closed to it. Root
    // registers the servers' copies, as an install registers files every account reaches.
    ASSERT_NO_THROW(other_ = pw::testing::CopyForAnotherAccount(
                        PW5150_SCAN_PROGRAM, Root() / "other-account",
                        {PW5150_DEVINSTALL_PROGRAM, PW5150IP_LIBRARY, PW_VBUFFER_SERVER}));
    const ProgramRun inproc = RunProgram(other_.Copied(PW5150_DEVINSTALL_PROGRAM).string(), "inproc");
    ASSERT_EQ(inproc.exit_code, 0) << inproc.output;
    // Started as the service manager starts it: no switch, the root and the bus in its environment.
    copy_ = ChildProcess::Spawn((Root() / "programfiles" / "PW5150HS_0000_0").string(), {});
    for (int i = 0; i < 400 && !CopyOnBus(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(CopyOnBus()) << "the service copy is not on the bus"
                             << (copy_->Wait(std::chrono::milliseconds(0)) ? " (it ended)" : "");
    fs::create_directories(Root() / "user");
    ASSERT_EQ(::chown((Root() / "user").c_str(), 65534, 65534), 0);
  }
  void TearDown() override {
    if (copy_) copy_->Kill();
    bus_.reset();
    if (simulator_) simulator_->Kill();
  }

  void Setup(const std::string& args) {
    const ProgramRun run = RunProgram(PW5150_DEVINSTALL_PROGRAM, args);
    ASSERT_EQ(run.exit_code, 0) << args << "\n" << run.output;
  }
  void Send(const std::string& command) {
    const ProgramRun run =
        RunProgram(BuildOutput("outside/simscanner/pw5150-simd"), "--serial " + std::string(kSerial) + " --send '" +
                                                                       command + "'");
    ASSERT_EQ(run.exit_code, 0) << run.output;
  }
  bool CopyOnBus() {
    return RunProgram("dbus-send", "--bus='" + bus_->address() +
                                       "' --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "
                                       "string:" + kCopyName)
               .output.find("boolean true") != std::string::npos;
  }
  // The copy of pw5150-scan as uid and gid 65534, in no other group.
  ProgramRun ScanAsOtherAccount(const std::string& args, const std::string& environment = "") const {
    return RunProgram("setpriv", "--reuid=65534 --regid=65534 --clear-groups env LD_LIBRARY_PATH='" +
                                     other_.folder.string() + "' " + environment + " '" + other_.program.string() +
                                     "' --device " + kSerial + " " + args);
  }

  std::optional<ChildProcess> simulator_;
  std::optional<pw::testing::PrivateDbusDaemon> bus_;
  std::optional<ChildProcess> copy_;
  pw::testing::ProgramCopy other_;
};

TEST_F(ServiceCopyScan, AnOrdinaryAccountScansThroughRootsCopy) {
  ASSERT_NO_FATAL_FAILURE(Send("load 2"));
  const fs::path pages = Root() / "user" / "pages";
  const ProgramRun run = ScanAsOtherAccount("--mode gray --resolution 200 --output '" + pages.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr(std::string("the scanner's HAL service copy (") + kCopyName + ")"));
  EXPECT_THAT(run.output, HasSubstr("4 page(s) of 2 sheet(s) written to " + pages.string()));
  struct stat page {};
  ASSERT_EQ(::stat((pages / "page-002-rear.png").c_str(), &page), 0);
  EXPECT_EQ(page.st_uid, 65534u);
}

TEST_F(ServiceCopyScan, AHeldScannerOrAServiceOutOfReachIsNamedAsSuch) {
  // Root scans a long batch through the same copy; slow reads keep it going.
  ASSERT_NO_FATAL_FAILURE(Send("load 20"));
  ASSERT_NO_FATAL_FAILURE(Send("fault slow opcode=0x28 type=0 count=100000 ms=100"));
  const fs::path root_log = Root() / "root.log";
  ChildProcess first = pw::scan::testing::StartProgram(
      PW5150_SCAN_PROGRAM, {"--device", kSerial, "--mode", "gray", "--output", (Root() / "root-pages").string()},
      root_log);
  for (int i = 0; i < 1200 && LogText(root_log).find("page-001-front.png") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_THAT(LogText(root_log), HasSubstr("page-001-front.png"));

  struct Case {
    const char* what;
    std::string environment;
    const char* message;
  };
  const Case cases[] = {
      {"held", "", "the scanner is in use by another program"},
      // libsystemd keeps the bus object of a connection that failed: under the
      // sanitizers that small loss at exit is not this program's to report.
      {"no service", "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" PW5150_BUS_ADDRESS=unix:path=" + (Root() / "no-bus").string(),
       "the scanner service cannot be reached on the bus"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = ScanAsOtherAccount("--mode gray --output '" + (Root() / "user" / c.what).string() + "'",
                                              c.environment);
    EXPECT_EQ(run.exit_code, 1) << c.what << "\n" << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.message)) << c.what << "\n" << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("no longer attached"))) << c.what;
    EXPECT_FALSE(fs::exists(Root() / "user" / c.what)) << c.what;
  }
  EXPECT_FALSE(first.Wait(std::chrono::milliseconds(0)).has_value()) << "root's scan ended before the others met it";
  ASSERT_TRUE(first.Signal(SIGINT)) << LogText(root_log);
  EXPECT_EQ(first.Wait(std::chrono::seconds(60)), 130) << LogText(root_log);
}

}  // namespace
