// Time stamps and text formatting of log entries.
#include "support/log/log_text.h"
#include "support/util/strings.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace pw::support {

std::string FormatTimestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds since the epoch modulo 1000: a count ending in 1234 gives 234, printed as ":234";
  // a count ending in 7 gives 7, printed as ":007".
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  // The millisecond suffix goes right after the strftime text, into the rest of the 40-byte
  // buffer.
  std::snprintf(text + length, sizeof(text) - length, ":%03d", static_cast<int>(millis));
  return text;
}

std::string FormatLogTextV(const char* format, va_list args) { return support::VFormat(format, args); }

std::string FormatLogText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // End's destructor calls va_end on every way out, including when FormatLogTextV throws.
  struct End {
    va_list& args;
    ~End() { va_end(args); }
  } end{args};
  return FormatLogTextV(format, args);
}

}  // namespace pw::support
