// The background raster routines that the I/O thread and the job start call, and the padding values they leave.
#pragma once

#include <array>
#include <cstdint>

namespace pw::engine {

struct ScanJobState;

using PaddingValue = std::array<std::uint8_t, 3>;

// I/O thread routines; each returns 1 whatever happened (a failure leaves a
// zero raster and the failed mark, never a stopped page).
int ReadBackground(ScanJobState& job);
int ScanBackground(ScanJobState& job);
int CountPaddingValues(const ScanJobState& job);
// Front/rear exchange of the padding values (devices that swap the sides).
void ExchangePaddingValues();
PaddingValue FrontPaddingValue();
PaddingValue RearPaddingValue();

// StartJob: under the background lock, clear the ready and waiter flags.
void ClearBackgroundFlags();
// The I/O thread's failure path: mark the background finished and wake a waiter.
void SignalBackgroundFinished();
// TerminateDriver: drop the raster and its cache key.
void ResetBackground(ScanJobState& job);

}  // namespace pw::engine
