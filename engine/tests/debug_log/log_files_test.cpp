// The debug log's files: its default folder made when missing, the log and the dumps owner-only, links never followed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "debug_log/debug_log.h"
#include "platform/registry/key.h"
#include "platform/root.h"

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

}  // namespace
}  // namespace pw::engine
