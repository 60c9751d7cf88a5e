// The debug log's files: its default folder made when missing, the log and the dumps owner-only, links never followed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "debug_log/debug_log.h"
#include "platform/registry/key.h"
#include "platform/root.h"
#include "platform/unique_fd.h"
#include "testing/child_process.h"

namespace pw::engine {
namespace {

std::filesystem::path DefaultFolder() { return platform::AreaFolder(platform::Area::Logs) / "engine"; }

unsigned ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The log on at the level that dumps scanned pages, in the default folder.
class LogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    registry::Key key;
    ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\TavroData\\TWAIN"), 0u);
    ASSERT_EQ(key.SetDword(u"DEBUGLEVEL", 3), 0u);
    ASSERT_EQ(key.SetDword(u"BUFFERED_LOG", 0), 0u);
  }
  void TearDown() override { StopDebugLog(); }
};

TEST_F(LogFiles, MissingDefaultFolderIsMadeOwnerOnly) {
  ASSERT_FALSE(std::filesystem::exists(DefaultFolder()));
  StartDebugLog();
  EXPECT_GT(LogMessage(1, "first line"), 0);
  StopDebugLog();
  EXPECT_EQ(ModeOf(DefaultFolder()), 0700u);
  std::ifstream in(DefaultFolder() / "CVDrv.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("first line"), std::string::npos);
}

TEST_F(LogFiles, LogAndDumpsAreOwnerOnly) {
  StartDebugLog();
  LogMessage(1, "a line");
  AppendDumpFile("IORawFront001.raw", "page", 4);
  // A file left readable by an earlier version is closed to others too.
  std::ofstream(DefaultFolder() / "old.raw") << "x";
  std::filesystem::permissions(DefaultFolder() / "old.raw", std::filesystem::perms(0644));
  AppendDumpFile("old.raw", "y", 1);
  StopDebugLog();
  for (const char* name : {"CVDrv.txt", "IORawFront001.raw", "old.raw"}) {
    EXPECT_EQ(ModeOf(DefaultFolder() / name), 0600u) << name;
  }
}

TEST_F(LogFiles, DumpsNeverFollowALink) {
  StartDebugLog();
  const std::filesystem::path target = platform::AreaFolder(platform::Area::Logs) / "elsewhere.raw";
  std::filesystem::create_symlink(target, DefaultFolder() / "IORawRear001.raw");
  AppendDumpFile("IORawRear001.raw", "page", 4);
  EXPECT_FALSE(std::filesystem::exists(target));
}

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// In the shared log folder of an installed system (1777), another account made
// CVDrv.txt (0666) first and read every line root's engine appended to it.
TEST_F(LogFiles, RootNeverLogsIntoAFileAnotherAccountPlanted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  namespace fs = std::filesystem;
  fs::remove_all(DefaultFolder());  // what earlier tests of this process logged
  fs::create_directories(DefaultFolder());
  // Others may pass through the test's root to the log folder, as to /var/log.
  for (const fs::path& folder : {platform::AreaFolder(platform::Area::Logs).parent_path(),
                                 platform::AreaFolder(platform::Area::Logs)}) {
    fs::permissions(folder, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  }
  ASSERT_EQ(::chmod(DefaultFolder().c_str(), 01777), 0);
  const fs::path log = DefaultFolder() / "CVDrv.txt";
  const fs::path dump = DefaultFolder() / "IORawFront001.raw";
  const fs::path planted_folder = DefaultFolder() / "IORawRear001.raw";
  pw::testing::ChildProcess other = pw::testing::ChildProcess::Fork([&]() -> int {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return 10;
    ::umask(0);
    for (const fs::path& file : {log, dump}) {
      if (!platform::UniqueFd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666))) return 11;
    }
    return ::mkdir(planted_folder.c_str(), 0777) == 0 ? 0 : 12;
  });
  ASSERT_EQ(other.Wait(std::chrono::milliseconds(10000)), 0);

  StartDebugLog();
  EXPECT_GT(LogMessage(1, "root's secret line"), 0);
  AppendDumpFile("IORawFront001.raw", "page", 4);
  AppendDumpFile("IORawRear001.raw", "rear", 4);
  StopDebugLog();
  for (const fs::path& file : {log, dump, planted_folder}) {
    SCOPED_TRACE(file.filename().string());
    struct stat info {};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  EXPECT_NE(Contents(log).find("root's secret line"), std::string::npos);
  EXPECT_EQ(Contents(dump), "page");
  EXPECT_EQ(Contents(planted_folder), "rear");
}

// Another account put a second name of a file of root's that it may open (a
// shared lock's file) under CVDrv.txt, kept the first name open, and read
// root's log through it. The writer takes no file that has another name.
TEST_F(LogFiles, NeverLogsIntoAFileWithAnotherName) {
  namespace fs = std::filesystem;
  fs::create_directories(DefaultFolder());
  const fs::path lock = platform::AreaFolder(platform::Area::Logs) / "lock.obj";
  std::ofstream(lock) << "record";
  ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
  for (const char* name : {"CVDrv.txt", "IORawFront001.raw"}) {
    ASSERT_EQ(::link(lock.c_str(), (DefaultFolder() / name).c_str()), 0) << name;
  }
  StartDebugLog();
  EXPECT_GT(LogMessage(1, "root's secret line"), 0);
  AppendDumpFile("IORawFront001.raw", "page", 4);
  StopDebugLog();
  EXPECT_EQ(Contents(lock), "record");
  EXPECT_EQ(ModeOf(lock), 0644u);
  EXPECT_EQ(fs::hard_link_count(lock), 1u);
  EXPECT_NE(Contents(DefaultFolder() / "CVDrv.txt").find("root's secret line"), std::string::npos);
  EXPECT_EQ(Contents(DefaultFolder() / "IORawFront001.raw"), "page");
  for (const fs::path& file : {lock, DefaultFolder() / "CVDrv.txt", DefaultFolder() / "IORawFront001.raw"}) {
    fs::remove(file);
  }
}

}  // namespace
}  // namespace pw::engine
