// Button presses on the simulated scanner reach the button-scan application through the running service's polling.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "buttonscanapp/button_signals.h"
#include "page_folder.h"
#include "platform/com/server_exports.h"
#include "platform/dylib/library.h"
#include "platform/registry/registry.h"
#include "platform/root.h"
#include "platform/stillimage/class_key.h"
#include "platform/win_error.h"
#include "program_output.h"
#include "running_service.h"
#include "platform/own_folder.h"
#include "testing/login_seat.h"
#include "testing/program_copy.h"

namespace pw::testing {
namespace {

namespace fs = std::filesystem;

using ButtonPressTest = RunningServiceTest;

constexpr std::uint32_t kWaitMs = 20000;
constexpr uid_t kAccount = 65534;
constexpr uid_t kStranger = 65533;
// The engine driver, which the data source loads from its place in the build tree.
std::string EngineLibrary() { return BuildOutput("engine/exports/libPW5150.so"); }

// A command's prefix that runs it as `uid`, in no other group.
std::string AsAccount(uid_t uid) {
  const std::string id = std::to_string(uid);
  return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups";
}

// No test signaller: the service's device thread is what sets the objects,
// and the application scans the loaded sheets into a page per side.
TEST_F(ButtonPressTest, ALongDuplexPressMakesTheApplicationScanEverySide) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  const fs::path pages = fs::path(std::getenv("PW5150_ROOT")) / "pages";
  buttonscanapp::testing::ProgramWithOutput application(
      BuildOutput("outside/buttonscanapp/pw5150-buttonscan"),
      {"--register", QPPW5150_LIBRARY, "--once", "--wait", std::to_string(kWaitMs), "--pages", pages.string()},
      fs::path(std::getenv("PW5150_ROOT")) / "application.out");
  // It says so once every object it waits on is made.
  ASSERT_TRUE(application.WaitForOutput("waiting for a button", kDeadline)) << application.Output();
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 2 length=600"));
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("press duplex long"));

  EXPECT_EQ(application.Wait(std::chrono::milliseconds(kWaitMs) + kDeadline), 0) << application.Output();
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(pages)) {
    if (entry.path().extension() == ".png" && entry.file_size() > 0) written.push_back(entry.path().filename());
  }
  std::sort(written.begin(), written.end());
  std::vector<std::string> sides;
  // Named by sheet and side, as pw5150-scan names them.
  for (std::uint32_t sheet = 1; sheet <= 2; ++sheet) {
    sides.push_back(scan::PageFileName(sheet, scan::PageSide::Front));
    sides.push_back(scan::PageFileName(sheet, scan::PageSide::Rear));
  }
  std::sort(sides.begin(), sides.end());
  EXPECT_EQ(written, sides);
  EXPECT_EQ(StopService(), 0);
}

// While a client's batch holds the device the polling cannot lock it and
// reads no button; the simulator keeps the unread report, so the press is
// signalled once the batch has let the device go.
TEST_F(ButtonPressTest, APressDuringAClientsBatchIsSignalledAfterIt) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  buttonscanapp::ButtonSignals application(kFriendlyName);
  ASSERT_TRUE(application.ok());
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 2 length=600"));

  bool pressed = false;
  std::optional<buttonscanapp::Press> during;
  std::vector<scan::ScannedPage> pages;
  const scan::BatchResult result = ScanThroughService(pages, [&](std::uint64_t) {
    if (!pressed) {
      SendToSimulator("press duplex");
      pressed = true;
    } else if (!during) {
      during = application.Wait(0);
    }
  });
  EXPECT_TRUE(result.ok) << result.failure;
  EXPECT_EQ(pages.size(), 4u);
  ASSERT_TRUE(pressed);
  EXPECT_FALSE(during.has_value()) << "a press was signalled while the batch held the device";

  const auto after = during ? during : application.Wait(kWaitMs);
  ASSERT_TRUE(after.has_value()) << "the press made during the batch was lost";
  EXPECT_EQ(after->channel, "DUPLEX");
  EXPECT_FALSE(after->configure);
  EXPECT_EQ(StopService(), 0);
}

