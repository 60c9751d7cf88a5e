// The engine's debug log: leveled printf-style lines in CVDrv.txt and raw dump files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pw::engine {

// Reads the settings, creates the process's log writer and writes the banner.
// Does nothing while the log is started.
void StartDebugLog();
// Stops the writer (flushing what it holds) and clears the started flag.
void StopDebugLog();
bool IsDebugLogStarted();

// The process-wide level: a line of level n is written only when n <= it.
std::uint32_t DebugLevel();

// Writes one line when `level` <= the log level; returns its length, 0 when filtered.
int LogMessage(std::uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// "%04x : " lines of up to 16 "%02x " values through LogMessage at `level`.
void HexDump(std::uint32_t level, const void* data, std::size_t length);

// Thread slots indent a thread's lines by four blanks per slot index.
int RegisterLogThread(std::uint64_t thread_id);
int UnregisterLogThread(std::uint64_t thread_id);
std::uint64_t CurrentLogThreadId();

// Dump files beside the log. `name` is a plain file name chosen by the engine;
// failures are ignored, as nothing in a scan may stop for a dump.
void DeleteDumpFile(const std::string& name);
void AppendDumpFile(const std::string& name, const void* data, std::size_t length);

}  // namespace pw::engine
