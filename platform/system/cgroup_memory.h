// Memory limits of the process's cgroups (v2, and v1's memory controller).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace pw::platform::system_detail {

struct CgroupMemory {
  std::uint64_t smallest_limit;  // the lowest limit on the way to the mount's root
  std::uint64_t headroom;        // the least of limit minus usage on that way
};

// std::nullopt when no cgroup of the process sets a memory limit.
std::optional<CgroupMemory> ReadCgroupMemory(const std::filesystem::path& self_cgroup,
                                             const std::filesystem::path& self_mountinfo);

}  // namespace pw::platform::system_detail
