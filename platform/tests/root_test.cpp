// Area folders follow $PW5150_ROOT; outside names map to safe, distinct file names.
#include "platform/root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace pw::platform {
namespace {

// Each area folder is the root joined with a fixed name. Note that Logs maps to "log", not "logs".
// EnsureAreaFolder must also leave the folder existing.
TEST(AreaFolder, FollowsRootVariable) {
  const std::filesystem::path root = std::getenv("PW5150_ROOT");
  EXPECT_EQ(AreaFolder(Area::Registry), root / "registry");
  EXPECT_EQ(AreaFolder(Area::Objects), root / "objects");
  EXPECT_EQ(AreaFolder(Area::Data), root / "data");
  EXPECT_EQ(AreaFolder(Area::Logs), root / "log");
  EXPECT_TRUE(std::filesystem::is_directory(EnsureAreaFolder(Area::Logs)));
}

// Each encoding must be non-empty, contain no '/', not be "." or "..", and differ from all earlier
// ones. Pairs such as "a/b" with "a%2Fb" and "a b" with "A B" check that escapes and case never
// merge.
TEST(EncodeNameComponent, NeverLeavesItsFolderAndNeverCollides) {
  const char* names[] = {
      "Global\\KEL_VID_04F9_PID_60A0_ON", "..", ".", "a/b", "a%2Fb", "../../etc/passwd",
      "a b", "A B", "\xC3\xA9", "name\n", "-", "_",
  };
  std::set<std::string> seen;
  for (const char* name : names) {
    const std::string encoded = EncodeNameComponent(name);
    SCOPED_TRACE(name);
    ASSERT_FALSE(encoded.empty());
    EXPECT_EQ(encoded.find('/'), std::string::npos);
    EXPECT_NE(encoded, ".");
    EXPECT_NE(encoded, "..");
    EXPECT_TRUE(seen.insert(encoded).second) << encoded;
  }
  // A name made only of letters, digits, '_' and '-' passes through unchanged.
  EXPECT_EQ(EncodeNameComponent("VID_04F9-x"), "VID_04F9-x");
}

// An empty result means refusal. kMaxEncodedName 'a's are accepted at full length, and one more is
// refused.
TEST(EncodeNameComponent, RefusesEmptyAndOverlongNames) {
  EXPECT_EQ(EncodeNameComponent(""), "");
  EXPECT_EQ(EncodeNameComponent(std::string(kMaxEncodedName + 1, 'a')), "");
  EXPECT_EQ(EncodeNameComponent(std::string(kMaxEncodedName, 'a')).size(), kMaxEncodedName);
}

}  // namespace
}  // namespace pw::platform
