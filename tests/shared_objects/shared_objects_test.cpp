// Root and another local account scanning one installed scanner: they share its locks, and neither takes the scanner from the other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/root.h"
#include "platform/stillimage/device_path.h"
#include "platform/sync/kept_object.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "shared_objects.h"
#include "testing/child_process.h"
#include "testing/program_copy.h"

namespace pw::testing {
namespace {

namespace fs = std::filesystem;
namespace sync = platform::sync;
using ::testing::HasSubstr;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

constexpr uid_t kOtherAccount = 65534;

enum class Account { Other, Root };
const char* NameOf(Account account) { return account == Account::Root ? "root" : "other"; }

struct RunResult {
  int exit_code = -1;
  std::string output;
  std::chrono::milliseconds took{0};
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

RunResult RunCommand(const std::string& command) {
  RunResult run;
  const auto start = Clock::now();
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) run.output.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return run;
}

fs::path Root() { return fs::path(std::getenv("PW5150_ROOT")); }
fs::path GlobalFolder() { return platform::AreaFolder(platform::Area::Objects) / "global"; }

// The file of a global object with this extension (".obj", ".tok").
fs::path ObjectFile(const std::string& name, const char* extension) {
  return GlobalFolder() / (platform::EncodeNameComponent(name.substr(std::string("Global\\").size())) + extension);
}

// The temporary root laid out as an installed system's: every account enters
// it and keeps its own objects, data and logs; root's shared folder is root's.
// The other account runs copies of the scan client and its drivers, laid out
// as installed, since the build tree may be closed to it.
class SharedObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    LayOutRoot();
  }

  // In each case's own root.
  static void LayOutRoot() {
    const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(Root(), open_to_all);
    for (const char* folder : {"objects", "data", "log", "objects/simscanner", "data/simscanner", "home", "out"}) {
      fs::create_directories(Root() / folder);
      fs::permissions(Root() / folder, fs::perms::all | fs::perms::sticky_bit);
    }
    fs::create_directories(Root() / "other");
    fs::permissions(Root() / "other", open_to_all);
    scan_copy_ = CopyForAnotherAccount(PW_SCAN_PROGRAM, Root() / "other/bin",
                                       {PW_ENGINE_FILE, PW_LLD_FILE});
  }

  // One installed simulated scanner with `sheets` in its feeder, served by root's daemon.
  std::string Install(const std::string& serial, int sheets) {
    const RunResult installed = RunCommand(Quoted(PW_DEVINSTALL_PROGRAM) + " install --simulator --serial " + serial);
    EXPECT_EQ(installed.exit_code, 0) << installed.output;
    daemons_.push_back(ChildProcess::Spawn(PW_SIMD_PROGRAM, {"--serial", serial, "--exec", "load " + std::to_string(sheets)}));
    const fs::path socket = Root() / "objects/simscanner" / (serial + ".sock");
    for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(socket)) << "the simulator of " << serial << " did not start";
    return platform::stillimage::BuildDevicePath({0xF0E5, 0x5150, serial});
  }

  // `pw5150-scan --device SERIAL` of the account into a fresh folder.
  static std::string ScanCommand(Account account, const std::string& serial, const std::string& args,
                                 const fs::path& output) {
    fs::create_directories(output);
    fs::permissions(output, fs::perms::all);
    const std::string scan = " --device " + serial + " " + args + " --output " + Quoted(output.string());
    if (account == Account::Root) return Quoted(PW_SCAN_PROGRAM) + scan;
    return "setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=" + Quoted((Root() / "home").string()) +
           " LD_LIBRARY_PATH=" + Quoted(scan_copy_.folder.string()) + " " + Quoted(scan_copy_.program.string()) +
           scan;
  }

  static std::string Status(const std::string& serial) {
    return RunCommand(Quoted(PW_SIMD_PROGRAM) + " --serial " + serial + " --send status").output;
  }

  static inline ProgramCopy scan_copy_;
  std::vector<ChildProcess> daemons_;
};

// What a scan holds while it works: the driver's device lock from its lock to
// its unlock, the engine's access lock around each exchange with the scanner.
enum class Lock { Device, Access };

