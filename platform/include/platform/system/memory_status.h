// The memory facts of GlobalMemoryStatusEx, from /proc and the process's cgroup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace pw::platform {

// The extended memory-status record, with the Windows field names.
struct MemoryStatusEx {
  std::uint32_t dwLength;
  std::uint32_t dwMemoryLoad;             // percent of physical memory in use
  std::uint64_t ullTotalPhys;
  std::uint64_t ullAvailPhys;
  std::uint64_t ullTotalPageFile;         // physical memory plus swap
  std::uint64_t ullAvailPageFile;
  std::uint64_t ullTotalVirtual;          // this process's address space
  std::uint64_t ullAvailVirtual;
  std::uint64_t ullAvailExtendedVirtual;  // always 0
};
static_assert(sizeof(MemoryStatusEx) == 64);
static_assert(offsetof(MemoryStatusEx, ullTotalPhys) == 8);
static_assert(offsetof(MemoryStatusEx, ullAvailExtendedVirtual) == 56);

// The files the facts come from; tests point them at fixtures.
struct MemorySources {
  std::filesystem::path meminfo = "/proc/meminfo";
  std::filesystem::path self_cgroup = "/proc/self/cgroup";
  std::filesystem::path self_mountinfo = "/proc/self/mountinfo";
  std::filesystem::path self_status = "/proc/self/status";
};

// Available physical memory is MemAvailable, capped by what the process's
// memory cgroups (v2, or v1's memory controller, each level up to the mount's
// root) still allow: limit minus usage. Total physical memory is capped by the
// smallest limit. Missing or unreadable cgroup files mean no limit; when
// /proc/meminfo cannot be read every size is 0.
MemoryStatusEx GetMemoryStatus(const MemorySources& sources = {});

}  // namespace pw::platform
