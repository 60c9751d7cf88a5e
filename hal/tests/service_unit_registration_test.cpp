// A program copy as its command line registers it: its systemd unit, what RegServer and UnregServer take away, words that name no switch, the activation text.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bus_files.h"
#include "bus_name.h"
#include "platform/registry/registry.h"
#include "platform/service/service_unit.h"
#include "platform/win_error.h"
#include "program_copy.h"
#include "testing/child_process.h"

namespace pw::hal::service {
namespace {

namespace fs = std::filesystem;
using pw::testing::ChildProcess;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A copy of the built program in the root's program folder, with its device key,
// in a root of the test's own: the copy, its registration and its unit never
// meet the next test's when the program runs whole.
class ServiceUnitRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::getenv("PW5150_ROOT");
    ASSERT_NO_FATAL_FAILURE(MakeCopy(root_ / "programfiles"));
    registry::Key device;
    ASSERT_EQ(device.Create(registry::HKEY_LOCAL_MACHINE, copy_info_.device_key_path), win::ERROR_SUCCESS);
  }

  void MakeCopy(const fs::path& folder) {
    fs::create_directories(folder);
    copy_ = folder / "PW5150HS_0000_0";
    std::error_code error;
    fs::create_hard_link(PW_HAL_SERVICE_PROGRAM, copy_, error);
    if (error) fs::copy_file(PW_HAL_SERVICE_PROGRAM, copy_);
    copy_info_ = *ParseProgramCopy(std::u16string(copy_.u16string()));
  }

  int Run(const char* registration) {
    auto child = ChildProcess::Spawn(copy_.string(), {registration});
    return child.Wait(std::chrono::seconds(30)).value_or(-1);
  }

  bool HasLocalService() {
    registry::Key appid;
    std::u16string value;
    return appid.Open(registry::HKEY_CLASSES_ROOT, u"AppID\\" + copy_info_.appid_text, registry::KEY_READ) ==
               win::ERROR_SUCCESS &&
           appid.GetString(u"LocalService", value) == win::ERROR_SUCCESS;
  }

  fs::path Units() const { return root_ / "systemd" / "system"; }
  fs::path DropIn() const { return Units() / "pw5150hs@0000_0.service.d" / "instance.conf"; }
  fs::path WantsLink() const { return Units() / "multi-user.target.wants" / "pw5150hs@0000_0.service"; }
  fs::path ActivationFile() const { return bus::ActivationFolder() / (bus::BusNameOf(copy_info_.clsid) + ".service"); }

  fs::path root_;
  fs::path copy_;
  ProgramCopy copy_info_;
};

TEST_F(ServiceUnitRegistrationTest, ServiceInstallsAUnitThatSystemdAccepts) {
  ASSERT_EQ(Run("-Service"), 0);
  EXPECT_TRUE(HasLocalService());
  EXPECT_TRUE(fs::is_symlink(WantsLink()));
  const std::string drop_in = ReadText(DropIn());
  EXPECT_NE(drop_in.find("\nExecStart=" + copy_.string() + "\n"), std::string::npos) << drop_in;
  EXPECT_NE(drop_in.find("\nBusName=" + bus::BusNameOf(copy_info_.clsid) + "\n"), std::string::npos) << drop_in;
  // Under a test root the private bus starts the copy itself.
  EXPECT_EQ(ReadText(ActivationFile()).find("SystemdService="), std::string::npos);

  if (::access("/usr/bin/systemd-analyze", X_OK) != 0 && ::access("/bin/systemd-analyze", X_OK) != 0) {
    GTEST_SKIP() << "systemd-analyze is not installed (./pw5150.sh setup installs it)";
  }
  // The unit folder first, then the system's (for dbus.service and the targets).
  const std::string unit_path = Units().string() + ":";
  const fs::path messages = root_ / "verify.txt";
  auto verify = ChildProcess::Fork([&unit_path, &messages] {
    ::setenv("SYSTEMD_UNIT_PATH", unit_path.c_str(), 1);
    const int out = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::execlp("systemd-analyze", "systemd-analyze", "verify", "--man=no", "pw5150hs@0000_0.service",
             static_cast<char*>(nullptr));
    return 127;
  });
  EXPECT_EQ(verify.Wait(std::chrono::seconds(60)), 0);
  // Unknown or misplaced settings are only warned about: none may be.
  EXPECT_EQ(ReadText(messages), "");
}

TEST_F(ServiceUnitRegistrationTest, RegServerAfterServiceRemovesTheUnitAndLocalService) {
  ASSERT_EQ(Run("-Service"), 0);
  ASSERT_TRUE(fs::exists(DropIn()));
  ASSERT_EQ(Run("-RegServer"), 0);
  EXPECT_FALSE(HasLocalService());
  EXPECT_FALSE(fs::exists(DropIn().parent_path()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(WantsLink())));
  EXPECT_FALSE(fs::exists(Units() / "pw5150hs@.service"));
  EXPECT_TRUE(fs::exists(ActivationFile()));
}

