// From a button press to pages: the registered module found by its category, the signalling objects set in the HAL's order by a test signaller, and a whole duplex job on the simulated scanner.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

#include "buttonscanapp/button_signals.h"
#include "buttonscanapp/hardware_modules.h"
#include "buttonscanapp/low_memory.h"
#include "buttonscanapp/scan_job.h"
#include "buttonscanapp/status_text.h"
#include "platform/own_folder.h"
#include "platform/root.h"
#include "platform/win_error.h"
#include "simscanner/sim_server.h"
#include "attached_scanner.h"
#include "program_output.h"
#include "testing/child_process.h"
#include "testing/login_seat.h"

namespace pw::buttonscanapp {
namespace {

namespace sync = platform::sync;

using testing::kName;
using testing::Program;
using testing::SignalPress;
using PressToPagesTest = testing::AttachedScannerTest;

TEST_F(PressToPagesTest, ADuplexPressScansEverySideIntoPages) {
  const auto modules = FindHardwareModules();
  ASSERT_EQ(modules.size(), 1u);
  const auto module = CreateHardwareModule(modules.front());
  ASSERT_TRUE(module);
  ScanJob job(*module, /*guard_pages=*/true);
  ModuleFacts facts;
  ASSERT_TRUE(job.Select(facts));
  EXPECT_EQ(facts.friendly_names, u"Quillon Pagewell 5150");
  ButtonSignals signals(kName);
  ASSERT_TRUE(signals.ok());

  std::vector<simscanner::SheetSpec> sheets(2);
  for (auto& sheet : sheets) sheet.length = 600;  // 2 inches
  server_->LoadSheets(sheets);
  std::thread press(SignalPress, "DUPLEX", 3, true);
  const auto pressed = signals.Wait(10000);
  press.join();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed->channel, "DUPLEX");
  EXPECT_EQ(pressed->function, 3);
  EXPECT_TRUE(pressed->configure);

  std::vector<Page> pages;
  EXPECT_EQ(job.Run(pressed->channel, [&](Page&& page) { pages.push_back(std::move(page)); }), 0u);
  ASSERT_EQ(pages.size(), 4u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].side, static_cast<std::int32_t>(i % 2)) << i;
    EXPECT_EQ(pages[i].sheet, static_cast<std::int32_t>(i / 2 + 1)) << i;
    EXPECT_GT(pages[i].x_dpi, 0) << i;
    EXPECT_EQ(pages[i].y_dpi, pages[i].x_dpi) << i;
    EXPECT_EQ(pages[i].pixel_bits, 8);
    EXPECT_GT(pages[i].lines, 0);
    EXPECT_EQ(pages[i].bytes.size(), static_cast<std::size_t>(pages[i].stride) * pages[i].lines) << i;
  }
  // No press: the wait ends empty.
  EXPECT_FALSE(signals.Wait(50));
}

TEST_F(PressToPagesTest, ASimplexPressScansFrontsOnly) {
  const auto module = CreateHardwareModule(FindHardwareModules().at(0));
  ASSERT_TRUE(module);
  ScanJob job(*module, true);
  ModuleFacts facts;
  ASSERT_TRUE(job.Select(facts));
  ButtonSignals signals(kName);
  std::vector<simscanner::SheetSpec> sheets(2);
  for (auto& sheet : sheets) sheet.length = 600;
  server_->LoadSheets(sheets);
  SignalPress("SIMPLEX", 1, false);
  const auto pressed = signals.Wait(1000);
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed->channel, "SIMPLEX");
  EXPECT_FALSE(pressed->configure);
  std::vector<Page> pages;
  EXPECT_EQ(job.Run(pressed->channel, [&](Page&& page) { pages.push_back(std::move(page)); }), 0u);
  ASSERT_EQ(pages.size(), 2u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].side, 0);
    EXPECT_EQ(pages[i].sheet, static_cast<std::int32_t>(i + 1));
  }
}

