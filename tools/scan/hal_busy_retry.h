// Calls to a HAL service that is busy with other clients' calls: sent again after a pause instead of failing.
#pragma once

#include <chrono>
#include <functional>

#include "platform/com/hresult.h"

namespace pw::scan {

// The service's answer while its places for waiting calls are taken.
inline constexpr com::HRESULT kServerCallRetryLater = static_cast<com::HRESULT>(0x8001010Au);

// Below the scan client's stall limit (60 s), so that a service that stays
// busy is named as busy rather than as a scan that made no progress.
inline constexpr std::chrono::milliseconds kBusyRetryLimit{45000};

// Makes `call` until it answers anything but RPC_E_SERVERCALL_RETRYLATER or
// `limit` has passed (its last answer then), with pauses that grow from 20 ms
// to half a second.
com::HRESULT RetryWhileBusy(const std::function<com::HRESULT()>& call,
                            std::chrono::milliseconds limit = kBusyRetryLimit);

}  // namespace pw::scan
