// The rules a ScanParameter must pass against the device's INQUIRY data and the scanner model.
#pragma once

#include <cstdint>

#include "model/scan_parameter.h"

namespace pw::engine {

class CScanner;

// The message of the first rule `p` breaks, or null when it passes.
// `inquiry` holds the 160 bytes of INQUIRY data.
const char* FindScanParameterFault(const ScanParameter& p, const std::uint8_t* inquiry, const CScanner& model);

}  // namespace pw::engine
