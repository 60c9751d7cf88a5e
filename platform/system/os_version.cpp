// Fixed Windows 6.1 version facts.
#include "platform/system/os_version.h"

#include <cstring>

namespace pw::platform {

namespace {

// Windows 7 with Service Pack 1: the major version 6 is what the stack's
// version tests (long time-outs, the extended memory status) look for.
constexpr std::uint32_t kMajor = 6;
constexpr std::uint32_t kMinor = 1;
constexpr std::uint32_t kBuild = 7601;
constexpr char kServicePack[] = "Service Pack 1";

template <typename Record>
void FillBasic(Record& info) {
  info.dwMajorVersion = kMajor;
  info.dwMinorVersion = kMinor;
  info.dwBuildNumber = kBuild;
  info.dwPlatformId = kVerPlatformWin32Nt;
  std::memset(info.szCSDVersion, 0, sizeof(info.szCSDVersion));
  std::memcpy(info.szCSDVersion, kServicePack, sizeof(kServicePack));
}

}  // namespace

bool GetVersionEx(OsVersionInfo& info) {
  if (info.dwOSVersionInfoSize != sizeof(OsVersionInfo)) return false;
  FillBasic(info);
  return true;
}

bool GetVersionEx(OsVersionInfoEx& info) {
  if (info.dwOSVersionInfoSize != sizeof(OsVersionInfoEx)) return false;
  FillBasic(info);
  info.wServicePackMajor = 1;
  info.wServicePackMinor = 0;
  info.wSuiteMask = 0;
  info.wProductType = kVerNtWorkstation;
  info.wReserved = 0;
  return true;
}

}  // namespace pw::platform
