// Writes every field of a ScanParameter to the debug log, as the application's ("AP") or the device's ("IO") record.
#pragma once

#include "model/scan_parameter.h"

namespace pw::engine {

// `side` is "AP" or "IO": lines read "AP.ScanParameter.Left = 0" and so on.
void LogScanParameter(const char* side, const ScanParameter& p);

}  // namespace pw::engine
