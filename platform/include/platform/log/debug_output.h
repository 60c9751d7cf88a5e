// Debugger output (OutputDebugString): to stderr when asked, nowhere otherwise.
#pragma once

#include <string_view>

namespace pw::platform {

// The variable that asks for debugger output on stderr: any value but empty
// and "0" turns it on. It is read at every call.
inline constexpr char kDebugOutputVariable[] = "PW5150_DEBUG_OUTPUT";

bool DebugOutputEnabled();

// Writes the text to stderr as it stands (no line end is added, as on Windows,
// whose callers end their texts with "\n") in one write, so lines of several
// threads do not interleave. Never fails the caller.
void OutputDebugString(std::string_view text);
// UTF-16 text; unpaired surrogates become U+FFFD.
void OutputDebugString(std::u16string_view text);

}  // namespace pw::platform
