// Friendly names are one line of text: a name with a line break or another control character is refused.
#include <gtest/gtest.h>

#include <sstream>

#include "command_line.h"

namespace pw::devinstall {
namespace {

using DevinstallFriendlyName = ::testing::Test;

TEST_F(DevinstallFriendlyName, ControlCharactersAreRefused) {
  for (const char* name : {"Scanner\nfake line", "Tab\there", "Bell\a", "Del\x7f"}) {
    std::ostringstream out, err;
    EXPECT_EQ(devinstall::Run({"install", "--simulator", "--name", name}, out, err), 1) << name;
    EXPECT_NE(err.str().find("the name must be one line"), std::string::npos) << err.str();
  }
  std::ostringstream out, err;
  EXPECT_EQ(devinstall::Run({"list"}, out, err), 0);
  EXPECT_EQ(out.str(), "no devices installed\n");
  EXPECT_EQ(devinstall::Run({"install", "--simulator", "--name", "Front desk (2nd floor) \xc3\xa9"}, out, err), 0) << err.str();
}

}  // namespace
}  // namespace pw::devinstall
