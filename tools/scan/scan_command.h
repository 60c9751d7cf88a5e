// The README's scan: the chosen scanner, what the stack reports of it, and a duplex batch written as PNG pages.
#pragma once

#include "scan_options.h"

namespace pw::scan {

// Returns the exit code: 0 when every sheet was scanned and written, 1 after
// a message on stderr otherwise (pages written before the failure stay).
int RunScanCommand(const ScanOptions& options);

}  // namespace pw::scan
