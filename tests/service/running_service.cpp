// The running-service fixture: the stack in the test's root, its failures the test's.
#include "running_service.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pw::testing {

namespace fs = std::filesystem;

void RunningServiceTest::SetUp() {
  // The process's root, which holds the test's, is one more folder on the way
  // to the shared objects folder: enterable (not readable) by every account,
  // so that a test that opens that folder to another account, as an installed
  // machine has it, opens the whole way.
  std::error_code error;
  fs::permissions(fs::path(std::getenv("PW5150_ROOT")).parent_path(), fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, error);
  ASSERT_FALSE(error) << error.message();
  ASSERT_NO_THROW(Install());
}

void RunningServiceTest::TearDown() { Remove(); }

void RunningServiceTest::StartService(bool online) {
  bool found_online = false;
  ASSERT_NO_THROW(found_online = RunningServiceStack::StartService());
  EXPECT_EQ(found_online, online)
      << "the device-online event does not say whether the device is there at the service's start";
}

void RunningServiceTest::SendToSimulator(const std::string& command) {
  ASSERT_NO_THROW(RunningServiceStack::SendToSimulator(command));
}

}  // namespace pw::testing
