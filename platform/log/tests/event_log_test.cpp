// Event-log writes: priorities by type, and nothing on the process's own streams.
#include <gtest/gtest.h>

#include <syslog.h>

#include <cstdlib>

#include "capture.h"
#include "platform/log/debug_output.h"
#include "platform/log/event_log.h"

namespace pw::platform {
namespace {

TEST(EventLogTest, TypesMapToSyslogPriorities) {
  EXPECT_EQ(SyslogPriority(EventType::Error), LOG_ERR);
  EXPECT_EQ(SyslogPriority(EventType::Warning), LOG_WARNING);
  EXPECT_EQ(SyslogPriority(EventType::Information), LOG_INFO);
}

TEST(EventLogTest, EventsNeverReachStdoutOrStderrAndTextIsNoFormat) {
  const test::Captured captured = test::RunCaptured([] {
    setenv(kDebugOutputVariable, "1", 1);  // even with debugger output on
    const EventSource source("PW5150HS_0000_0");
    // Format directives in the text are data: read as a format they would crash.
    source.Report(EventType::Information, std::string_view("Service started/resumed %s%s%s%n%n"));
    source.Report(EventType::Warning, u"WTS_SESSION_LOCK \xDC00 %n");
    source.Report(EventType::Error, std::string_view("with\0inner NUL", 14));
  });
  EXPECT_EQ(captured.exit_code, 0);
  EXPECT_EQ(captured.out, "");
  EXPECT_EQ(captured.err, "");
}

}  // namespace
}  // namespace pw::platform
