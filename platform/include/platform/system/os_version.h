// The Windows version facts the stack asks for: fixed Windows 6.1 facts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::platform {

inline constexpr std::uint32_t kVerPlatformWin32Nt = 2;
inline constexpr std::uint8_t kVerNtWorkstation = 1;

// The basic version record (148 bytes) and the extended one (156 bytes), with
// the Windows field names; dwOSVersionInfoSize says which one a caller passes.
struct OsVersionInfo {
  std::uint32_t dwOSVersionInfoSize;
  std::uint32_t dwMajorVersion;
  std::uint32_t dwMinorVersion;
  std::uint32_t dwBuildNumber;
  std::uint32_t dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OsVersionInfo) == 148);
static_assert(offsetof(OsVersionInfo, szCSDVersion) == 20);

struct OsVersionInfoEx {
  std::uint32_t dwOSVersionInfoSize;
  std::uint32_t dwMajorVersion;
  std::uint32_t dwMinorVersion;
  std::uint32_t dwBuildNumber;
  std::uint32_t dwPlatformId;
  char szCSDVersion[128];
  std::uint16_t wServicePackMajor;
  std::uint16_t wServicePackMinor;
  std::uint16_t wSuiteMask;
  std::uint8_t wProductType;
  std::uint8_t wReserved;
};
static_assert(sizeof(OsVersionInfoEx) == 156);
static_assert(offsetof(OsVersionInfoEx, wServicePackMajor) == 148);
static_assert(offsetof(OsVersionInfoEx, wProductType) == 154);

// Fill the record when its dwOSVersionInfoSize names its own size, as Windows
// does; false (and the record untouched) otherwise. The facts are fixed:
// Windows 6.1 build 7601, "Service Pack 1", the NT platform, a workstation.
bool GetVersionEx(OsVersionInfo& info);
bool GetVersionEx(OsVersionInfoEx& info);

}  // namespace pw::platform
