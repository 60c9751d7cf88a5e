// Formatting and parsing in the "C" locale, whatever locale the process runs in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pw::support {

// printf-style formatting into buffer[count] in the "C" locale. Returns the number
// of characters written (without the terminating zero), or -1 when the text does
// not fit (the buffer then holds an empty string) or the format is bad: a text that
// was cut short would be a wrong file name or number, so it is never handed back.
int FormatC(char* buffer, std::size_t count, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The same into an exactly sized string; empty when the format is bad.
std::string FormatStringC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same as UTF-16 for text that leaves the process (XML, engine device names);
// empty when the format is bad or the result is not valid UTF-8.
std::u16string FormatWStringC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The leading number of the text in the "C" locale (leading blanks skipped);
// 0 when there is none.
double ParseDoubleC(std::string_view text);
double ParseDoubleC(std::u16string_view text);

}  // namespace pw::support
