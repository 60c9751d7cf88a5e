// Logging operations: binding, level masks, the level map and the fields of an entry.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "recording_log.h"
#include "support/log/log_block.h"
#include "test_loggers.h"

namespace pw::support {
namespace {

using testing::DerivedLogger;
using testing::LldLogger;
using testing::RecordingHolder;

// The guarded call-site pattern every caller follows.
void LogGuarded(LogBlock& block, LogEntryClass level, bool data, const char* text) {
  // A line is written only when the chosen mask has the level's bit and a log object is bound.
  const std::uint32_t mask = data ? block._getDataFlag() : block._getFeatureFlag();
  if ((mask & level) == 0 || !block.GetLogObject()) return;
  switch (level) {
    case kLogError: data ? block.LogDataFmtError("%s", text) : block.LogFmtError("%s", text); break;
    case kLogWarning: data ? block.LogDataFmtWarn("%s", text) : block.LogFmtWarn("%s", text); break;
    default: data ? block.LogDataFmtInfo("%s", text) : block.LogFmtInfo("%s", text); break;
  }
}

TEST(LogBlockTest, WithoutLogObjectMasksReadZeroAndNothingIsWritten) {
  CLogInterfacePtr empty;
  LldLogger logger(&empty);
  *LookupFeatureFlag("KEL 5150 LLD") = 7;
  EXPECT_EQ(logger._getFeatureFlag(), 0u);
  EXPECT_EQ(logger._getDataFlag(), 0u);
  EXPECT_EQ(logger.GetLogObject(), nullptr);
  logger.LogFmtError("unguarded %d", 1);  // no log object: dropped, no crash
  EXPECT_TRUE(logger.GetFeatureName().empty());

  // A null holder pointer behaves like an empty holder.
  LldLogger mute(nullptr);
  EXPECT_EQ(mute._getFeatureFlag(), 0u);
  EXPECT_EQ(mute.GetLogObject(), nullptr);
}

TEST(LogBlockTest, MasksDecideWhichGuardedLinesAreWritten) {
  struct Case {
    std::uint32_t feature_mask;
    std::uint32_t data_mask;
    LogEntryClass level;
    bool data;
    bool written;
  };
  // From these rows, 1 is error, 2 warning and 4 information: 3 lacks the information bit, 6 lacks
  // the error bit, and a data line reads only the data mask, so 7 in the feature mask does not
  // help it.
  const Case cases[] = {
      {0, 0, kLogError, false, false}, {1, 0, kLogError, false, true},
      {1, 0, kLogWarning, false, false}, {2, 0, kLogWarning, false, true},
      {3, 0, kLogInfo, false, false}, {7, 0, kLogInfo, false, true},
      {7, 0, kLogInfo, true, false}, {0, 4, kLogInfo, true, true},
      {0, 1, kLogError, true, true}, {0, 6, kLogError, true, false},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh sink, so its count starts from zero.
    RecordingHolder sink;
    *LookupFeatureFlag("KEL 5150 LLD") = c.feature_mask;
    *LookupFeatureFlag("KEL 5150 LLD.Data") = c.data_mask;
    LldLogger logger(&sink.holder);
    // A class's data mask does not bind by itself: it reads 0 until the first
    // GetLogObject or _getFeatureFlag has bound the class.
    EXPECT_EQ(logger._getDataFlag(), 0u);
    // Binding before the guard lets a data line see its mask.
    logger.GetLogObject();
    LogGuarded(logger, c.level, c.data, "line");
    EXPECT_EQ(sink.log->Entries().size(), c.written ? 1u : 0u)
        << "feature " << c.feature_mask << " data " << c.data_mask << " level " << c.level
        << (c.data ? " data" : "");
  }
}

TEST(LogBlockTest, EntryCarriesLevelIdsTimestampAndFeature) {
  RecordingHolder sink;
  LldLogger logger(&sink.holder);
  logger.LogFmtWarn("count %d of %s", 3, "pages");
  logger.LogDataFmtError("value %u", 42u);
  const auto entries = sink.log->Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].level, kLogWarning);
  EXPECT_EQ(entries[0].feature, "KEL 5150 LLD");
  EXPECT_EQ(entries[0].text, "count 3 of pages");
  // The ids are getpid and gettid cast to 32 bits, the form the entry carries.
  EXPECT_EQ(entries[0].process_id, static_cast<std::uint32_t>(getpid()));
  EXPECT_EQ(entries[0].thread_id, static_cast<std::uint32_t>(gettid()));
  // Local time to the second, then a colon and three millisecond digits.
  EXPECT_TRUE(std::regex_match(entries[0].timestamp,
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3})")))
      << entries[0].timestamp;
  // The data operations write the formatted text under the data feature name.
  EXPECT_EQ(entries[1].level, kLogError);
  EXPECT_EQ(entries[1].feature, "KEL 5150 LLD.Data");
  EXPECT_EQ(entries[1].text, "value 42");
}

