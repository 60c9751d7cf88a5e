// Error numbers that the transport leaves in IoObject::error() after a failed command.
#pragma once

#include <cstdint>

#include "status/status_pair.h"

namespace pw::engine {

// Set by the transport itself.
inline constexpr std::uint32_t kErrorDeviceBusy = 2000;      // access lock not obtained within 10000 ms
inline constexpr std::uint32_t kErrorInvalidArgument = 2005;  // also a sense decoding (illegal request)
inline constexpr std::uint32_t kErrorDeviceGone = 2019;       // device not found again on reopening
inline constexpr std::uint32_t kErrorTransport = 2023;        // open, write, read or status byte failed
inline constexpr std::uint32_t kErrorButtonRead = 250;        // the interrupt pipe failed

// Decoded from sense data (see sense_decoder.h for the whole table); the ones
// that other code tests by name.
inline constexpr std::uint32_t kErrorUnknownSense = 2999;
inline constexpr std::uint32_t kErrorNotReady = 2009;
inline constexpr std::uint32_t kErrorHardware = 2004;
inline constexpr std::uint32_t kErrorAborted = 2010;
inline constexpr std::uint32_t kErrorEndOfPage = 2022;
inline constexpr std::uint32_t kErrorEndOfPageMultifeed = 2027;
inline constexpr std::uint32_t kErrorSkew = 2033;
inline constexpr std::uint32_t kErrorMultifeed = 3101;
static_assert(kPairMultifeed.error == kErrorMultifeed && kPairSkew.error == kErrorSkew);
inline constexpr std::uint32_t kErrorEndOfPageFlagged = 64001;
inline constexpr std::uint32_t kErrorRecorded1 = 64002;
inline constexpr std::uint32_t kErrorRecorded2 = 64003;

// The access lock's wait.
inline constexpr std::uint32_t kAccessLockTimeoutMs = 10000;

}  // namespace pw::engine
