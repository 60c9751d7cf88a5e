// The scan client's conversation with the engine driver: what it asks, in the callers' order, and what it prints.
#pragma once

#include <string>

#include "engine_binding.h"

namespace pw::scan {

// Lists the attached scanners, selects the one with `serial`, and prints its
// identity, status and counters. Returns the exit code: 0, or 1 after printing
// the failed call's name and the status pair.
int ReportThroughEngine(const EngineExports& engine, const std::string& serial);

}  // namespace pw::scan
