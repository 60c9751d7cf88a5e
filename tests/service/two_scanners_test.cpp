// Two simulated scanners installed and registered one after the other, each scanned through its own HAL service copy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bus_name.h"
#include "hal/coclasses.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "program_run.h"
#include "scan_bus.h"
#include "testing/child_process.h"

namespace {

using ::testing::HasSubstr;
using pw::scan::testing::LogText;
using pw::scan::testing::ProgramRun;
using pw::scan::testing::Root;
using pw::scan::testing::RunProgram;
using pw::testing::ChildProcess;
namespace fs = std::filesystem;

// A simulated scanner's serial and the sheet count its simulator starts with. The count is text so
// that it goes straight into "load N" and into the expected output; the test parses it with stoi
// to get the page count.
struct Scanner {
  const char* serial;
  const char* sheets;
};
// Sheet counts apart, so that pages from the wrong feeder show.
constexpr Scanner kScanners[] = {{"TWOSCN01", "1"}, {"TWOSCN02", "2"}};

// Where each was installed and which digit its copy took.
struct Installed {
  // The four characters that follow "installed " in the install output.
  std::string instance;
  // Index into kScannerCoclasses of the class that hal registered for this instance. Copy() builds
  // the copy's program name from it: instance "0001" with digit 1 gives "PW5150HS_0001_1".
  std::size_t digit = 0;
  std::string Copy() const { return "PW5150HS_" + instance + "_" + std::to_string(digit); }
};

// Reads HAL_CLSID under the instance's key and returns the index of the coclass whose formatted
// GUID equals it. Returns nullopt when the key does not open, the value is absent or no coclass
// matches.
std::optional<std::size_t> DigitOf(const std::string& instance) {
  pw::registry::Key key;
  std::string text;
  if (key.Open(pw::registry::HKEY_LOCAL_MACHINE, pw::stillimage::InstanceKeyPath(instance), pw::registry::KEY_READ) != 0 ||
      key.GetString("HAL_CLSID", text) != 0) {
    return std::nullopt;
  }
  for (std::size_t digit = 0; digit < pw::hal::kScannerCoclasses.size(); ++digit) {
    if (text == pw::com::FormatGuid(pw::hal::kScannerCoclasses[digit])) return digit;
  }
  return std::nullopt;
}

// As the README installs them, with no --digit: each copy running as a service.
class TwoScanners : public pw::scan::testing::ScanBusTest {
 protected:
  // Per scanner, in this order: start its simulator, wait for the socket, install, run hal (which
  // needs the instance install printed), then read the digit. The copies start only after both
  // scanners are registered and "inproc" has run.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScanBusTest::SetUp());
    for (const Scanner& scanner : kScanners) {
      simulators_.push_back(
          ChildProcess::Spawn(PW5150_SIMD_PROGRAM, {"--serial", scanner.serial, "--exec", std::string("load ") + scanner.sheets}));
      const fs::path socket = Root() / "objects" / "simscanner" / (std::string(scanner.serial) + ".sock");
      // Polls up to 400 times 50 ms, that is 20 s, for the simulator's socket.
      for (int i = 0; i < 400 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(fs::exists(socket)) << "pw5150-simd did not start for " << scanner.serial;
      const std::string install = Setup(std::string("install --simulator --serial ") + scanner.serial);
      ASSERT_TRUE(install.starts_with("installed ")) << install;
      Installed& installed = installed_.emplace_back();
      // "installed " is 10 characters long, so characters 10 to 13 are the instance.
      installed.instance = install.substr(10, 4);
      Setup("hal --instance " + installed.instance);
      const std::optional<std::size_t> digit = DigitOf(installed.instance);
      ASSERT_TRUE(digit.has_value()) << "hal wrote no HAL_CLSID for " << installed.instance;
      installed.digit = *digit;
    }
    // The bus name comes from the coclass, so two scanners with one digit would need the same name
    // for both copies.
    ASSERT_NE(installed_[0].digit, installed_[1].digit) << "the second scanner took the first one's class";
    Setup("inproc");
    for (const Installed& installed : installed_) {
      copies_.push_back(ChildProcess::Spawn((Root() / "programfiles" / installed.Copy()).string(), {}));
      // Each copy gets up to 20 s to own its bus name before the case fails.
      for (int i = 0; i < 400 && !OnBus(installed.digit); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(OnBus(installed.digit)) << installed.Copy() << " is not on the bus";
    }
  }
  // The program's cases share its root: what this one installed goes again.
  void TearDown() override {
    // Removes both serials so that later cases in the shared root start without these scanners.
    // The bus is reset before the simulators are killed.
    for (ChildProcess& copy : copies_) copy.Kill();
    for (const Scanner& scanner : kScanners) RunProgram(PW5150_DEVINSTALL_PROGRAM, std::string("remove --serial ") + scanner.serial);
    bus_.reset();
    for (ChildProcess& simulator : simulators_) simulator.Kill();
  }

  // What it printed; a failure fails the case.
  static std::string Setup(const std::string& args) {
    // EXPECT rather than ASSERT: a failed run marks the case failed but still hands its output
    // back for the caller's own check.
    const ProgramRun run = RunProgram(PW5150_DEVINSTALL_PROGRAM, args);
    EXPECT_EQ(run.exit_code, 0) << args << "\n" << run.output;
    return run.output;
  }
  // Asks the bus daemon, through dbus-send, whether anyone owns the bus name of this digit's
  // coclass. The answer is true only when the reply contains "boolean true", so a failed dbus-send
  // also counts as absent.
  bool OnBus(std::size_t digit) const {
    return RunProgram("dbus-send", "--bus='" + bus_->address() +
                                       "' --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "
                                       "string:" + pw::hal::bus::BusNameOf(pw::hal::kScannerCoclasses[digit]))
               .output.find("boolean true") != std::string::npos;
  }
  // Gray at 200 dpi. The output path is single-quoted for the shell that RunProgram's arguments
  // pass through.
  static ProgramRun Scan(const Scanner& scanner, const fs::path& pages) {
    return RunProgram(PW5150_SCAN_PROGRAM, std::string("--device ") + scanner.serial + " --mode gray --resolution 200 --output '" +
                                               pages.string() + "'");
  }

  std::vector<ChildProcess> simulators_;
  std::vector<Installed> installed_;
  std::vector<ChildProcess> copies_;
};

// Each sheet gives two pages: TWOSCN01 must report "2 page(s) of 1 sheet(s)" and TWOSCN02 "4
// page(s) of 2 sheet(s)". Pages from the wrong feeder would therefore give the wrong counts.
TEST_F(TwoScanners, EachScanGoesThroughItsOwnCopyToItsOwnFeeder) {
  for (std::size_t which = 0; which < 2; ++which) {
    const Scanner& scanner = kScanners[which];
    const fs::path pages = Root() / scanner.serial;
    const ProgramRun run = Scan(scanner, pages);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("HAL service copy (" +
                                      pw::hal::bus::BusNameOf(pw::hal::kScannerCoclasses[installed_[which].digit]) + ")"));
    const int sheets = std::stoi(scanner.sheets);
    EXPECT_THAT(run.output, HasSubstr(std::to_string(2 * sheets) + " page(s) of " + scanner.sheets + " sheet(s)"))
        << run.output;
  }