TEST(ButtonScanProgramTest, HelpAndBadArguments) {
  const auto run = [](const std::vector<std::string>& args) {
    return pw::testing::ChildProcess::Spawn(Program(), args).Wait(std::chrono::seconds(20)).value_or(-1);
  };
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_EQ(run({"--wait", "soon"}), 2);
  EXPECT_EQ(run({"--pages"}), 2);
  EXPECT_EQ(run({"--frobnicate"}), 2);
}
#if defined(__x86_64__)
// The program itself, in the 64-bit build: a press makes a PNG per side, named
// by sheet and side and carrying the resolution.
TEST_F(PressToPagesTest, TheProgramWritesAPngPerSide) {
  std::vector<simscanner::SheetSpec> sheets(2);
  for (auto& sheet : sheets) sheet.length = 600;
  server_->LoadSheets(sheets);
  const std::filesystem::path pages = std::filesystem::path(std::getenv("PW5150_ROOT")) / "pages";
  testing::ProgramWithOutput program(Program(), {"--once", "--wait", "60000", "--pages", pages.string()},
                                    std::filesystem::path(std::getenv("PW5150_ROOT")) / "program.out");
  // It says so once every object it waits on is made.
  ASSERT_TRUE(program.WaitForOutput("waiting for a button", std::chrono::seconds(60))) << program.Output();
  SignalPress("DUPLEX", 1, false);
  EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 0) << program.Output();
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pages)) {
    names.insert(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("pHYs"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(names, (std::set<std::string>{"page-001-front.png", "page-001-rear.png", "page-002-front.png",
                                          "page-002-rear.png"}));

  // The same folder again: refused at once, before any wait for a press.
  auto again = pw::testing::ChildProcess::Spawn(Program(), {"--once", "--wait", "60000", "--pages", pages.string()});
  EXPECT_EQ(again.Wait(std::chrono::seconds(20)), 1);

  // The feeder is empty now: the failure says so in words, its status beside.
  testing::ProgramWithOutput empty(Program(),
                                   {"--once", "--wait", "60000", "--pages", (pages.parent_path() / "none").string()},
                                   std::filesystem::path(std::getenv("PW5150_ROOT")) / "empty.out");
  ASSERT_TRUE(empty.WaitForOutput("waiting for a button", std::chrono::seconds(60))) << empty.Output();
  SignalPress("SIMPLEX", 1, false);
  EXPECT_EQ(empty.Wait(std::chrono::seconds(60)), 1) << empty.Output();
  EXPECT_NE(empty.Output().find("the scan failed: the automatic document feeder is empty (status 0xC0000001)"),
            std::string::npos)
      << empty.Output();
}

#endif

TEST(StatusTextTest, NamesTheCauseAndKeepsTheValue) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0xC0000001, "the automatic document feeder is empty (status 0xC0000001)"},
      {0xC0000005, "the paper is jammed (status 0xC0000005)"},
      {0xC000001D, "several sheets were fed at once (status 0xC000001D)"},
      {0x80004005, "Unspecified error (HRESULT 0x80004005)"},
      {0xC00000FF, "an unknown status (0xC00000FF)"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(StatusText(status), text);
}

// Root's application as installed: the objects area open to every account,
// and root's set made in the shared namespace, which every account enters.
class RootsSignalsTest : public ::testing::Test {
 protected:
  static constexpr uid_t kStranger = 65533;
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    testing::OpenObjectsAreaToEveryAccount();
  }
};

