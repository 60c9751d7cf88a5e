// Memory facts: the real machine's, and cgroup limits from a fixture tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/system/memory_status.h"

namespace pw::platform {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(MemoryStatusTest, RealFactsAreConsistent) {
  // This reads the real machine through the default sources, so only the relations between the
  // figures are checked.
  const MemoryStatusEx status = GetMemoryStatus();
  EXPECT_EQ(status.dwLength, sizeof(MemoryStatusEx));
  EXPECT_GT(status.ullTotalPhys, 0u);
  EXPECT_GT(status.ullAvailPhys, 0u);
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  // The page file total is physical memory plus swap, so it is never below physical memory.
  EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
  EXPECT_LE(status.ullAvailVirtual, status.ullTotalVirtual);
}

// A fake /proc and cgroup mounts under the test's root.
class MemoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The PW5150_ROOT environment variable must be set for these tests.
    root_ = fs::path(std::getenv("PW5150_ROOT")) / "memory";
    fs::create_directories(root_);
    // In MiB: 8192 in total, 4096 available, 1024 of swap of which 512 is free; MemFree is there
    // to show that MemAvailable takes precedence over it.
    sources_.meminfo = Write("meminfo",
                             "MemTotal:        8388608 kB\n"
                             "MemFree:          100000 kB\n"
                             "MemAvailable:    4194304 kB\n"
                             "SwapTotal:       1048576 kB\n"
                             "SwapFree:         524288 kB\n");
    // Only these paths are set here; each test writes its own cgroup and mountinfo contents.
    sources_.self_cgroup = root_ / "cgroup";
    sources_.self_mountinfo = root_ / "mountinfo";
    // A VmSize of 102400 kB is 100 MiB of used address space.
    sources_.self_status = Write("status", "Name:\ttest\nVmSize:\t  102400 kB\n");
  }

  fs::path Write(const fs::path& relative, const std::string& text) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream flushes and closes at the end of the statement, before the file is
    // read.
    std::ofstream(path) << text;
    return path;
  }

  // A mountinfo line for a cgroup mount at `mount`, escaped as the kernel writes it.
  std::string MountLine(const std::string& mount, const std::string& type, const std::string& options) {
    std::string escaped;
    // Spaces are written as \040 in the escaped form the kernel uses, which the "cgroup v2" test
    // relies on.
    for (const char c : (root_ / mount).string()) escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
    // The fields are: mount id, parent id, device, root "/", mount point, mount options, the "-"
    // separator, file system type, source and super-block options.
    return "35 31 0:32 / " + escaped + " rw,relatime - " + type + " " + type + " " + options + "\n";
  }

  fs::path root_;
  MemorySources sources_;
};

TEST_F(MemoryFixture, WithoutCgroupLimitsMemAvailableServes) {
  // A memory.max of "max" sets no limit, so the meminfo figures stand: load 50, page file 8192 +
  // 1024 = 9216 MiB, with 4096 + 512 = 4608 MiB available.
  Write("cgroup", "0::/user.slice\n");
  Write("mountinfo", MountLine("unified", "cgroup2", "rw"));
  Write("unified/user.slice/memory.max", "max\n");
  Write("unified/user.slice/memory.current", "1000\n");
  const MemoryStatusEx status = GetMemoryStatus(sources_);
  EXPECT_EQ(status.ullTotalPhys, 8192 * kMiB);
  EXPECT_EQ(status.ullAvailPhys, 4096 * kMiB);
  EXPECT_EQ(status.dwMemoryLoad, 50u);
  EXPECT_EQ(status.ullTotalPageFile, 9216 * kMiB);
  EXPECT_EQ(status.ullAvailPageFile, 4608 * kMiB);
}

TEST_F(MemoryFixture, CgroupV2LimitsCapAvailableMemoryUpTheTree) {
  Write("cgroup", "0::/box/job\n");
  // The first mount line is an ext4 mount, which has to be skipped when looking for the cgroup
  // mount.
  Write("mountinfo", "22 1 8:1 / / rw - ext4 /dev/vda rw\n" + MountLine("cgroup v2", "cgroup2", "rw"));
  // The parent's headroom (1000 - 900 MiB) is smaller than the job's own.
  Write("cgroup v2/box/memory.max", std::to_string(1000 * kMiB) + "\n");
  Write("cgroup v2/box/memory.current", std::to_string(900 * kMiB) + "\n");
  Write("cgroup v2/box/job/memory.max", std::to_string(2000 * kMiB) + "\n");
  Write("cgroup v2/box/job/memory.current", std::to_string(300 * kMiB) + "\n");
  const MemoryStatusEx status = GetMemoryStatus(sources_);
  // The job has a limit of 2000 MiB and 1700 MiB of headroom; its parent has a limit of 1000 MiB
  // and 100 MiB of headroom. The smallest of each wins, giving a load of (1000 - 100) * 100 / 1000
  // = 90.
  EXPECT_EQ(status.ullTotalPhys, 1000 * kMiB);
  EXPECT_EQ(status.ullAvailPhys, 100 * kMiB);
  EXPECT_EQ(status.dwMemoryLoad, 90u);
}

TEST_F(MemoryFixture, CgroupV1MemoryControllerAndUsageAboveLimit) {
  // Only the v1 line naming the memory controller counts; the name=systemd line and the v2 "0::/"
  // line sit beside it.
  Write("cgroup", "9:name=systemd:/\n4:cpu,memory:/scan\n0::/\n");
  Write("mountinfo", MountLine("cpu,memory", "cgroup", "rw,cpu,memory") + MountLine("unified", "cgroup2", "rw"));
  // The root's value is far above MemTotal, so it does not lower the total.
  Write("cpu,memory/memory.limit_in_bytes", "9223372036854771712\n");  // v1's "no limit"
  Write("cpu,memory/scan/memory.limit_in_bytes", std::to_string(512 * kMiB) + "\n");
  // Usage of 600 MiB against a 512 MiB limit must give 0 MiB of headroom, not a wrapped-around
  // number, and so a load of 100.
  Write("cpu,memory/scan/memory.usage_in_bytes", std::to_string(600 * kMiB) + "\n");
  const MemoryStatusEx status = GetMemoryStatus(sources_);
  EXPECT_EQ(status.ullTotalPhys, 512 * kMiB);
  EXPECT_EQ(status.ullAvailPhys, 0u);
  EXPECT_EQ(status.dwMemoryLoad, 100u);
}

TEST_F(MemoryFixture, CgroupOutsideTheMountedPartUsesTheMountRoot) {
  // A cgroup namespace: the mount shows /ns, the process's path lies elsewhere.
  Write("cgroup", "0::/../other\n");
  Write("mountinfo", "41 31 0:38 /ns " + (root_ / "unified").string() + " rw - cgroup2 cgroup2 rw\n");
  Write("unified/memory.max", std::to_string(256 * kMiB) + "\n");
  Write("unified/memory.current", std::to_string(56 * kMiB) + "\n");
  EXPECT_EQ(GetMemoryStatus(sources_).ullAvailPhys, 200 * kMiB);
}

TEST_F(MemoryFixture, UnreadableMeminfoGivesZerosNotGarbage) {
  // The meminfo file does not exist, so GetMemoryStatus returns early with zero physical figures.
  sources_.meminfo = root_ / "missing";
  const MemoryStatusEx status = GetMemoryStatus(sources_);
  EXPECT_EQ(status.ullTotalPhys, 0u);
  EXPECT_EQ(status.ullAvailPhys, 0u);
  EXPECT_EQ(status.dwLength, sizeof(MemoryStatusEx));
}

}  // namespace
}  // namespace pw::platform
