// The engine's status pair (last failure) and the pair the read side of a scan forwards.
//
// One pair per process. Exports record a failure here and never clear it on
// success: only InitializeDriver and a completed warm-up or calibration poll do.
#pragma once

#include <cstdint>

namespace pw::engine {

// A status byte (0..255 as exported) with the engine error number behind it.
struct StatusPair {
  std::uint32_t status;
  std::uint32_t error;
};

// Pairs that some paths set directly instead of through the status table.
inline constexpr StatusPair kPairNoMemory{152, 2006};
// A scan job's buffers, pipes or image steps could not be had ("Allocate Memory Failed").
inline constexpr StatusPair kPairAllocationFailed{127, 2006};
inline constexpr StatusPair kPairNoScanner{129, 2019};
inline constexpr StatusPair kPairParameter{151, 2005};
inline constexpr StatusPair kPairNotConnected{155, 2004};
inline constexpr StatusPair kPairCalibrationPending{254, 3011};
inline constexpr StatusPair kPairJobStart{250, 2023};
// A pipe that cannot take or give back its bytes (its disk file failed or is full).
inline constexpr StatusPair kPairPipeFailed{186, 186};
// The messages a page may end with: the job goes on, the caller fetches the pair.
// The error numbers are the transport's kErrorMultifeed and kErrorSkew.
inline constexpr StatusPair kPairMultifeed{187, 3101};
inline constexpr StatusPair kPairSkew{253, 2033};

inline constexpr std::uint32_t kErrorWarmingUp = 2009;
inline constexpr std::uint32_t kErrorCalibrationPending = 3011;

std::uint32_t LastStatus();
std::uint32_t LastError();
std::uint32_t PendingStatus();
std::uint32_t PendingError();

// Records a failure as given.
void SetStatusPair(StatusPair pair);
// Records a failure by its error number; the status comes from the status table.
void SetErrorStatus(std::uint32_t error);
// The read side's forwarded message (a multifeed or skew of a finished page).
void SetPendingPair(StatusPair pair);
// The last failure is gone (a warm-up or calibration poll completed).
void ClearLastStatus();
// Both pairs are gone (InitializeDriver).
void ClearStatusPairs();

// What the status exports report: the last pair when it is set, else the forwarded one.
std::uint8_t ReportedStatus();
std::uint32_t ReportedError();

}  // namespace pw::engine
