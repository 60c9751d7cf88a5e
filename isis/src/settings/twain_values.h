// The driver's registry values: the machine key "Software\TavroData\TWAIN" (with REGPATH) and the per-user Simulate value.
#pragma once

#include <cstdint>
#include <string>

namespace pw::isis {

inline constexpr std::uint32_t kValueNumber = 0;
inline constexpr std::uint32_t kValueText = 1;

// Writes one value (type 0 a 32-bit number, 1 an expandable string, else the
// type as given), then learns REGPATH while unknown and re-reads DEBUGLEVEL.
// Answers 1; a failed write (the driver runs as the user, and the machine key
// is the installer's) is not reported.
std::int32_t WriteTwainValue(const char* name, const void* data, std::uint32_t type, std::uint32_t size);

// Clears `size` bytes of the buffer and reads the value into it (kind 0 a
// 32-bit number, 1 text, cut to the buffer with its terminator). 1 when read.
std::int32_t ReadTwainValue(const char* name, void* buffer, std::uint32_t kind, std::uint32_t size);

// Convenience forms of the reads.
std::uint32_t ReadTwainNumber(const char* name);
std::string ReadTwainText(const char* name, std::uint32_t size);

// HKEY_CURRENT_USER "Software\TavroData\ISIS" value Simulate.
void WriteSimulateName(const char* text, std::uint32_t size);
void ReadSimulateName(char* buffer, std::uint32_t size);

// DEBUGLEVEL read anew into the driver state.
void RefreshTraceLevel();

// Forgets the remembered REGPATH (a new process starts without it).
void ForgetRegPath();

}  // namespace pw::isis