// The installed layout as an ordinary account meets it: root's service copy
// serves the scanner and root made the shared folder, which no other account
// may write; the account is logged in at the scanner's seat, so logind gave
// it a runtime folder, where its application keeps its objects. The press is
// the account's: root's application, waiting beside it, hears nothing, and a
// third account can neither look at the account's objects nor set them.
TEST_F(ButtonPressTest, TheApplicationOfTheAccountAtTheSeatGetsThePressOfRootsService) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const fs::path root = std::getenv("PW5150_ROOT");
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  fs::permissions(platform::EnsureAreaFolder(platform::Area::Objects), fs::perms::all | fs::perms::sticky_bit);
  ASSERT_NO_THROW(MakeRuntimeFolder(kAccount));
  SetActiveSeat(kAccount);
  // The build tree may be closed to the account: it runs copies of the
  // application and of everything it loads (the module, the data source and
  // the engine driver the data source loads), which root registers as an
  // install registers what every account reaches.
  ProgramCopy copy;
  ASSERT_NO_THROW(copy = CopyForAnotherAccount(BuildOutput("outside/buttonscanapp/pw5150-buttonscan"), root / "other",
                                               {QPPW5150_LIBRARY, PW5150DS_LIBRARY, EngineLibrary()}));
  dylib::Library module = dylib::Library::Open(copy.Copied(QPPW5150_LIBRARY).string());
  const auto registrar = module.Function<com::DllRegisterServerFunction>(com::kDllRegisterServerName);
  ASSERT_TRUE(registrar != nullptr && registrar() == com::S_OK);
  registry::Key device;
  ASSERT_EQ(device.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath("0000"), registry::KEY_ALL_ACCESS),
            win::ERROR_SUCCESS);
  ASSERT_EQ(device.SetString(stillimage::kTwain64PathValue, copy.Copied(PW5150DS_LIBRARY).string()),
            win::ERROR_SUCCESS);
  const fs::path home = root / "home-65534";
  fs::create_directories(home);
  ASSERT_EQ(::chown(home.c_str(), kAccount, kAccount), 0);
  ASSERT_NO_FATAL_FAILURE(StartService());

  buttonscanapp::ButtonSignals roots_application(kFriendlyName);
  ASSERT_TRUE(roots_application.ok()) << roots_application.problem();
  buttonscanapp::testing::ProgramWithOutput application(
      copy.program.string(), {"--once", "--wait", std::to_string(kWaitMs), "--pages", (home / "pages").string()},
      root / "application.out",
      AsAccount(kAccount) + " env HOME=" + home.string() + " LD_LIBRARY_PATH=" + copy.folder.string());
  ASSERT_TRUE(application.WaitForOutput("waiting for a button", kDeadline)) << application.Output();
  struct stat own {};
  const fs::path objects = platform::RuntimeFolder(kAccount) / "pw5150";
  ASSERT_EQ(::stat(objects.c_str(), &own), 0);
  EXPECT_EQ(own.st_uid, kAccount);
  EXPECT_EQ(own.st_mode & 07777, 0700u);

  // Neither listed, read nor written by a third account, nor anything put
  // beside them: nothing of its reaches the application.
  for (const std::string& attempt :
       {"ls " + objects.string(), "cat " + objects.string() + "/*", ": >>" + objects.string() + "/fake.obj"}) {
    EXPECT_NE(std::system((AsAccount(kStranger) + " sh -c '" + attempt + "' 2>/dev/null").c_str()), 0) << attempt;
  }
  EXPECT_EQ(application.Output().find("button (function"), std::string::npos) << application.Output();

  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 1 length=600"));
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("press simplex"));
  EXPECT_TRUE(application.WaitForOutput("SIMPLEX button (function 1)", kDeadline)) << application.Output();
  EXPECT_EQ(application.Wait(std::chrono::milliseconds(kWaitMs) + kDeadline), 0) << application.Output();
  struct stat page {};
  ASSERT_EQ(::stat((home / "pages" / scan::PageFileName(1, scan::PageSide::Front)).c_str(), &page), 0);
  EXPECT_EQ(page.st_uid, kAccount);
  EXPECT_FALSE(roots_application.Wait(0)) << "root's application heard the press of the account at the seat";
  EXPECT_EQ(StopService(), 0);
}

}  // namespace
}  // namespace pw::testing