// A process of `account` holding one of the scanner's locks, opened and taken
// the way the drivers open and take it. Stays until killed.
ChildProcess HoldAs(Account account, Lock which, const std::string& device_path) {
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  platform::UniqueFd ready_read(ready[0]), ready_write(ready[1]);
  ChildProcess holder = ChildProcess::Fork([&]() -> int {
    if (account == Account::Other &&
        (::setresgid(kOtherAccount, kOtherAccount, kOtherAccount) != 0 ||
         ::setresuid(kOtherAccount, kOtherAccount, kOtherAccount) != 0)) {
      return 10;
    }
    const devinstall::SharedObjectNames names = devinstall::SharedObjectsOf(device_path);
    sync::NamedSemaphore device;
    sync::NamedEvent access;
    if (which == Lock::Device) {
      device = sync::NamedSemaphore::Create(names.device_lock, sync::SemaphoreOptions{1, 1});
      if (device.Wait(0) != win::WAIT_OBJECT_0) return 11;
    } else {
      sync::EventOptions options{sync::ResetMode::Auto, true};
      options.lock_like = true;
      access = sync::NamedEvent::Create(names.access_lock, options);
      if (access.Wait(0) != win::WAIT_OBJECT_0) return 12;
    }
    if (::write(ready_write.get(), "x", 1) != 1) return 13;
    for (;;) ::pause();
  });
  ready_write.reset();
  char c = 0;
  EXPECT_EQ(::read(ready_read.get(), &c, 1), 1) << "the holder could not take the scanner";
  return holder;
}

struct Order {
  Account first, second;
};

std::string Describe(const Order& order) {
  return std::string(NameOf(order.first)) + " holds the scanner, " + NameOf(order.second) + " scans";
}

void ExpectWaitedAndInUse(const RunResult& run) {
  EXPECT_NE(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("in use by another program")) << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("no longer attached")));
  EXPECT_GE(run.took, std::chrono::milliseconds(9000)) << "it did not wait for the lock";
}

// Root's scan once removed the live locks of another account's scan and drove
// the scanner beside it; an ordinary account's scan of a scanner root held read
// "no longer attached" at once. Now the second scan waits out the lock and says
// the scanner is in use, in every order of the two accounts through the driver
// (each order on its own scanner, side by side), and in both mixed orders
// through the engine (one after the other: every engine scan asks each attached
// scanner's access lock, and would wait for every held one).
TEST_F(SharedObjects, TheSecondScanWaitsAndSaysInUseWhateverTheAccounts) {
  std::vector<Order> orders;
  for (const Account first : {Account::Other, Account::Root}) {
    for (const Account second : {Account::Other, Account::Root}) orders.push_back({first, second});
  }
  std::vector<std::string> serials, commands;
  std::vector<ChildProcess> holders;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    serials.push_back("SHARED" + std::to_string(i));
    holders.push_back(HoldAs(orders[i].first, Lock::Device, Install(serials.back(), 1)));
    commands.push_back(ScanCommand(orders[i].second, serials.back(), "", Root() / "out" / serials.back()));
  }
  std::vector<RunResult> runs(orders.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < orders.size(); ++i) threads.emplace_back([&, i] { runs[i] = RunCommand(commands[i]); });
  for (std::thread& thread : threads) thread.join();
  holders.clear();
  for (std::size_t i = 0; i < orders.size(); ++i) {
    SCOPED_TRACE(Describe(orders[i]) + " through the driver");
    ExpectWaitedAndInUse(runs[i]);
    EXPECT_THAT(Status(serials[i]), HasSubstr("feeder=1")) << "a sheet was fed under another's lock";
  }

  const std::string path = Install("SHAREDJ", 1);
  for (const Order& order : {Order{Account::Other, Account::Root}, Order{Account::Root, Account::Other}}) {
    SCOPED_TRACE(Describe(order) + " through the engine");
    ChildProcess holder = HoldAs(order.first, Lock::Access, path);
    ExpectWaitedAndInUse(RunCommand(ScanCommand(order.second, "SHAREDJ", "--mode jpeg", Root() / "out/SHAREDJ")));
    EXPECT_THAT(Status("SHAREDJ"), HasSubstr("feeder=1")) << "a sheet was fed under another's lock";
  }
}

