// Trace lines of the engine records the wrappers pass: ability, NVM, scan parameter, gamma table, pass-through command.
#pragma once

#include <cstdint>

#include "engine/cv_records.h"
#include "pw5150/pass_through.h"
#include "pw5150/pw5150.h"

namespace pw::isis::eng {

void TraceAbilityFields(const pw5150::ScannerAbilityEx& ability);
void TraceCvAbilityFields(const CvAbilityRecord& ability);
void TraceNvmFields(const pw5150::NVMData& nvm);
void TraceScanParameterFields(const pw5150::ScanParameter& parameter);
void TraceDeviceParameterFields(const DeviceParameter& parameter);
void TraceGammaTable(const std::uint8_t* table);
void TracePassThroughFields(const pw5150::PassThroughCommand& command);

}  // namespace pw::isis::eng
