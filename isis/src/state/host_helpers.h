// PollCancel and ProgressHook: the two small host helpers that work on the driver state.
#pragma once

#include <cstdint>

#include "state/scan_settings.h"

namespace pw::isis {

// The host's cancel poll (tag 1299) when it gave one, else 0; nonzero: cancel the page.
std::int32_t PollCancel();

// Called by the strip reader after each strip; always 0 (continue).
std::int32_t ProgressHook(std::uint32_t kind, ScanSettings& settings, std::uint32_t lines, std::uint32_t, std::uint32_t);

}  // namespace pw::isis