// The whole batch of the first scan, another account's, comes out while root's
// scan of the same scanner waits and gives up: every sheet once, in the first's
// pages. The scanner answers its image reads slowly, so that the batch outlasts root's wait.
TEST_F(SharedObjects, AnotherAccountsBatchIsWholeWhileRootsScanWaits) {
  constexpr int kSheets = 3;
  Install("SHAREDB", kSheets);
  ASSERT_THAT(RunCommand(Quoted(PW_SIMD_PROGRAM) + " --serial SHAREDB --send 'fault slow opcode=0x28 type=0 count=36 ms=500'")
                  .output,
              HasSubstr("ok fault slow"));
  const fs::path first_pages = Root() / "out/SHAREDB-first";
  std::optional<RunResult> first;
  std::thread first_scan([&] { first = RunCommand(ScanCommand(Account::Other, "SHAREDB", "", first_pages)); });
  // Its first sheet is in: the first scan holds the scanner.
  for (int i = 0; i < 600 && Status("SHAREDB").find("feeder=" + std::to_string(kSheets)) != std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const RunResult second = RunCommand(ScanCommand(Account::Root, "SHAREDB", "", Root() / "out/SHAREDB-second"));
  first_scan.join();
  EXPECT_THAT(second.output, HasSubstr("in use by another program")) << second.output;
  EXPECT_TRUE(fs::is_empty(Root() / "out/SHAREDB-second"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->exit_code, 0) << first->output;
  EXPECT_THAT(first->output, HasSubstr(std::to_string(2 * kSheets) + " page(s) of " + std::to_string(kSheets) +
                                       " sheet(s) written"));
  EXPECT_THAT(Status("SHAREDB"), HasSubstr("feeder=0"));
}

// Another account that kept putting links, folders and files under the names
// of root's objects and their tokens failed root's scans; in root's folder it
// can put nothing, and root's scans complete.
TEST_F(SharedObjects, RootScansCompleteWhileAnotherAccountPlantsUnderTheSharedNames) {
  const std::string path = Install("SHAREDP", 1);
  const devinstall::SharedObjectNames names = devinstall::SharedObjectsOf(path);
  std::vector<fs::path> targets;
  for (const std::string& name : {names.device_lock, names.access_lock, names.online_event}) {
    for (const char* extension : {".obj", ".tok", ".new"}) targets.push_back(ObjectFile(name, extension));
  }
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  platform::UniqueFd stop_read(stop[0]), stop_write(stop[1]);
  ChildProcess planter = ChildProcess::Fork([&]() -> int {
    if (::setresgid(kOtherAccount, kOtherAccount, kOtherAccount) != 0 ||
        ::setresuid(kOtherAccount, kOtherAccount, kOtherAccount) != 0) {
      return 10;
    }
    stop_write.reset();
    ::fcntl(stop_read.get(), F_SETFL, O_NONBLOCK);
    int placed = 0;
    char c = 0;
    while (::read(stop_read.get(), &c, 1) < 0) {
      for (const fs::path& target : targets) {
        placed += ::symlink("/etc/passwd", target.c_str()) == 0;
        placed += ::mkdir(target.c_str(), 0777) == 0;
        placed += platform::UniqueFd(::open(target.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)).valid();
      }
    }
    return placed == 0 ? 0 : 20;
  });
  stop_read.reset();
  for (const std::string mode : {"", "--mode jpeg"}) {
    const RunResult scan =
        RunCommand(ScanCommand(Account::Root, "SHAREDP", mode, Root() / "out" / ("SHAREDP" + std::to_string(mode.size()))));
    EXPECT_EQ(scan.exit_code, 0) << scan.output;
    EXPECT_THAT(scan.output, HasSubstr("2 page(s) of 1 sheet(s) written"));
    RunCommand(Quoted(PW_SIMD_PROGRAM) + " --serial SHAREDP --send 'load 1'");
  }
  stop_write.reset();
  EXPECT_EQ(planter.Wait(std::chrono::seconds(30)), 0) << "the other account put an entry in root's folder";
}

// The install made the objects; gone (as before the boot step ran), another
// account's scan names the cause and what root runs; root's boot step makes
// them again and the scan goes through.
TEST_F(SharedObjects, AMissingObjectIsNamedAndTheBootStepMakesIt) {
  const std::string path = Install("SHAREDM", 1);
  const devinstall::SharedObjectNames names = devinstall::SharedObjectsOf(path);
  std::vector<fs::path> files;
  for (const std::string& name : {names.device_lock, names.access_lock, names.online_event}) {
    files.push_back(ObjectFile(name, ".obj"));
    ASSERT_TRUE(fs::exists(files.back())) << "install made no " << name;
  }
  for (const std::string mode : {"", "--mode jpeg"}) {
    SCOPED_TRACE(mode.empty() ? "through the driver" : "through the engine");
    fs::remove(mode.empty() ? files[2] : files[1]);
    const RunResult refused = RunCommand(ScanCommand(Account::Other, "SHAREDM", mode, Root() / "out/SHAREDM-missing"));
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_THAT(refused.output, HasSubstr("shared objects are missing")) << refused.output;
    EXPECT_THAT(refused.output, HasSubstr("sudo pw5150-devinstall objects"));
  }
  const RunResult boot = RunCommand(Quoted(PW_DEVINSTALL_PROGRAM) + " objects");
  EXPECT_EQ(boot.exit_code, 0) << boot.output;
  for (const fs::path& file : files) EXPECT_TRUE(fs::exists(file)) << file;
  const RunResult scan = RunCommand(ScanCommand(Account::Other, "SHAREDM", "", Root() / "out/SHAREDM"));
  EXPECT_EQ(scan.exit_code, 0) << scan.output;
  EXPECT_THAT(scan.output, HasSubstr("2 page(s) of 1 sheet(s) written"));
}

// An account started its own simulator for root's installed serial before
// root's did: root's daemon refused to start, and root's scan took the
// account's pages for the scanner's. Now root's daemon says what is in its way
// and root's scan names the account whose simulator answers.
TEST_F(SharedObjects, RootsScanRefusesAnotherAccountsSimulatorAndNamesIt) {
  const std::string serial = "SHAREDG";
  const RunResult installed = RunCommand(Quoted(PW_DEVINSTALL_PROGRAM) + " install --simulator --serial " + serial);
  ASSERT_EQ(installed.exit_code, 0) << installed.output;
  const ProgramCopy simd = CopyForAnotherAccount(PW_SIMD_PROGRAM, Root() / "other/simd");
  daemons_.push_back(ChildProcess::Spawn(
      "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "env",
                  "LD_LIBRARY_PATH=" + simd.folder.string(), simd.program.string(), "--serial", serial, "--exec",
                  "load 3"}));
  const fs::path socket = Root() / "objects/simscanner" / (serial + ".sock");
  for (int i = 0; i < 400 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(socket)) << "the account's simulator did not start";

  const RunResult roots_daemon = RunCommand(Quoted(PW_SIMD_PROGRAM) + " --serial " + serial);
  EXPECT_EQ(roots_daemon.exit_code, 1) << roots_daemon.output;
  EXPECT_THAT(roots_daemon.output, HasSubstr("another account (uid 65534)")) << roots_daemon.output;

  const RunResult scan = RunCommand(ScanCommand(Account::Root, serial, "", Root() / "out/SHAREDG"));
  EXPECT_NE(scan.exit_code, 0) << scan.output;
  EXPECT_THAT(scan.output, HasSubstr("is served by another account (uid 65534")) << scan.output;
  EXPECT_THAT(scan.output, Not(HasSubstr("written"))) << scan.output;
}

// Root's locks rewritten as objects that are no locks (by root here: an
// ordinary account can no longer write them) once let two scans run at once,
// or failed every scan with "out of memory" or "in use". Every account's
// drivers refuse them and the scan names the object; the boot step makes them
// anew, says so, and the scan goes through.
TEST_F(SharedObjects, ALockThatIsNoLockIsNamedAndTheBootStepMakesItAnew) {
  const std::string path = Install("SHAREDF", 1);
  const devinstall::SharedObjectNames names = devinstall::SharedObjectsOf(path);
  for (const std::string& name : {names.device_lock, names.access_lock}) {
    SCOPED_TRACE(name);
    struct stat info {};
    ASSERT_EQ(::stat(ObjectFile(name, ".obj").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);  // root's alone to write
    EXPECT_EQ(info.st_uid, 0u);
  }
  sync::EventOptions set_manual{sync::ResetMode::Manual, true};
  std::string ignored;
  for (const std::string& name : {names.device_lock, names.access_lock}) {
    ASSERT_TRUE(sync::MakeKeptObject(name, set_manual, ignored));
  }
  for (const Account account : {Account::Other, Account::Root}) {
    for (const std::string mode : {"", "--mode jpeg"}) {
      SCOPED_TRACE(std::string(NameOf(account)) + (mode.empty() ? " through the driver" : " through the engine"));
      const RunResult refused = RunCommand(ScanCommand(account, "SHAREDF", mode, Root() / "out/SHAREDF-forged"));
      EXPECT_NE(refused.exit_code, 0);
      EXPECT_THAT(refused.output, HasSubstr("the shared object " + names.device_lock + " in " + GlobalFolder().string() +
                                            " is not what the stack makes"));
      EXPECT_THAT(refused.output, HasSubstr("sudo pw5150-devinstall objects"));
    }
  }
  const RunResult boot = RunCommand(Quoted(PW_DEVINSTALL_PROGRAM) + " objects");
  EXPECT_EQ(boot.exit_code, 0) << boot.output;
  EXPECT_THAT(boot.output, HasSubstr(names.device_lock + " in " + GlobalFolder().string() +
                                     " was not what the stack makes (it is an event): made anew"));
  EXPECT_THAT(boot.output, HasSubstr(names.access_lock + " in " + GlobalFolder().string() +
                                     " was not what the stack makes (it is no lock): made anew"));
  const RunResult scan = RunCommand(ScanCommand(Account::Other, "SHAREDF", "", Root() / "out/SHAREDF"));
  EXPECT_EQ(scan.exit_code, 0) << scan.output;
  EXPECT_THAT(scan.output, HasSubstr("2 page(s) of 1 sheet(s) written"));
}

}  // namespace
}  // namespace pw::testing
