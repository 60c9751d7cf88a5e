// The driver's trace file.
#include "settings/trace_file.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "platform/log/debug_output.h"
#include "platform/unique_fd.h"
#include "settings/twain_values.h"
#include "state/driver_state.h"
#include "support/util/c_locale.h"

namespace pw::isis {
namespace {

// Produces a prefix such as "14:05:09.0045=>". The last field is the milliseconds (tv_usec / 1000)
// padded to four digits.
std::string TimePrefix() {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return support::FormatStringC("%02d:%02d:%02d.%04d=>", local.tm_hour, local.tm_min, local.tm_sec,
                                static_cast<int>(now.tv_usec / 1000));
}

}  // namespace

// The steady-clock count is cut to 32 bits, so it wraps after about 49.7 days. Callers should only
// compare nearby values.
std::uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// SAVEPATH is read from the registry on every call, up to 144 bytes. When it is empty, the result
// is just the bare file name, relative to the working directory.
std::filesystem::path SavePathFile(const char* file) {
  return std::filesystem::path(ReadTwainText("SAVEPATH", 144)) / file;
}

// Trace lines already end in "\r\n", so they pass through unchanged. Only other text gets a "\n"
// appended.
void DebugOutput(const std::string& line) {
  platform::OutputDebugString(!line.empty() && line.back() == '\n' ? line : line + "\n");
}

void WriteTrace(const char* file, const char* text, const char* label, std::int32_t number, std::intptr_t value,
                TraceKind kind, std::uint32_t level) {
  // TraceLevel is the cached DEBUGLEVEL, refreshed after each registry write. Reading it first
  // keeps a filtered-out call from reaching the registry.
  const std::uint32_t debug_level = State().TraceLevel;
  if (debug_level < level) return;
  const std::string savepath = ReadTwainText("SAVEPATH", 144);
  // An empty SAVEPATH turns tracing off entirely, whatever the level.
  if (savepath.empty()) return;
  const std::filesystem::path path = std::filesystem::path(savepath) / file;
  // Timestamps appear only from DEBUGLEVEL 3 upward.
  const std::string prefix = debug_level > 2 ? TimePrefix() : std::string();
  std::string line;
  switch (kind) {
    case TraceKind::Text:
      // For Text, `value` carries a char pointer and is cast back here. It must point to a
      // zero-terminated string.
      line = support::FormatStringC("%s%s  %d: %s : %s\r\n", prefix.c_str(), label, number, text,
                                    reinterpret_cast<const char*>(value));
      break;
    case TraceKind::Clock:
      line = support::FormatStringC("%s%s  %d: %s : %u \r\n", prefix.c_str(), label, number, text, TickCount());
      break;
    case TraceKind::Number:
      // A value of -1 means "no value", so TraceLine ends the line after the colon. Otherwise, for
      // example, label "Scan", number 3, text "lines" and value 42 give "Scan  3: lines : 42
      // \r\n".
      line = value == -1 ? support::FormatStringC("%s%s  %d: %s : \r\n", prefix.c_str(), label, number, text)
                         : support::FormatStringC("%s%s  %d: %s : %d \r\n", prefix.c_str(), label, number, text,
                                                  static_cast<int>(value));
      break;
  }
  // Level 4 and above also copies each line to the debugger output.
  if (debug_level > 3) DebugOutput(line);
  // Never through a symbolic link: SAVEPATH may be a folder others can write.
  const platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return;
  // O_APPEND places each line at the current end, even with several writers. The write result is
  // ignored, so a short write loses the rest of the line.
  [[maybe_unused]] const ssize_t written = ::write(fd.get(), line.data(), line.size());
}

void TraceLine(std::uint32_t level, const char* label, std::int32_t number, const char* text) {
  WriteTrace(kTraceFileName, text, label, number, -1, TraceKind::Number, level);
}

void TraceNumber(std::uint32_t level, const char* label, std::int32_t number, const char* text, std::int32_t value) {
  WriteTrace(kTraceFileName, text, label, number, value, TraceKind::Number, level);
}

void TraceText(std::uint32_t level, const char* label, std::int32_t number, const char* text, const char* value) {
  WriteTrace(kTraceFileName, text, label, number, reinterpret_cast<std::intptr_t>(value), TraceKind::Text, level);
}

void TraceClock(std::uint32_t level, const char* label, const char* text) {
  // Clock lines always use number 1. The value 0 is unused, because this kind prints TickCount
  // instead.
  WriteTrace(kTraceFileName, text, label, 1, 0, TraceKind::Clock, level);
}

}  // namespace pw::isis