TEST_F(ServiceUnitRegistrationTest, UnregServerAfterServiceRemovesTheUnit) {
  ASSERT_EQ(Run("-Service"), 0);
  ASSERT_EQ(Run("-UnregServer"), 0);
  EXPECT_FALSE(fs::exists(DropIn().parent_path()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(WantsLink())));
  EXPECT_FALSE(fs::exists(ActivationFile()));
}

TEST_F(ServiceUnitRegistrationTest, ACopyAUnitCannotRunFailsAsServiceWithNothingInstalled) {
  ASSERT_NO_FATAL_FAILURE(MakeCopy(root_ / "program files"));
  EXPECT_EQ(static_cast<std::uint32_t>(Run("-Service")) & 0xFF, static_cast<std::uint32_t>(com::E_FAIL) & 0xFF);
  EXPECT_FALSE(fs::exists(Units()));
}

TEST_F(ServiceUnitRegistrationTest, ARegistrationWithoutItsDeviceKeySaysWhatFailed) {
  registry::Key classes;
  ASSERT_EQ(classes.Open(registry::HKEY_LOCAL_MACHINE,
                         u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
                         registry::KEY_ALL_ACCESS),
            win::ERROR_SUCCESS);
  ASSERT_EQ(classes.DeleteTree(u"0000"), win::ERROR_SUCCESS);
  const fs::path messages = root_ / "stderr.txt";
  for (const char* registration : {"-RegServer", "-Service"}) {
    const std::string copy = copy_.string();
    auto run = ChildProcess::Fork([&copy, &messages, registration] {
      const int err = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, STDERR_FILENO);
      ::execl(copy.c_str(), copy.c_str(), registration, static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_EQ(static_cast<std::uint32_t>(run.Wait(std::chrono::seconds(30)).value_or(-1)) & 0xFF,
              static_cast<std::uint32_t>(com::E_FAIL) & 0xFF);
    EXPECT_EQ(ReadText(messages),
              "PW5150HS_0000_0: Could not write the device values: the device key HKEY_LOCAL_MACHINE\\SYSTEM\\"
              "CurrentControlSet\\Control\\Class\\{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\0000 cannot be opened: "
              "it does not exist (is the device installed?)\n")
        << registration;
  }
}

// Only a whole switch name registers: a word that merely begins with one, or
// names none, is passed over and the copy runs. Not registered yet, it ends
// at start with the registry's answer for its missing AppID key (2), having
// registered nothing. "--help" alone answers with the usage.
TEST_F(ServiceUnitRegistrationTest, AWordThatNamesNoSwitchIsPassedOverAndTheCopyRuns) {
  const fs::path said = root_ / "said.txt";
  const std::string copy = copy_.string();
  const auto run = [&](const char* word) {
    auto child = ChildProcess::Fork([&] {
      const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::execl(copy.c_str(), copy.c_str(), word, static_cast<char*>(nullptr));
      return 127;
    });
    return child.Wait(std::chrono::seconds(30)).value_or(-1);
  };
  registry::Key appid;
  for (const char* word : {"-RegServerX", "/regserverperuserfoo", "-Services", "stray", "-h", "/?"}) {
    EXPECT_EQ(run(word), static_cast<int>(win::ERROR_FILE_NOT_FOUND)) << word;
    EXPECT_EQ(ReadText(said), "") << word;
    EXPECT_NE(appid.Open(registry::HKEY_CLASSES_ROOT, u"AppID\\" + copy_info_.appid_text, registry::KEY_READ),
              win::ERROR_SUCCESS)
        << word;
    EXPECT_FALSE(fs::exists(ActivationFile())) << word;
  }
  EXPECT_EQ(run("--help"), 0);
  EXPECT_EQ(ReadText(said).rfind("usage: PW5150HS_<instance>_<digit>", 0), 0u);
}

TEST(ActivationFileTextTest, OnlyACopyRegisteredAsAServiceOnTheSystemBusIsStartedBySystemd) {
  struct Case {
    const char* unit;
    bool system_bus;
    const char* expected_tail;
  };
  const Case cases[] = {
      {"pw5150hs@0000_0.service", true, "Exec=/opt/pw5150/PW5150HS_0000_0 -Embedding\nUser=root\n"
                                        "SystemdService=pw5150hs@0000_0.service\n"},
      {"", true, "Exec=/opt/pw5150/PW5150HS_0000_0\nUser=root\n"},
      // Started by the bus itself, a service copy serves as a plain local server.
      {"pw5150hs@0000_0.service", false, "Exec=/opt/pw5150/PW5150HS_0000_0 -Embedding\n"},
      {"", false, "Exec=/opt/pw5150/PW5150HS_0000_0\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActivationFileText("com.lumora.KELHAL.CX", "/opt/pw5150/PW5150HS_0000_0", c.unit, c.system_bus),
              std::string("[D-BUS Service]\nName=com.lumora.KELHAL.CX\n") + c.expected_tail)
        << c.unit << " " << c.system_bus;
  }
}

}  // namespace
}  // namespace pw::hal::service
