// How the scan client tells the user a failure the low-level driver reported: its own words, its code, and an unplug.
#pragma once

#include <cstdint>
#include <string>

#include "scan_session.h"

namespace pw::scan {

// The driver's description as a clause with its code: "an item is jammed in
// the scanner (driver code 2)".
std::string DescribeDriverFailure(std::uint32_t code, const std::string& description);

// Whether the code may stand for a scanner that left the bus: the caller then
// asks the device layer.
bool DriverCodeMayMeanDisconnected(std::uint32_t code);
// What the user reads for a scanner that left the bus during the scan.
std::string DescribeDriverDisconnect(std::uint32_t code);

// An empty feeder in the words the engine path uses: the driver's own text is
// written for a dialog with a Retry button.
std::string DescribeEmptyFeeder(std::uint32_t code);

// The batch stopped at `where` (a step, or the page being read) for the
// driver's reason: the failure, and what an unplug would read instead.
void FailAt(BatchResult& result, const std::string& where, std::uint32_t code, const std::string& description);

}  // namespace pw::scan
