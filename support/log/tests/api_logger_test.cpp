// The API logger: binding on the module's holder, and resets while other threads log.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "recording_log.h"
#include "support/log/api_logger.h"
#include "support/log/func_trace_holder.h"

namespace pw::support {
namespace {

TEST(LogApiLoggerTest, BindsToTheModuleHolderAndRebindsAfterReset) {
  // The holder and the masks are the process's: start from none, whatever an earlier case left.
  ModuleLogHolder().Reset();
  // ResetApiLogger drops the API logger's binding, so the next call binds again to whatever the
  // holder holds then.
  ResetApiLogger();
  LookupFeatureFlag("PW5150 LLD API")->store(0);
  LookupFeatureFlag("PW5150 LLD API.Data")->store(0);
  EXPECT_EQ(_getApiFeatureFlag(), 0u);
  EXPECT_EQ(GetApiLogObject(), nullptr);

  auto first = std::make_shared<testing::RecordingLog>();
  ModuleLogHolder().Set(first);
  LookupFeatureFlag("PW5150 LLD API")->store(kLogError);
  LookupFeatureFlag("PW5150 LLD API.Data")->store(kLogInfo);
  // Once bound, the masks read the level map's current values, here the stores just made.
  EXPECT_EQ(_getApiFeatureFlag(), kLogError);
  EXPECT_EQ(_getApiDataFlag(), kLogInfo);
  ApiLogFmtError("Control failed: %d", 5);

  auto second = std::make_shared<testing::RecordingLog>();
  ModuleLogHolder().Set(second);
  ResetApiLogger();
  // The API logger's data mask binds by itself.
  EXPECT_EQ(_getApiDataFlag(), kLogInfo);
  ApiLogFmtError("again");
  ModuleLogHolder().Reset();

  // The first object got only the line logged before rebinding; the second line went to the object
  // bound after ResetApiLogger.
  ASSERT_EQ(first->Entries().size(), 1u);
  EXPECT_EQ(first->Entries()[0].feature, "PW5150 LLD API");
  EXPECT_EQ(first->Entries()[0].text, "Control failed: 5");
  EXPECT_EQ(first->Entries()[0].level, kLogError);
  EXPECT_EQ(second->Texts(), std::vector<std::string>{"again"});
}

TEST(LogApiLoggerTest, ResetWhileOtherThreadsLog) {
  LookupFeatureFlag("PW5150 LLD API")->store(kLogError | kLogInfo);
  LookupFeatureFlag("PW5150 LLD API.Data")->store(kLogInfo);
  // Four threads log through the guard and a trace while the main thread keeps swapping, rebinding
  // and emptying the holder; every entry must still land under one of the two API feature names.
  std::atomic<bool> stop{false};
  std::atomic<int> turns[4] = {};
  std::vector<std::thread> loggers;
  for (int i = 0; i < 4; ++i) {
    loggers.emplace_back([&stop, &turns, i] {
      while (!stop.load()) {
        ++turns[i];
        if ((_getApiFeatureFlag() & kLogError) && GetApiLogObject()) ApiLogFmtError("Read %d", 1);
        CFuncTraceHolder trace(ApiLogBlock(), "Control");
        if (trace) trace->TraceMsg("code=%d", 3);
      }
    });
  }
  // Every object is kept alive here so that its entries can be checked after the threads stop.
  std::vector<std::shared_ptr<testing::RecordingLog>> logs;
  auto every_thread_ran = [&turns] {
    for (const auto& t : turns) {
      if (t.load() < 50) return false;
    }
    return true;
  };
  // At least 300 rounds, and more until each thread has looped 50 times, so that logging overlaps
  // the swaps even on a slow scheduler.
  for (int round = 0; round < 300 || !every_thread_ran(); ++round) {
    logs.push_back(std::make_shared<testing::RecordingLog>());
    ModuleLogHolder().Set(logs.back());
    ResetApiLogger();
    // Every third round leaves the holder empty, so the loggers also meet a missing object.
    if (round % 3 == 0) ModuleLogHolder().Reset();
    std::this_thread::yield();
  }
  stop = true;
  for (auto& t : loggers) t.join();
  ModuleLogHolder().Reset();
  for (const auto& log : logs) {
    for (const auto& entry : log->Entries()) {
      EXPECT_TRUE(entry.feature == "PW5150 LLD API" || entry.feature == "PW5150 LLD API.Data") << entry.feature;
    }
  }
}

}  // namespace
}  // namespace pw::support
