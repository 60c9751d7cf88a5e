// The driver's trace file (SAVEPATH + "tavrotwn.txt"): one line per call, detail by DEBUGLEVEL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pw::isis {

inline constexpr const char* kTraceFileName = "tavrotwn.txt";

// Line kinds: a number (or none, with value -1), a text, or the milliseconds since system start.
enum class TraceKind : std::uint32_t { Number = 0, Text = 1, Clock = 2 };

// Appends one line to SAVEPATH + file when DEBUGLEVEL is at least `level`.
// The file is opened without following a symbolic link; a file that cannot be
// opened loses the line.
void WriteTrace(const char* file, const char* text, const char* label, std::int32_t number, std::intptr_t value,
                TraceKind kind, std::uint32_t level);

// The forms the driver writes.
void TraceLine(std::uint32_t level, const char* label, std::int32_t number, const char* text);  // no value
void TraceNumber(std::uint32_t level, const char* label, std::int32_t number, const char* text, std::int32_t value);
void TraceText(std::uint32_t level, const char* label, std::int32_t number, const char* text, const char* value);
void TraceClock(std::uint32_t level, const char* label, const char* text);

// Sends a line to the debugger output as it stands (not as a format), adding a line feed when missing.
void DebugOutput(const std::string& line);

// SAVEPATH (read anew) joined with a file name.
std::filesystem::path SavePathFile(const char* file);

// Milliseconds since system start (GetTickCount).
std::uint32_t TickCount();

}  // namespace pw::isis
