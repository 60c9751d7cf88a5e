// pw5150-devinstall hal: the device's HAL service copy, registered as a service or as a plain local server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "command_line.h"
#include "hal_copy.h"
#include "platform/registry/registry.h"
#include "platform/win_error.h"

namespace pw::devinstall {
namespace {

namespace fs = std::filesystem;

// AppID of coclass 0, the pair digit 0 takes.
constexpr const char* kAppIdKey = "AppID\\{E4D2D9EA-E6B8-42A5-B1C0-EA43800C3B52}";

int Hal(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::ostringstream out, errors;
  const int code = Run(args, out, errors);
  if (err != nullptr) *err = errors.str();
  return code;
}

bool HasLocalService() {
  registry::Key appid;
  std::string value;
  return appid.Open(registry::HKEY_CLASSES_ROOT, kAppIdKey, registry::KEY_READ) == win::ERROR_SUCCESS &&
         appid.GetString("LocalService", value) == win::ERROR_SUCCESS;
}

class HalCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_EQ(Hal({"install", "--simulator"}, &err), 0) << err;
  }
  fs::path DropIn() const {
    return fs::path(std::getenv("PW5150_ROOT")) / "systemd" / "system" / "pw5150hs@0000_0.service.d" / "instance.conf";
  }
};

TEST_F(HalCopyTest, TheCopyIsRegisteredAsAServiceWithItsUnitUnlessALocalServerIsAsked) {
  std::string err;
  ASSERT_EQ(Hal({"hal", "--instance", "0000"}, &err), 0) << err;
  EXPECT_TRUE(HasLocalService());
  EXPECT_TRUE(fs::exists(DropIn()));

  ASSERT_EQ(Hal({"hal", "--local-server", "--instance", "0000"}, &err), 0) << err;
  EXPECT_FALSE(HasLocalService());
  EXPECT_FALSE(fs::exists(DropIn()));
}

TEST_F(HalCopyTest, AMalformedCommandIsRefused) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"hal"}, {"hal", "--instance"}, {"hal", "--instance", "0000", "--digit"}, {"hal", "--instance", "00"},
           {"hal", "--instance", "0000", "--digit", "12"}, {"hal", "--instance", "0000", "--colour", "red"}}) {
    EXPECT_EQ(Hal(args), 2) << args.size();
  }
  EXPECT_FALSE(HasLocalService());
}

// A copy is the service program as it is now: a missing program is named, and
// an upgraded one reaches every copy through refresh, not only new copies.
TEST_F(HalCopyTest, CopiesFollowTheServiceProgramAndAMissingOneIsNamed) {
  const fs::path root = std::getenv("PW5150_ROOT");
  std::string err;
  ASSERT_EQ(Hal({"hal", "--local-server", "--instance", "0000", "--program", (root / "gone").string()}, &err), 1);
  EXPECT_NE(err.find("the service program " + (root / "gone").string() + " is missing"), std::string::npos) << err;

  ASSERT_EQ(Hal({"hal", "--local-server", "--instance", "0000"}, &err), 0) << err;
  const fs::path copy = ProgramFolder() / "PW5150HS_0000_0";
  ASSERT_TRUE(fs::equivalent(copy, DefaultServiceProgram()));

  // The upgrade replaces the program file (a new file, as package managers do).
  const fs::path upgraded = root / "PW5150HS.upgraded";
  fs::copy_file(DefaultServiceProgram(), upgraded);
  std::ostringstream out, errors;
  ASSERT_EQ(devinstall::Run({"refresh", "--program", upgraded.string()}, out, errors), 0) << errors.str();
  EXPECT_TRUE(fs::equivalent(copy, upgraded));
  EXPECT_NE(out.str().find("refreshed " + copy.string()), std::string::npos) << out.str();
}

}  // namespace
}  // namespace pw::devinstall
