// Debugger output reaches stderr only when PW5150_DEBUG_OUTPUT asks for it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "capture.h"
#include "platform/log/debug_output.h"

namespace pw::platform {
namespace {

TEST(DebugOutputTest, GoesToStderrOnlyWhenAsked) {
  const struct {
    const char* value;  // null: unset
    bool shown;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};

  for (const auto& c : cases) {
    // Each case runs in its own forked child, so its setenv or unsetenv never reaches this process
    // or the other cases.
    const test::Captured captured = test::RunCaptured([&] {
      if (c.value == nullptr) {
        unsetenv(kDebugOutputVariable);
      } else {
        setenv(kDebugOutputVariable, c.value, 1);
      }
      OutputDebugString("Unhandled exception in _LogFmtError\n");
      OutputDebugString(u"wide \u00e9 text, 50% done\n");
      // This is built as a std::u16string so the lone high surrogate reaches the wide overload.
      // That overload must print EF BF BD, the UTF-8 form of U+FFFD, in its place.
      OutputDebugString(std::u16string(u"lone \xD800 surrogate\n"));
      // No newline is added, so stderr must end with exactly this text.
      OutputDebugString("no line end");
    });
    const char* label = c.value == nullptr ? "(unset)" : c.value;
    ASSERT_EQ(captured.exit_code, 0) << label;
    EXPECT_EQ(captured.out, "") << label;
    if (c.shown) {
      EXPECT_EQ(captured.err,
                "Unhandled exception in _LogFmtError\n"
                "wide \xC3\xA9 text, 50% done\n"
                "lone \xEF\xBF\xBD surrogate\n"
                "no line end")
          << label;
    } else {
      EXPECT_EQ(captured.err, "") << label;
    }
  }
}

}  // namespace
}  // namespace pw::platform
