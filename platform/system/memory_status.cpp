// GlobalMemoryStatusEx facts from /proc/meminfo, the cgroup limits and the address space.
#include "platform/system/memory_status.h"

#include <algorithm>
#include <sys/resource.h>

#include "cgroup_memory.h"
#include "proc_text.h"

namespace pw::platform {

namespace {

using system_detail::FindKilobytes;

// The user address space of a process of this width.
constexpr std::uint64_t kAddressSpace = sizeof(void*) == 4 ? (std::uint64_t{1} << 32) : (std::uint64_t{1} << 47);

// Kernels before 3.14 have no MemAvailable; free plus reclaimable caches comes close.
std::uint64_t AvailableMemory(std::string_view meminfo) {
  // MemAvailable is used as it is when present; otherwise the sum is built, and each missing key
  // counts as 0.
  if (const auto available = FindKilobytes(meminfo, "MemAvailable")) return *available;
  return FindKilobytes(meminfo, "MemFree").value_or(0) + FindKilobytes(meminfo, "Buffers").value_or(0) +
         FindKilobytes(meminfo, "Cached").value_or(0);
}

void FillVirtual(MemoryStatusEx& status, const MemorySources& sources) {
  // The total starts as the full address space for this pointer width and is lowered to the soft
  // RLIMIT_AS when a finite limit is set.
  std::uint64_t total = kAddressSpace;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    total = std::min<std::uint64_t>(total, limit.rlim_cur);
  }
  std::uint64_t used = 0;
  // The VmSize of the process counts as used space; if the status file cannot be read, used stays
  // 0 and all of the total is reported as available.
  if (const auto text = system_detail::ReadTextFile(sources.self_status)) {
    used = FindKilobytes(*text, "VmSize").value_or(0);
  }
  status.ullTotalVirtual = total;
  // Available is clamped at zero when VmSize is larger than the total.
  status.ullAvailVirtual = total > used ? total - used : 0;
}

}  // namespace

MemoryStatusEx GetMemoryStatus(const MemorySources& sources) {
  MemoryStatusEx status{};
  status.dwLength = sizeof(MemoryStatusEx);
  // The virtual figures are filled in first, so they are present even when meminfo cannot be read
  // and the function returns early with zero physical figures.
  FillVirtual(status, sources);

  const auto meminfo = system_detail::ReadTextFile(sources.meminfo);
  if (!meminfo) return status;

  std::uint64_t total = FindKilobytes(*meminfo, "MemTotal").value_or(0);
  // Available is capped at the total so that total - available below cannot wrap around.
  std::uint64_t available = std::min(AvailableMemory(*meminfo), total);
  if (const auto cgroup = system_detail::ReadCgroupMemory(sources.self_cgroup, sources.self_mountinfo)) {
    // A cgroup limit lowers the total, and available is capped both by the cgroup headroom and by
    // the new total; for example, total 8192 MiB, limit 1000 MiB and headroom 100 MiB give a total
    // of 1000 MiB and 100 MiB available.
    total = std::min(total, cgroup->smallest_limit);
    available = std::min({available, cgroup->headroom, total});
  }
  const std::uint64_t swap_total = FindKilobytes(*meminfo, "SwapTotal").value_or(0);
  // SwapFree is capped at SwapTotal, so the available page file never exceeds its total by more
  // than physical memory does.
  const std::uint64_t swap_free = std::min(FindKilobytes(*meminfo, "SwapFree").value_or(0), swap_total);

  status.ullTotalPhys = total;
  status.ullAvailPhys = available;
  // The load is the percentage in use, rounded down: 8192 MiB in total with 4096 MiB available
  // gives (4096 * 100) / 8192 = 50.
  status.dwMemoryLoad = total == 0 ? 0 : static_cast<std::uint32_t>((total - available) * 100 / total);
  // The page file figures add swap to physical memory, totals and available amounts separately.
  status.ullTotalPageFile = total + swap_total;
  status.ullAvailPageFile = available + swap_free;
  status.ullAvailExtendedVirtual = 0;
  return status;
}

}  // namespace pw::platform