  // A device key that names another scanner's class (as two copies of one
  // digit once left it) is not followed to that scanner's feeder.
  pw::registry::Key second;
  // Points the second scanner's HAL_CLSID at the first scanner's class. The scan must then refuse
  // that copy rather than feed TWOSCN01.
  ASSERT_EQ(second.Open(pw::registry::HKEY_LOCAL_MACHINE, pw::stillimage::InstanceKeyPath(installed_[1].instance),
                        pw::registry::KEY_ALL_ACCESS),
            0u);
  ASSERT_EQ(second.SetString("HAL_CLSID", pw::com::FormatGuid(pw::hal::kScannerCoclasses[installed_[0].digit])), 0u);
  const fs::path pages = Root() / "misrouted";
  const ProgramRun run = Scan(kScanners[1], pages);
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("registered for " + installed_[0].Copy() + ", the copy of the scanner TWOSCN01 (instance " +
                                    installed_[0].instance + "), not for this scanner (instance " +
                                    installed_[1].instance + ")"));
  // No first page in this folder shows that nothing from the other feeder was written.
  EXPECT_FALSE(fs::exists(pages / "page-001-front.png"));
}

// A hal run again over a working scanner that fails half-way (its bus files
// cannot be written, as on a read-only /var/lib) leaves the scanner's
// registration as it was: its scans still go through its own copy.
TEST_F(TwoScanners, AFailedHalOverAWorkingScannerKeepsItsScansOnItsCopy) {
  const std::string folder = "'" + pw::hal::bus::ActivationFolder().string() + "'";
  // Binding the folder onto itself lets it alone be remounted read-only.
  ASSERT_EQ(RunProgram("mount", "--bind " + folder + " " + folder).exit_code, 0) << "needs root, as CI runs";
  // The remount, hal and umount run before any assertion, so the umount runs even when the remount
  // or hal fails.
  const ProgramRun read_only = RunProgram("mount", "-o remount,ro,bind " + folder);
  const ProgramRun hal = RunProgram(PW5150_DEVINSTALL_PROGRAM, "hal --instance " + installed_[0].instance);
  const ProgramRun unmounted = RunProgram("umount", folder);
  ASSERT_EQ(read_only.exit_code, 0) << read_only.output;
  ASSERT_EQ(unmounted.exit_code, 0) << unmounted.output;
  // hal must end with 1 and say that it left the copy and its registration unchanged.
  EXPECT_EQ(hal.exit_code, 1) << hal.output;
  EXPECT_THAT(hal.output, HasSubstr("the copy and its registration stay as they were"));

  // The scan must still name the first scanner's own coclass bus name.
  const ProgramRun run = Scan(kScanners[0], Root() / "after-failed-hal");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("HAL service copy (" +
                                    pw::hal::bus::BusNameOf(pw::hal::kScannerCoclasses[installed_[0].digit]) + ")"));
}

}  // namespace
