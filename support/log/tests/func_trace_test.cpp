// Traced calls: which lines the masks switch on, and how results and output parameters show.
#include <gtest/gtest.h>

#include <stdexcept>

#include "recording_log.h"
#include "support/log/func_trace_holder.h"
#include "test_loggers.h"

namespace pw::support {
namespace {

using testing::LldLogger;
using testing::RecordingHolder;

struct Fixture {
  Fixture(std::uint32_t feature_mask, std::uint32_t data_mask) {
    // sink and logger are members, so they are built before these stores; the masks go into the
    // process-wide map that every case shares.
    LookupFeatureFlag("KEL 5150 LLD")->store(feature_mask);
    LookupFeatureFlag("KEL 5150 LLD.Data")->store(data_mask);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    // Feature and text are joined with "|" so that one string comparison checks both.
    for (const auto& e : sink.log->Entries()) lines.push_back(e.feature + "|" + e.text);
    return lines;
  }
  RecordingHolder sink;
  LldLogger logger{&sink.holder};
};

// A traced function as the callers write one: the result is registered only
// when the data mask has the information bit, with the input parameters.
int OpenScanner(LldLogger& logger, int handle) {
  int rc = 0;
  CFuncTraceHolder trace(logger, "OpenScanner");
  // The result is registered only with the data mask's information bit and a log object, so with
  // the feature mask alone the exit line carries no value.
  if (trace && (logger._getDataFlag() & kLogInfo) && logger.GetLogObject()) {
    trace->SetOutParamDword(&rc, "handle = 0x%X", handle);
  }
  int out_count = 0;
  // out_count is registered while it is still 0; the exit line shows 3 because values are read at
  // exit.
  if (trace) trace->RegisterOutParams("count = %d", &out_count, kOutInt32, nullptr);
  out_count = 3;
  rc = 0;
  return rc;
}

TEST(LogTraceTest, MasksSwitchTheLines) {
  struct Case {
    std::uint32_t feature_mask, data_mask;
    std::vector<std::string> lines;
  };
  // With 4 as the information bit: the feature mask's bit gives Entered and Exited, the data
  // mask's bit gives the data lines and an exit line with the result, and 3/3 lack the bit, so
  // nothing is written.
  const Case cases[] = {
      {kLogInfo, 0, {"KEL 5150 LLD|OpenScanner Entered.", "KEL 5150 LLD|OpenScanner Exited."}},
      {0, kLogInfo,
       {"KEL 5150 LLD.Data|OpenScanner: handle = 0x1F", "KEL 5150 LLD.Data|OpenScanner: count = 3",
        "KEL 5150 LLD|OpenScanner Exited: (0)"}},
      {7, 7,
       {"KEL 5150 LLD|OpenScanner Entered.", "KEL 5150 LLD.Data|OpenScanner: handle = 0x1F",
        "KEL 5150 LLD.Data|OpenScanner: count = 3", "KEL 5150 LLD|OpenScanner Exited: (0)"}},
      {3, 3, {}},
  };
  for (const Case& c : cases) {
    Fixture f(c.feature_mask, c.data_mask);
    OpenScanner(f.logger, 0x1F);
    EXPECT_EQ(f.Lines(), c.lines) << "masks " << c.feature_mask << "/" << c.data_mask;
  }
}

TEST(LogTraceTest, NoLogObjectNoTrace) {
  LookupFeatureFlag("KEL 5150 LLD")->store(7);
  CLogInterfacePtr empty;
  LldLogger logger(&empty);
  CFuncTraceHolder trace(logger, "F");
  // An empty holder makes the trace holder false even with every bit set, so callers test it
  // before using it.
  EXPECT_FALSE(trace);
}

TEST(LogTraceTest, ResultsShowInTheirOwnForm) {
  struct Case {
    const char* name;
    std::function<void(CFuncTrace&)> register_result;
    const char* exit_line;
  };
  // Statics let the capture-less lambdas reach the values, which are read when the trace exits.
  static std::uint8_t yes = 1;
  static std::uint32_t hex = 0x1F4;
  static std::string text = "ready";
  static int number = -5;
  // A uint8 shows as TRUE, SetReturnDword as hexadecimal padded to eight places (0x1F4 as five
  // spaces then 1F4), a string as its text, and SetOutParamDword as signed decimal.
  const Case cases[] = {
      {"bool", [](CFuncTrace& t) { t.SetOutParamBytes(&yes); }, "F Exited: (TRUE)"},
      {"hex", [](CFuncTrace& t) { t.SetReturnDword(&hex); }, "F Exited: (0x     1F4)"},
      {"string", [](CFuncTrace& t) { t.SetOutParamString(&text); }, "F Exited: (ready)"},
      {"int", [](CFuncTrace& t) { t.SetOutParamDword(&number); }, "F Exited: (-5)"},
      // The first registered kind wins, in the order bool, int, string, hex.
      {"both", [](CFuncTrace& t) { t.SetReturnDword(&hex); t.SetOutParamDword(&number); }, "F Exited: (-5)"},
  };
  for (const Case& c : cases) {
    Fixture f(kLogInfo, 0);
    {
      CFuncTraceHolder trace(f.logger, "F");
      ASSERT_TRUE(trace);
      c.register_result(*trace.get());
    }
    ASSERT_FALSE(f.Lines().empty());
    EXPECT_EQ(f.sink.log->Entries().back().text, c.exit_line) << c.name;
  }
}

TEST(LogTraceTest, OutputParametersReadByTypeAtExit) {
  Fixture f(0, kLogInfo);
  {
    CFuncTraceHolder trace(f.logger, "F");
    ASSERT_TRUE(trace);
    static std::int8_t small = -2;
    static float ratio = 0.0f;
    static std::string name = "front";
    static const char* side = "back";
    static std::uint16_t wide = 0;
    static int ignored = 9;
    // Each pointer is read at exit by its type code; the unknown code 13 prints "[Unknown Param
    // Type]", and the list ends at the nullptr format.
    trace->RegisterOutParams("small=%d", &small, kOutInt8, "ratio=%.1f", &ratio, kOutFloat, "name=%s", &name,
                             kOutString, "side=%s", &side, kOutPointer, "odd", &ignored, 13, "wide=%u", &wide,
                             kOutUInt16, nullptr);
    ratio = 2.5f;  // read at exit, not at registration
    wide = 65535;
  }
  const auto lines = f.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "KEL 5150 LLD.Data|F: small=-2, ratio=2.5, name=front, side=back, [Unknown Param Type], wide=65535");
}

TEST(LogTraceTest, RegistrationStopsAtANullPointerAndASecondCallReplaces) {
  Fixture f(0, kLogInfo);
  {
    CFuncTraceHolder trace(f.logger, "F");
    static int a = 1, b = 2, c = 3;
    // The null pointer given for b ends this call's list, so c is never registered.
    trace->RegisterOutParams("a=%d", &a, kOutInt32, "b=%d", nullptr, "c=%d", &c, kOutInt32);
    // A second call replaces the whole list with b alone.
    trace->RegisterOutParams("b=%d", &b, kOutInt32, nullptr);
    trace->RegisterOutParams(nullptr, &c, kOutInt32);  // nothing registered
  }
  // Only b remains: the null-format call registered nothing and left the earlier list in place.
  EXPECT_EQ(f.Lines().at(0), "KEL 5150 LLD.Data|F: b=2");
}

TEST(LogTraceTest, ExitLineIsWrittenWhenAnExceptionLeavesTheFunction) {
  Fixture f(kLogInfo, 0);
  int rc = 7;
  EXPECT_THROW(
      {
        CFuncTraceHolder trace(f.logger, "Thrower");
        trace->SetOutParamDword(&rc);
        throw std::runtime_error("fail");
      },
      std::runtime_error);
  // The holder's destructor writes the exit line during unwinding and reads rc at that moment.
  EXPECT_EQ(f.Lines().back(), "KEL 5150 LLD|Thrower Exited: (7)");
}

TEST(LogTraceTest, TraceKeepsItsLogObjectAfterTheHolderLetsGo) {
  Fixture f(kLogInfo, 0);
  const std::weak_ptr<testing::RecordingLog> watch = f.sink.log;
  {
    CFuncTraceHolder trace(f.logger, "Long");
    // The trace holds its own reference: with the holder reset and the sink's pointer dropped, the
    // object lives until the trace ends.
    f.sink.holder.Reset();
    f.sink.log.reset();
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace pw::support
