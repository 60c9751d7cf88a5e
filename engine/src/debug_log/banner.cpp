// The lines that open every debug-log session: date, process, system, memory and processor.
#include "debug_log/banner.h"

#include "debug_log/debug_log.h"
#include "host/processor.h"
#include "platform/system/clock.h"
#include "platform/system/memory_status.h"
#include "platform/system/os_version.h"

#include <bit>
#include <cinttypes>
#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace pw::engine {

namespace {

// Each field of the platform's memory status goes on its own line at level 1.
void WriteMemory() {
  const platform::MemoryStatusEx m = platform::GetMemoryStatus();
  LogMessage(1, "MemoryStatus.dwMemoryLoad : %u", m.dwMemoryLoad);
  LogMessage(1, "MemoryStatus.ullTotalPhys : %" PRIu64, m.ullTotalPhys);
  LogMessage(1, "MemoryStatus.ullAvailPhys : %" PRIu64, m.ullAvailPhys);
  LogMessage(1, "MemoryStatus.ullTotalPageFile : %" PRIu64, m.ullTotalPageFile);
  LogMessage(1, "MemoryStatus.ullAvailPageFile : %" PRIu64, m.ullAvailPageFile);
  LogMessage(1, "MemoryStatus.ullTotalVirtual : %" PRIu64, m.ullTotalVirtual);
  LogMessage(1, "MemoryStatus.ullAvailVirtual : %" PRIu64, m.ullAvailVirtual);
  LogMessage(1, "MemoryStatus.ullAvailExtendedVirtual : %" PRIu64, m.ullAvailExtendedVirtual);
}

void WriteProcessor(double clock_mhz) {
  std::uint32_t regs[4];
  RunCpuid(0x80000000u, regs);
  // CPUID leaf 0x80000000 returns the highest extended leaf in EAX; the brand string is read only
  // when it is above 0x80000001.
  if (regs[0] > 0x80000001u) {
    // Leaves 0x80000002 to 0x80000004 give 16 bytes each, 48 in all; the zeroed 49th byte ends the
    // string.
    char brand[49] = {};
    for (std::uint32_t i = 0; i < 3; ++i) {
      RunCpuid(0x80000002u + i, regs);
      std::memcpy(brand + 16 * i, regs, 16);
    }
    LogMessage(1, "CPU Name String : %s", brand);
  }
  RunCpuid(1, regs);
  // The four-bit family, model and stepping fields of leaf 1's EAX.
  LogMessage(1, "CPU Family %d Model %d Stepping %d", static_cast<int>((regs[0] >> 8) & 0xF),
             static_cast<int>((regs[0] >> 4) & 0xF), static_cast<int>(regs[0] & 0xF));

  int count = 0;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    // Counts processors 0 to 3 of this thread's affinity set; a failed call leaves the count at 0.
    for (int cpu = 0; cpu < 4; ++cpu) count += CPU_ISSET(cpu, &set) ? 1 : 0;
  }
  LogMessage(1, "CPU count : %d", count);
  LogMessage(1, "CPU frequency : %.3f Mhz", clock_mhz);
}

}  // namespace

void WriteBanner(double clock_mhz) {
  // With the log off nothing is written, not even the date line.
  if (DebugLevel() == 0) return;
  LogMessage(1, "============Debug Start==========");
  const platform::SystemTime now = platform::GetLocalTime();
  LogMessage(1, "Date: %d/%d/%d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  LogMessage(1, "Process ID: %x", static_cast<unsigned>(getpid()));
  platform::OsVersionInfo version{};
  version.dwOSVersionInfoSize = sizeof(version);
  // A failed version query leaves every field zeroed, so the numbers print as 0.
  if (!platform::GetVersionEx(version)) version = platform::OsVersionInfo{};
  LogMessage(1, "Windows: Version %d.%d build %d %s", static_cast<int>(version.dwMajorVersion),
             static_cast<int>(version.dwMinorVersion), static_cast<int>(version.dwBuildNumber), version.szCSDVersion);
  // Memory lines come before processor lines, after the date, process and system lines.
  WriteMemory();
  WriteProcessor(clock_mhz);
}

}  // namespace pw::engine
