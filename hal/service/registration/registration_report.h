// What a registration run tells: a failed step to its installer (standard error and the event log), its steps to the trace log.
#pragma once

#include <string_view>

#include "program_copy.h"
#include "support/log/log_block.h"

namespace pw::hal::service {

// "<service name>: <text>" on standard error, and `text` as an error event
// under the service name (the caption of the message box it stands for).
void ReportRegistrationFailure(const ProgramCopy& copy, std::string_view text);

// The logging operations the registration steps trace their calls with; they
// are the service module's, whose lines they are.
support::LogBlock& RegistrationLog();

}  // namespace pw::hal::service
