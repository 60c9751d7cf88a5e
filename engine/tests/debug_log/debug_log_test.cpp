// The engine's debug log: settings, line layout, thread indents, hex dumps, file age.
#include "debug_log/debug_log.h"
#include "debug_log/debug_settings.h"
#include "debug_log/log_file_age.h"

#include "platform/registry/key.h"
#include "platform/root.h"
#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace pw::engine {
namespace {

// Every test here writes this folder as the log's save path and reads the log file back from it.
std::filesystem::path LogFolder() { return platform::AreaFolder(platform::Area::Logs) / "test-log"; }

// Writes the three settings the engine reads: the save path, the level, and whether writes are
// buffered. ASSERT in a void helper only leaves the helper, so a caller goes on even after a
// failed write.
void WriteSettings(std::uint32_t level, std::uint32_t buffered) {
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\TavroData\\TWAIN"), 0u);
  std::filesystem::create_directories(LogFolder());
  ASSERT_EQ(key.SetString(u"SAVEPATH", LogFolder().string()), 0u);  // no trailing separator
  ASSERT_EQ(key.SetDword(u"DEBUGLEVEL", level), 0u);
  ASSERT_EQ(key.SetDword(u"BUFFERED_LOG", buffered), 0u);
}

std::string ReadLog() {
  std::ifstream in(LogFolder() / "CVDrv.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each case is {registry level, driver level, expected}. 0/2 gives 2 and 3/1 gives 3, so the
// higher of the two wins. Equal levels, or both zero, keep that value.
TEST(DebugSettings, DriverLevelReplacesALowerDebugLevel) {
  struct Case { std::uint32_t debug, driver, level; };
  for (const Case c : {Case{0, 2, 2}, Case{3, 1, 3}, Case{2, 2, 2}, Case{0, 0, 0}}) {
    EXPECT_EQ(EffectiveDebugLevel(c.debug, c.driver), c.level) << c.debug << "/" << c.driver;
  }
}

// Expects no settings key to have been written yet. The level then reads 0 and buffered defaults
// to true, so LogMessage writes nothing and returns 0.
TEST(DebugSettings, MissingKeyLeavesTheLogOff) {
  const DebugSettings settings = ReadDebugSettings();
  EXPECT_EQ(settings.level, 0u);
  EXPECT_TRUE(settings.buffered);
  StartDebugLog();
  EXPECT_EQ(LogMessage(1, "never written"), 0);
  StopDebugLog();
}

TEST(DebugLog, LinesCarryIdsTimeAndTheThreadIndent) {
  // The direct writer and the buffered writer must give the same line layout. Each pass starts
  // from an empty folder so the checks see only that pass's file.
  for (std::uint32_t buffered : {0u, 1u}) {
    std::filesystem::remove_all(LogFolder());
    WriteSettings(2, buffered);
    StartDebugLog();
    ASSERT_TRUE(IsDebugLogStarted());
    EXPECT_GT(LogMessage(1, "main %d", 1), 0);
    // Level 3 is above the configured 2, so LogMessage returns 0 and the text never reaches the
    // file.
    EXPECT_EQ(LogMessage(3, "too detailed"), 0);
    std::thread io([] {
      RegisterLogThread(12345);  // takes slot 1
      RegisterLogThread(CurrentLogThreadId());  // slot 2
      LogMessage(1, "io thread");
      UnregisterLogThread(CurrentLogThreadId());
    });
    io.join();
    const std::uint8_t bytes[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0xff};
    HexDump(1, bytes, sizeof(bytes));
    StopDebugLog();

    const std::string log = ReadLog();
    SCOPED_TRACE(log);
    EXPECT_NE(log.find("============Debug Start=========="), std::string::npos);
    EXPECT_NE(log.find(" : main 1\r\n"), std::string::npos);
    EXPECT_EQ(log.find("too detailed"), std::string::npos);
    // The io thread holds the second registered slot. Its message must follow the separator after
    // eight spaces of indent.
    EXPECT_NE(log.find(" : " + std::string(8, ' ') + "io thread\r\n"), std::string::npos);
    // The 20 bytes dump as one full row of 16 at offset 0000, then the remaining 4 at offset 0010
    // (hex for 16). Each byte is followed by a space.
    EXPECT_NE(log.find("0000 : 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \r\n"), std::string::npos);
    EXPECT_NE(log.find("0010 : 10 11 12 ff \r\n"), std::string::npos);
  }
}

// A 1000-character message must be cut so the returned length is at most 256. The written line
// must still end with x's and the CRLF ending.
TEST(DebugLog, LongLinesAreCutButKeepTheirEnd) {
  WriteSettings(1, 0);
  StartDebugLog();
  const std::string text(1000, 'x');
  const int written = LogMessage(1, "%s", text.c_str());
  StopDebugLog();
  EXPECT_LE(written, 256);
  const std::string log = ReadLog();
  EXPECT_NE(log.find("xxx\r\n"), std::string::npos);
}

TEST(DebugLog, DumpFilesStayInTheLogFolder) {
  WriteSettings(1, 0);
  StartDebugLog();
  AppendDumpFile("IORawFront001.raw", "ab", 2);
  AppendDumpFile("IORawFront001.raw", "cd", 2);
  AppendDumpFile("../escaped.raw", "x", 1);
  StopDebugLog();
  std::ifstream in(LogFolder() / "IORawFront001.raw");
  std::string content;
  in >> content;
  EXPECT_EQ(content, "abcd");
  // A name with a parent step must not create a file one level above the log folder.
  EXPECT_FALSE(std::filesystem::exists(LogFolder().parent_path() / "escaped.raw"));
}

// Three forked processes each append 400 lines to the same file. Counting each name's lines checks
// that none were lost or overwritten, in both write modes.
TEST(DebugLog, ProcessesSharingOneLogLoseNoLines) {
  for (std::uint32_t buffered : {0u, 1u}) {
    std::filesystem::remove_all(LogFolder());
    WriteSettings(1, buffered);
    constexpr int kLines = 400;
    std::vector<testing::ChildProcess> children;
    for (const char* name : {"first", "second", "third"}) {
      children.push_back(testing::ChildProcess::Fork([name] {
        StartDebugLog();
        for (int i = 0; i < kLines; ++i) LogMessage(1, "%s process line %d", name, i);
        StopDebugLog();
        return 0;
      }));
    }
    for (auto& child : children) ASSERT_EQ(child.Wait(std::chrono::seconds(120)), 0);

    const std::string log = ReadLog();
    for (const std::string name : {"first", "second", "third"}) {
      int count = 0;
      for (std::size_t at = log.find(name + " process line "); at != std::string::npos;
           at = log.find(name + " process line ", at + 1)) {
        ++count;
      }
      EXPECT_EQ(count, kLines) << name << " buffered=" << buffered;
    }
  }
}

TEST(LogFileAge, DeletesFromTheGivenNumberOfDays) {
  const std::filesystem::path file = platform::EnsureAreaFolder(platform::Area::Logs) / "CVDrv.txt";
  std::ofstream(file) << "old";
  struct statx info {};
  if (statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0) {
    GTEST_SKIP() << "this file system keeps no creation time";
  }
  // Turns the creation time in seconds into whole days since the epoch, the unit of
  // DeleteLogFileIfOlderThan's third argument.
  const std::int64_t created = info.stx_btime.tv_sec / 86400;
  // With a 7-day limit, a file created on day N survives at day N+6 and is deleted at day N+7.
  DeleteLogFileIfOlderThan(file, 7, created + 6);
  EXPECT_TRUE(std::filesystem::exists(file));
  DeleteLogFileIfOlderThan(file, 7, created + 7);
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace pw::engine