TEST(LogBlockTest, BoundMasksFollowTheLevelMapAtOnce) {
  // The level map is the process's: an earlier case may have set this feature's masks.
  LookupFeatureFlag("KEL 5150 LLD")->store(0);
  LookupFeatureFlag("KEL 5150 LLD.Data")->store(0);
  RecordingHolder sink;
  LldLogger logger(&sink.holder);
  EXPECT_EQ(logger._getFeatureFlag(), 0u);  // a feature without a level: 0 after binding
  EXPECT_EQ(logger.GetFeatureName(), "KEL 5150 LLD");
  EXPECT_EQ(logger.GetDataFeatureName(), "KEL 5150 LLD.Data");
  LookupFeatureFlag("KEL 5150 LLD")->store(5);
  LookupFeatureFlag("KEL 5150 LLD.Data")->store(2);
  // New stores show on the next read, without rebinding.
  EXPECT_EQ(logger._getFeatureFlag(), 5u);
  EXPECT_EQ(logger._getDataFlag(), 2u);
  // When the log object goes, the masks keep their levels but the guard stops lines.
  sink.holder.Reset();
  // Resetting the holder leaves the level map untouched; only GetLogObject turns null.
  EXPECT_EQ(logger._getFeatureFlag(), 5u);
  EXPECT_EQ(logger.GetLogObject(), nullptr);
}

TEST(LogBlockTest, DerivedClassLogsUnderItsOwnName) {
  RecordingHolder sink;
  DerivedLogger logger(&sink.holder);
  logger.LogFmtInfo("x");
  ASSERT_EQ(sink.log->Entries().size(), 1u);
  // A derived class takes its own feature name, not the base class's.
  EXPECT_EQ(sink.log->Entries()[0].feature, "MSXML6StoreBSTR");
}

TEST(LogBlockTest, SetLogObject2SwitchesToAnotherHolder) {
  RecordingHolder first;
  RecordingHolder second;
  LldLogger logger(&first.holder);
  logger.LogFmtInfo("one");
  logger.SetLogObject2(&second.holder);
  logger.LogFmtInfo("two");
  // Each line went to the holder that was bound when it was logged.
  EXPECT_EQ(first.log->Texts(), std::vector<std::string>{"one"});
  EXPECT_EQ(second.log->Texts(), std::vector<std::string>{"two"});
}

TEST(LogBlockTest, FailuresInsideAnOperationGoToDebugOutputOnly) {
  class ThrowingLog : public CLogInterface {
   protected:
    void EmitEntry(std::uint32_t, std::uint32_t, std::uint32_t, const char*, const char*, const char*) override {
      // Every emit fails, so the operations have to catch the failure themselves.
      throw std::runtime_error("sink broken");
    }
  };
  CLogInterfacePtr holder;
  holder.Set(std::make_shared<ThrowingLog>());
  LldLogger logger(&holder);
  // The environment variable turns on the debug output, which goes to stderr here; each failure
  // prints one line naming its operation.
  setenv("PW5150_DEBUG_OUTPUT", "1", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(logger.LogFmtWarn("x"));
  EXPECT_NO_THROW(logger.LogDataFmtInfo("y"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Unhandled exception in _LogFmtWarn\nUnhandled exception in _LogDataFmtInfo\n");
}

TEST(LogLevelMapTest, LookupIsStableAndNamesKeepTheirOrderAcrossThreads) {
  // The map is the process's: the names of earlier cases come first.
  const std::size_t before = GetFeatureNames().size();
  LevelMask* first = LookupFeatureFlag("B feature");
  EXPECT_EQ(first->load(), 0u);
  LookupFeatureFlag("A feature");
  std::vector<std::thread> threads;
  std::vector<LevelMask*> seen(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&seen, i] {
      // All eight threads look up the same 200 names, and each name is added only once.
      for (int n = 0; n < 200; ++n) LookupFeatureFlag("C " + std::to_string(n));
      seen[i] = LookupFeatureFlag("B feature");
    });
  }
  for (auto& t : threads) t.join();
  for (LevelMask* mask : seen) EXPECT_EQ(mask, first);
  const auto names = GetFeatureNames();
  // 202 new names: B, A and the 200 shared C names, even though eight threads inserted them.
  ASSERT_EQ(names.size(), before + 202u);
  EXPECT_EQ(names[before], "B feature");
  // Names keep first-lookup order, not key order, so B comes before A.
  EXPECT_EQ(names[before + 1], "A feature");
}

}  // namespace
}  // namespace pw::support
