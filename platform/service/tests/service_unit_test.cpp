// The service's systemd units under a test root: what install writes, what uninstall removes, what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "fake_systemctl.h"
#include "platform/service/service_unit.h"
#include "unit_text.h"

namespace pw::platform::service {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  // A path that cannot be opened gives "".
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ServiceUnit Unit(std::string instance) {
  // The arguments are instance, bus name and program path, in that order.
  return {std::move(instance), "com.lumora.KELHAL.C66AF9EA92B394E42BC90D414C75F743C", "/opt/pw5150/PW5150HS_0000_0"};
}

// Every file below the unit folder, as relative paths (links marked).
std::string Listing() {
  // Directories are skipped, so an empty folder left behind does not show. A missing unit folder
  // or any iteration error ends the walk, giving "" when nothing was found. Sorting makes the text
  // independent of directory order.
  std::string out;
  std::error_code error;
  std::vector<std::string> names;
  for (fs::recursive_directory_iterator it(UnitFolder(), error), end; !error && it != end; it.increment(error)) {
    if (it->is_directory(error)) continue;
    names.push_back(it->path().lexically_relative(UnitFolder()).string() + (it->is_symlink(error) ? " ->" : ""));
  }
  std::sort(names.begin(), names.end());
  for (const auto& name : names) out += name + "\n";
  return out;
}

TEST(ServiceUnitTest, InstallWritesTemplateDropInAndWantsLinkUnderTheRoot) {
  // Install makes three entries: the template, the instance's drop-in and the wants link, which
  // points at the template by absolute path.
  ASSERT_EQ(InstallService(Unit("0000_0")), UnitResult::Ok);
  const fs::path folder = UnitFolder();
  // The unit folder follows PW5150_ROOT.
  EXPECT_EQ(folder, fs::path(std::getenv("PW5150_ROOT")) / "systemd" / "system");
  EXPECT_EQ(Listing(),
            "multi-user.target.wants/pw5150hs@0000_0.service ->\n"
            "pw5150hs@.service\n"
            "pw5150hs@0000_0.service.d/instance.conf\n");
  EXPECT_EQ(fs::read_symlink(folder / "multi-user.target.wants" / "pw5150hs@0000_0.service"),
            folder / "pw5150hs@.service");
  EXPECT_EQ(ReadText(folder / "pw5150hs@.service"), TemplateUnitText());
  const std::string root = std::getenv("PW5150_ROOT");
  // The drop-in carries the per-instance values. The root appears twice, as environment and as a
  // writable path whose leading "-" tells systemd to skip it if missing.
  EXPECT_EQ(ReadText(folder / "pw5150hs@0000_0.service.d" / "instance.conf"),
            "# What this instance of the PW5150 HAL service runs.\n"
            "[Service]\n"
            "BusName=com.lumora.KELHAL.C66AF9EA92B394E42BC90D414C75F743C\n"
            "ExecStart=/opt/pw5150/PW5150HS_0000_0\n"
            "Environment=PW5150_ROOT=" + root + "\n"
            "ReadWritePaths=-" + root + "\n");
  EXPECT_TRUE(IsServiceInstalled("0000_0"));
  // Only the installed instance counts as installed.
  EXPECT_FALSE(IsServiceInstalled("0000_1"));
}

TEST(ServiceUnitTest, UninstallRemovesTheInstanceAndTheTemplateWithTheLastOne) {
  ASSERT_EQ(InstallService(Unit("0000_0")), UnitResult::Ok);
  // Both instances share one template, so removing the first must leave it for the second; only
  // the last removal takes the template.
  ASSERT_EQ(InstallService(Unit("0001_1")), UnitResult::Ok);
  ASSERT_EQ(UninstallService("0000_0"), UnitResult::Ok);
  EXPECT_EQ(Listing(),
            "multi-user.target.wants/pw5150hs@0001_1.service ->\n"
            "pw5150hs@.service\n"
            "pw5150hs@0001_1.service.d/instance.conf\n");
  ASSERT_EQ(UninstallService("0001_1"), UnitResult::Ok);
  EXPECT_EQ(Listing(), "");
  // Nothing installed: nothing to do.
  EXPECT_EQ(UninstallService("0001_1"), UnitResult::Ok);
}

// What the service needs at run time must survive the hardening: the scanner
// through /dev/bus/usb, the bus, the device monitor and the state folders,
// which must keep the modes that let every account scan.
TEST(ServiceUnitTest, TheHardenedTemplateKeepsWhatTheServiceNeeds) {
  const std::string text = TemplateUnitText();
  // Each needed line is wrapped in newlines so it must match a whole line, not part of a longer
  // one.
  for (const char* needed : {"\nType=dbus\n", "\nUser=root\n", "\nKillSignal=SIGTERM\n", "\nRequires=dbus.service\n",
                             // After the boot step that makes the objects every account shares.
                             "\nAfter=dbus.service pw5150-objects.service\n", "\nWantedBy=multi-user.target\n",
                             "\nProtectSystem=strict\n",
                             "\nNoNewPrivileges=yes\n", "\nReadWritePaths=/var/lib/pw5150 /var/log/pw5150 /run/pw5150\n",
                             "\nRestrictAddressFamilies=AF_UNIX AF_NETLINK\n",
                             // Every account writes its logs and named objects there.
                             "\nLogsDirectoryMode=1777\n", "\nRuntimeDirectoryMode=1777\n"}) {
    EXPECT_NE(text.find(needed), std::string::npos) << needed;
  }
  // Each of these narrows the device list or hides /dev, and the scanner with it.
  for (const char* breaking : {"PrivateDevices", "ProtectClock", "DevicePolicy", "DeviceAllow", "PrivateNetwork",
                               "PrivateUsers", "DynamicUser"}) {
    // Breaking names match anywhere, so even a comment that names one fails the test.
    EXPECT_EQ(text.find(breaking), std::string::npos) << breaking;
  }
}

TEST(ServiceUnitTest, AnInstalledInstanceIsLeftAsItIs) {
  ASSERT_EQ(InstallService(Unit("0000_0")), UnitResult::Ok);
  ServiceUnit moved = Unit("0000_0");
  // Only the program changes. Install still answers Ok but keeps the first ExecStart.
  moved.program = "/elsewhere/PW5150HS_0000_0";
  ASSERT_EQ(InstallService(moved), UnitResult::Ok);
  EXPECT_NE(ReadText(UnitFolder() / "pw5150hs@0000_0.service.d" / "instance.conf").find("ExecStart=/opt/pw5150/"),
            std::string::npos);
}

TEST(ServiceUnitTest, NamesAndPathsAUnitWouldMisreadAreRefusedWithNothingWritten) {
  struct Case {
    const char* instance;
    const char* bus_name;
    const char* program;
    UnitResult expected;
  };
  // The path cases are a blank, quotes, a backslash, '%' (a systemd specifier), a newline or tab,
  // a relative path and an empty path. The name cases are a dash for the underscore, a "../" step,
  // an empty instance, a bus name with a newline that would start a new unit line, and an empty
  // bus name.
  const Case cases[] = {
      {"0000_0", "com.lumora.X", "/opt/my dir/PW5150HS_0000_0", UnitResult::BadPath},
      {"0000_0", "com.lumora.X", "/opt/pw\"5150/PW5150HS_0000_0", UnitResult::BadPath},
      {"0000_0", "com.lumora.X", "/opt/pw'5150/PW5150HS_0000_0", UnitResult::BadPath},
      {"0000_0", "com.lumora.X", "/opt/pw\\5150/PW5150HS_0000_0", UnitResult::BadPath},
      {"0000_0", "com.lumora.X", "/opt/%i/PW5150HS_0000_0", UnitResult::BadPath},
      {"0000_0", "com.lumora.X", "/opt/pw\n5150/PW5150HS_0000_0", UnitResult::BadPath},
      {"0000_0", "com.lumora.X", "/opt/pw\t5150/PW5150HS_0000_0", UnitResult::BadPath},
      {"0000_0", "com.lumora.X", "relative/PW5150HS_0000_0", UnitResult::BadPath},
      {"0000_0", "com.lumora.X", "", UnitResult::BadPath},
      {"0000-0", "com.lumora.X", "/opt/PW5150HS_0000_0", UnitResult::BadName},
      {"../x", "com.lumora.X", "/opt/PW5150HS_0000_0", UnitResult::BadName},
      {"", "com.lumora.X", "/opt/PW5150HS_0000_0", UnitResult::BadName},
      {"0000_0", "com.lumora.X\nExecStartPre=/bin/sh", "/opt/PW5150HS_0000_0", UnitResult::BadName},
      {"0000_0", "", "/opt/PW5150HS_0000_0", UnitResult::BadName},
  };
  for (const Case& c : cases) {
    // Prints the instance and program of any case that fails.
    EXPECT_EQ(InstallService({c.instance, c.bus_name, c.program}), c.expected) << c.instance << " " << c.program;
  }
  EXPECT_EQ(UninstallService("../x"), UnitResult::BadName);
  // Checked once after every case: none of them, nor the refused uninstall, may have created the
  // unit folder.
  EXPECT_FALSE(fs::exists(UnitFolder()));
}

TEST(ServiceUnitTest, ARootAUnitWouldMisreadIsRefused) {
  const fs::path root = fs::path(std::getenv("PW5150_ROOT")) / "a root";
  // The root appears in the drop-in, so one with a blank is refused as BadPath before anything is
  // created under it.
  ASSERT_EQ(::setenv("PW5150_ROOT", root.c_str(), 1), 0);
  EXPECT_EQ(InstallService(Unit("0000_0")), UnitResult::BadPath);
  EXPECT_FALSE(fs::exists(root));
}

TEST(ServiceUnitTest, FailuresCarryTheServiceManagersTexts) {
  // Ok maps to empty text and each failure to a fixed message.
  EXPECT_EQ(UnitResultText(UnitResult::Ok), "");
  EXPECT_EQ(UnitResultText(UnitResult::ManagerFailed), "Could not open Service Manager");
  EXPECT_EQ(UnitResultText(UnitResult::CreateFailed), "Could not start service");
  EXPECT_EQ(UnitResultText(UnitResult::StopFailed), "Could not stop service");
  EXPECT_EQ(UnitResultText(UnitResult::DeleteFailed), "Could not delete service");
}

TEST(ServiceUnitTest, AnUnwritableUnitFolderFailsTheInstallAndLeavesNoHalfInstance) {
  const fs::path folder = UnitFolder();
  fs::create_directories(folder.parent_path());
  // A regular file where the unit folder belongs makes every write under it fail.
  std::ofstream(folder) << "a file where the folder goes";
  EXPECT_EQ(InstallService(Unit("0000_0")), UnitResult::CreateFailed);
  // The file stays as it was, and install reports CreateFailed without part of an instance left
  // behind.
  EXPECT_TRUE(fs::is_regular_file(folder));
}

// Under a root no service manager runs the instance; on one, the manager
// enables it, starts it and stops it before its files go.
TEST(ServiceUnitTest, AServiceManagerEnablesStartsAndStopsTheInstance) {
  ASSERT_EQ(InstallService(Unit("0000_0")), UnitResult::Ok);
  // Before the fake exists, StartService answers Ok yet the instance never runs.
  EXPECT_FALSE(IsServiceRunning("0000_0"));
  EXPECT_EQ(StartService("0000_0"), UnitResult::Ok);
  ASSERT_EQ(UninstallService("0000_0"), UnitResult::Ok);

  // From here until the test ends, every systemctl call goes to the fake.
  testing::FakeSystemctl manager;
  const std::string unit = "pw5150hs@0000_0.service";
  // The instance was uninstalled above, so the fake finds no template and the start fails.
  EXPECT_EQ(StartService("0000_0"), UnitResult::StartFailed);
  ASSERT_EQ(InstallService(Unit("0000_0")), UnitResult::Ok);
  // Install enables the instance, which the fake shows as its wants link.
  EXPECT_TRUE(manager.IsEnabled(unit));
  EXPECT_FALSE(IsServiceRunning("0000_0"));
  ASSERT_EQ(StartService("0000_0"), UnitResult::Ok);
  EXPECT_TRUE(IsServiceRunning("0000_0"));
  ASSERT_EQ(UninstallService("0000_0"), UnitResult::Ok);
  // Uninstall stops the instance before its files go, and Listing shows the wants link gone too.
  EXPECT_FALSE(manager.IsActive(unit));
  EXPECT_EQ(Listing(), "");
}

// A template the package installed is the package's: registration uses it and
// neither rewrites nor removes it, even with the last instance.
TEST(ServiceUnitTest, ThePackagesTemplateOutlivesEveryRegistration) {
  const fs::path path = UnitFolder() / "pw5150hs@.service";
  // The extra first line makes the package's template differ from TemplateUnitText, so any rewrite
  // would show.
  const std::string packaged = "# Installed with the package.\n" + TemplateUnitText();
  fs::create_directories(path.parent_path());
  std::ofstream(path) << packaged;
  ASSERT_EQ(InstallService(Unit("0000_0")), UnitResult::Ok);
  EXPECT_EQ(ReadText(path), packaged);
  // The instance's wants link points at the package's file.
  EXPECT_EQ(fs::read_symlink(UnitFolder() / "multi-user.target.wants" / "pw5150hs@0000_0.service"), path);
  ASSERT_EQ(UninstallService("0000_0"), UnitResult::Ok);
  // The file is unchanged after the last instance goes, while the instance itself is gone.
  EXPECT_EQ(ReadText(path), packaged);
  EXPECT_FALSE(IsServiceInstalled("0000_0"));
}

}  // namespace
}  // namespace pw::platform::service
