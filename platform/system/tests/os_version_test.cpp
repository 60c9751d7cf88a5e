// Windows version facts and the size check of the version records.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/system/os_version.h"

namespace pw::platform {
namespace {

TEST(OsVersionTest, BothRecordsGiveWindows61) {
  OsVersionInfoEx ex{};
  ex.dwOSVersionInfoSize = sizeof(ex);
  ASSERT_TRUE(GetVersionEx(ex));
  EXPECT_EQ(ex.dwMajorVersion, 6u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwPlatformId, kVerPlatformWin32Nt);
  EXPECT_STREQ(ex.szCSDVersion, "Service Pack 1");
  EXPECT_EQ(ex.wServicePackMajor, 1u);
  EXPECT_EQ(ex.wProductType, kVerNtWorkstation);

  OsVersionInfo basic{};
  basic.dwOSVersionInfoSize = sizeof(basic);
  ASSERT_TRUE(GetVersionEx(basic));
  EXPECT_EQ(basic.dwMajorVersion, ex.dwMajorVersion);
  EXPECT_EQ(basic.dwBuildNumber, ex.dwBuildNumber);
}

TEST(OsVersionTest, WrongSizeFieldIsRefusedAndLeavesTheRecord) {
  // The engine tries the 156-byte record first, then the 148-byte one.
  for (const std::uint32_t size : {0u, 148u, 155u, 157u, 0xFFFFFFFFu}) {
    OsVersionInfoEx ex{};
    ex.dwOSVersionInfoSize = size;
    EXPECT_FALSE(GetVersionEx(ex)) << size;
    EXPECT_EQ(ex.dwMajorVersion, 0u);
  }
  OsVersionInfo basic{};
  basic.dwOSVersionInfoSize = 156;
  EXPECT_FALSE(GetVersionEx(basic));
  EXPECT_EQ(basic.dwMajorVersion, 0u);
}

}  // namespace
}  // namespace pw::platform
