// The engine's debug log: process-wide state, the level filter and the dump files.
#include "debug_log/debug_log.h"

#include "debug_log/banner.h"
#include "debug_log/cpu_clock.h"
#include "debug_log/debug_log_writer.h"
#include "debug_log/debug_settings.h"
#include "debug_log/log_file_age.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <shared_mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pw::engine {

namespace {

struct DebugLogState {
  std::shared_mutex lock;  // shared by loggers, exclusive for start and stop
  bool started = false;
  std::filesystem::path save_path;
  std::filesystem::path log_file;
  std::unique_ptr<DebugLogWriter> writer;
};

DebugLogState& State() {
  static DebugLogState state;
  return state;
}

// Read without the lock so that a filtered line costs one load.
std::atomic<std::uint32_t> g_level{0};

// Dump names come from the engine itself, but a name that could leave the log
// folder is refused all the same.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A missing log folder is made when the log is on, owner-only like what goes in it.
void MakeLogFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  if (std::filesystem::exists(folder, ignored)) return;
  std::filesystem::create_directories(folder.parent_path(), ignored);
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace

std::uint64_t CurrentLogThreadId() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

void StartDebugLog() {
  DebugLogState& state = State();
  std::unique_lock lock(state.lock);
  if (state.started) return;

  const DebugSettings settings = ReadDebugSettings();
  state.save_path = settings.save_path;
  state.log_file = settings.save_path / "CVDrv.txt";
  if (settings.level != 0) MakeLogFolder(settings.save_path);
  if (settings.delete_after_days != 0 && settings.level != 0) {
    DeleteLogFileIfOlderThan(state.log_file, settings.delete_after_days, TodayUtcDay());
  }

  DebugLogWriter::Options options;
  options.file = state.log_file;
  options.buffered = settings.buffered;
  // The clock only dates log lines; with the log off the 450 ms it takes to
  // measure would be spent on every start for nothing.
  options.clock_mhz = settings.level != 0 ? MeasureCpuClockMhz() : 0.0;
  try {
    state.writer = std::make_unique<DebugLogWriter>(options);
  } catch (const std::exception&) {
    state.writer.reset();  // lines then go straight to the file, unprefixed
  }
  g_level.store(settings.level, std::memory_order_relaxed);
  state.started = true;
  lock.unlock();

  WriteBanner(options.clock_mhz);
}

void StopDebugLog() {
  DebugLogState& state = State();
  std::unique_lock lock(state.lock);
  state.writer.reset();
  g_level.store(0, std::memory_order_relaxed);
  state.started = false;
}

bool IsDebugLogStarted() {
  DebugLogState& state = State();
  std::shared_lock lock(state.lock);
  return state.started;
}

std::uint32_t DebugLevel() { return g_level.load(std::memory_order_relaxed); }

int LogMessage(std::uint32_t level, const char* format, ...) {
  if (level > g_level.load(std::memory_order_relaxed)) return 0;

  char text[DebugLogWriter::kMaxLine];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (n < 0) return 0;
  const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof(text) - 1);

  DebugLogState& state = State();
  std::shared_lock lock(state.lock);
  if (state.writer) return state.writer->WriteLine(std::string_view(text, length));
  if (state.log_file.empty()) return 0;
  std::string line(text, length);
  line.push_back('\n');
  DebugLogWriter::AppendToFile(state.log_file, line);
  return static_cast<int>(line.size());
}

void HexDump(std::uint32_t level, const void* data, std::size_t length) {
  if (level > DebugLevel() || data == nullptr) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t offset = 0; offset < length; offset += 16) {
    char line[7 + 16 * 3 + 1];
    int used = std::snprintf(line, sizeof(line), "%04x : ", static_cast<unsigned>(offset));
    for (std::size_t i = offset; i < length && i < offset + 16; ++i) {
      used += std::snprintf(line + used, sizeof(line) - used, "%02x ", bytes[i]);
    }
    LogMessage(level, "%s", line);
  }
}

int RegisterLogThread(std::uint64_t thread_id) {
  DebugLogState& state = State();
  std::shared_lock lock(state.lock);
  return state.writer ? state.writer->RegisterThread(thread_id) : 0;
}

int UnregisterLogThread(std::uint64_t thread_id) {
  DebugLogState& state = State();
  std::shared_lock lock(state.lock);
  return state.writer ? state.writer->UnregisterThread(thread_id) : 0;
}

void DeleteDumpFile(const std::string& name) {
  if (!IsPlainFileName(name)) return;
  std::filesystem::path folder;
  {
    DebugLogState& state = State();
    std::shared_lock lock(state.lock);
    folder = state.save_path;
  }
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(folder / name, ignored);
}

void AppendDumpFile(const std::string& name, const void* data, std::size_t length) {
  if (!IsPlainFileName(name) || data == nullptr) return;
  std::filesystem::path folder;
  {
    DebugLogState& state = State();
    std::shared_lock lock(state.lock);
    folder = state.save_path;
  }
  if (folder.empty()) return;
  DebugLogWriter::AppendToFile(folder / name, std::string_view(static_cast<const char*>(data), length));
}

}  // namespace pw::engine