// Another account once set root's channel (a fake press), took presses meant
// for root's application, cut its object files and raised its semaphore to
// 2^31. Each try is refused now, and root's application gets its press whole.
TEST_F(RootsSignalsTest, AnotherAccountCanNeitherSetTakeCutNorRewriteThem) {
  ButtonSignals signals(kName);
  ASSERT_TRUE(signals.ok()) << signals.problem();
  SignalPress("SIMPLEX", 3, true);
  const std::filesystem::path global = platform::AreaFolder(platform::Area::Objects) / "global";
  // Root's names, as the stranger would name them to reach root's objects.
  const std::string mux_name = SignalName(kName, "CHANNELMUX");
  std::vector<std::string> event_names;
  for (const char* suffix : {"Configure", "SIMPLEX:CHANNELID!1", "DUPLEX:CHANNELID!0"}) {
    event_names.push_back(SignalName(kName, suffix));
  }
  ASSERT_EQ(mux_name.rfind("Global\\", 0), 0u);
  pw::testing::ChildProcess stranger = pw::testing::ChildProcess::Fork([&]() -> int {
    if (::setresgid(kStranger, kStranger, kStranger) != 0 || ::setresuid(kStranger, kStranger, kStranger) != 0) {
      return 2;
    }
    int tried = 10;
    for (const std::string& name : event_names) {
      ++tried;  // set
      if (sync::NamedEvent::Open(name, sync::Access::ModifyState)) return tried;
      ++tried;  // take: a set event's wait fails, the unset DUPLEX one's times out
      sync::NamedEvent waiter = sync::NamedEvent::Open(name, sync::Access::Synchronize);
      const bool set = name.find("DUPLEX") == std::string::npos;
      if (!waiter || waiter.Wait(0) != (set ? win::WAIT_FAILED : win::WAIT_TIMEOUT)) return tried;
    }
    ++tried;  // raise the count
    if (sync::NamedSemaphore::Open(mux_name, sync::Access::ModifyState)) return tried;
    ++tried;  // take the count
    sync::NamedSemaphore mux = sync::NamedSemaphore::Open(mux_name, sync::Access::Synchronize);
    if (!mux || mux.Wait(0) != win::WAIT_FAILED) return tried;
    for (const auto& entry : std::filesystem::directory_iterator(global)) {
      ++tried;  // cut or rewrite its file
      if (::truncate(entry.path().c_str(), 0) == 0 || ::open(entry.path().c_str(), O_WRONLY) >= 0) return tried;
    }
    return 0;
  });
  EXPECT_EQ(stranger.Wait(std::chrono::seconds(30)), 0);
  const auto pressed = signals.Wait(0);
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed->channel, "SIMPLEX");
  EXPECT_EQ(pressed->function, 3);
  EXPECT_TRUE(pressed->configure);
}

// A count far above what one press can raise it by (as only root, the
// objects' maker, can still write it) is taken no further than that bound.
TEST_F(RootsSignalsTest, APressTakesNoMoreThanTheLargestFunction) {
  ButtonSignals signals(kName);
  ASSERT_TRUE(signals.ok()) << signals.problem();
  ASSERT_TRUE(sync::NamedSemaphore::Open(SignalName(kName, "CHANNELMUX")).Release(1000));
  SignalPress("DUPLEX", 0, false);
  const auto pressed = signals.Wait(0);
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed->function, kMaxFunction);
  SignalPress("DUPLEX", 0, false);
  EXPECT_EQ(signals.Wait(0)->function, kMaxFunction);
}

// An ordinary account's set lives in its runtime folder; without one of its
// own, the application says which folder and why.
TEST_F(RootsSignalsTest, AnAccountsApplicationNamesTheFolderItCannotUse) {
  constexpr uid_t kAccount = 65534;
  const std::filesystem::path runtime = platform::RuntimeFolder(kAccount);
  struct FolderCase {
    bool squatted;  // made by the stranger; else missing
    const char* named;
  } cases[] = {
      {false, "is missing: log in through a session that gives the account a runtime folder"},
      {true, "belongs to the account 65533, not to the account 65534"},
  };
  for (const FolderCase& c : cases) {
    std::filesystem::remove_all(runtime);
    if (c.squatted) {
      ASSERT_NO_THROW(pw::testing::MakeRuntimeFolder(kAccount));
      ASSERT_EQ(::chown(runtime.c_str(), kStranger, kStranger), 0);
    }
    const pw::testing::ChildReport said = pw::testing::ForkForText(
        [&](std::string& why) -> int {
          if (::setresgid(kAccount, kAccount, kAccount) != 0 || ::setresuid(kAccount, kAccount, kAccount) != 0) {
            return 2;
          }
          ButtonSignals signals(kName);
          if (signals.ok()) return 3;
          why = signals.problem();
          return 0;
        },
        std::chrono::seconds(30));
    EXPECT_EQ(said.status, 0);
    EXPECT_NE(said.text.find(c.named), std::string::npos) << said.text;
    EXPECT_NE(said.text.find(runtime.string()), std::string::npos) << said.text;
  }
}

TEST(LowMemoryTest, FitsTheValueFieldAndEndsAtTheGuardPage) {
  LowMemory memory(100, true);
  ASSERT_TRUE(memory.ok());
  EXPECT_GT(memory.value(), 0);
  EXPECT_TRUE(memory.SetText(std::string(99, 'a')));
  EXPECT_FALSE(memory.SetText(std::string(100, 'a')));
  EXPECT_DEATH(memory.data()[100] = 1, "");
}

}  // namespace
}  // namespace pw::buttonscanapp
