// Time stamps and text formatting of log entries.
#pragma once

#include <cstdarg>
#include <string>

namespace pw::support {

// Local time as "2016-01-05 14:03:07:045" (milliseconds after a colon).
std::string FormatTimestamp();

// printf-style formatting into an exactly sized string, in the current locale.
// Throws std::bad_alloc when the text cannot be held; empty for a bad format.
std::string FormatLogText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatLogTextV(const char* format, va_list args);

}  // namespace pw::support
