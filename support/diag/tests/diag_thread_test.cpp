// The diagnostic thread and its sink, against the configuration server stand-in and the real emitter.
#include <gtest/gtest.h>

#include <atomic>

#include "diag_fixture.h"
#include "support/diag/diag_thread.h"
#include "support/log/func_trace_holder.h"
#include "support/log/log_block.h"

namespace pw::support {
namespace {

using namespace testing;

class ScannerLld : public LogBlock {
 protected:
  const char* FeatureLiteral() const override { return "KEL 5150 LLD"; }
};

// The guarded call site of every caller; the data mask reads 0 until the class
// is bound, which the caller's first feature-mask test does.
void LogDataInfo(ScannerLld& logger, const char* text) {
  logger._getFeatureFlag();
  if ((logger._getDataFlag() & kLogInfo) && logger.GetLogObject()) logger.LogDataFmtInfo("%s", text);
}

std::string EmitterConfig(const fs::path& emitter, const std::string& levels) {
  return "emitter = " + emitter.string() + "\n[PW5150]\n" + levels;
}

struct StopAtEnd {
  ~StopAtEnd() { StopDiagThread(); }
};

TEST(DiagThreadTest, WithoutServerNothingIsLoggedAndNothingRetriesUntilStopped) {
  StopAtEnd stop;
  StopDiagThread();  // without a thread: nothing happens
  StartDiagThread();
  EXPECT_FALSE(ModuleLogHolder().HasObject());
  ScannerLld logger;
  EXPECT_EQ(logger._getFeatureFlag(), 0u);

  WriteConfig("[PW5150]\nKEL 5150 LLD = 7\n");
  StartDiagThread();  // the ended thread still counts as started
  EXPECT_FALSE(ModuleLogHolder().HasObject());
  StopDiagThread();
  StartDiagThread();
  EXPECT_TRUE(ModuleLogHolder().HasObject());
  EXPECT_EQ(logger._getFeatureFlag(), 7u);
}

TEST(DiagThreadTest, WithoutEmitterMasksFollowTheServerButNoLineLeaves) {
  StopAtEnd stop;
  WriteConfig("[PW5150]\nKEL 5150 LLD = 5\nKEL 5150 LLD.Data = 4\n");
  StartDiagThread();
  ScannerLld logger;
  EXPECT_EQ(logger._getFeatureFlag(), 5u);
  EXPECT_EQ(logger._getDataFlag(), 4u);
  LogDataInfo(logger, "dropped");
  EXPECT_FALSE(fs::exists(platform::AreaFolder(platform::Area::Logs) / "diagnostics.log"));
}

TEST(DiagThreadTest, DataLineReachesTheEmitterUnderCompanyAndProductFeature) {
  PW_REQUIRE_ROOT();
  StopAtEnd stop;
  WriteConfig(EmitterConfig(InstallLibrary(EmitterLibrary(), "emit"), "KEL 5150 LLD.Data = 4\n"));
  StartDiagThread();
  StartDiagThread("Other", "OTHER");  // running: changes nothing
  ScannerLld logger;
  LogDataInfo(logger, "SetScanParameter\nwidth=8.5");
  const auto lines = EmittedLines();
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 7u);
  EXPECT_EQ(lines[0][1], std::to_string(getpid()));
  EXPECT_EQ(lines[0][3], "4");
  EXPECT_EQ(lines[0][4], "Lumora");
  EXPECT_EQ(lines[0][5], "PW5150.KEL 5150 LLD.Data");
  EXPECT_EQ(lines[0][6], "SetScanParameter\\nwidth=8.5");
}

TEST(DiagThreadTest, SinkFollowsChangesOfTheConfigurationFile) {
  PW_REQUIRE_ROOT();
  StopAtEnd stop;
  const fs::path emitter = InstallLibrary(EmitterLibrary(), "emit");
  WriteConfig(EmitterConfig(emitter, "KEL 5150 LLD = 1\n"));
  StartDiagThread();
  ScannerLld logger;
  ASSERT_EQ(logger._getFeatureFlag(), 1u);

  WriteConfig(EmitterConfig(emitter, "KEL 5150 LLD = 7\nKEL 5150 LLD.Data = 4\n"));
  ASSERT_TRUE(WaitFor([&] { return logger._getFeatureFlag() == 7u && logger._getDataFlag() == 4u; }));
  LogDataInfo(logger, "after change");
  ASSERT_EQ(EmittedLines().size(), 1u);

  // An emitter anybody could have replaced is refused; lines stop.
  const fs::path open = InstallLibrary(EmitterLibrary(), "open", 0777);
  WriteConfig(EmitterConfig(open, "KEL 5150 LLD = 7\nKEL 5150 LLD.Data = 6\n"));
  ASSERT_TRUE(WaitFor([&] { return logger._getDataFlag() == 6u; }));
  LogDataInfo(logger, "refused emitter");
  // A library without "Emit" leaves no emitter either.
  WriteConfig(EmitterConfig(InstallLibrary(NoEmitLibrary(), "emit"), "KEL 5150 LLD.Data = 5\n"));
  ASSERT_TRUE(WaitFor([&] { return logger._getDataFlag() == 5u; }));
  LogDataInfo(logger, "no emit export");
  // Back to the first path: it loads again.
  WriteConfig(EmitterConfig(emitter, "KEL 5150 LLD.Data = 4\n"));
  ASSERT_TRUE(WaitFor([&] { return logger._getDataFlag() == 4u; }));
  LogDataInfo(logger, "loaded again");

  const auto lines = EmittedLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].back(), "loaded again");
}

TEST(DiagThreadTest, StoppingWhileOtherThreadsLogAndTraceKeepsTheSinkUntilTheyEnd) {
  PW_REQUIRE_ROOT();
  StopAtEnd stop;
  WriteConfig(EmitterConfig(InstallLibrary(EmitterLibrary(), "emit"), "KEL 5150 LLD = 4\nKEL 5150 LLD.Data = 4\n"));
  StartDiagThread();
  ScannerLld logger;
  {
    CFuncTraceHolder trace(logger, "CloseScanner");
    ASSERT_TRUE(trace);
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
      threads.emplace_back([&] {
        ScannerLld own;
        while (!done.load()) LogDataInfo(own, "busy");
      });
    }
    for (int round = 0; round < 20; ++round) {
      StopDiagThread();
      StartDiagThread();
    }
    StopDiagThread();
    done = true;
    for (auto& t : threads) t.join();
    EXPECT_FALSE(ModuleLogHolder().HasObject());
  }
  // The trace kept its sink: its exit line still left the process.
  const auto lines = EmittedLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().back(), "CloseScanner Exited.");
}

}  // namespace
}  // namespace pw::support
