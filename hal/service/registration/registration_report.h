// What a registration run tells its installer when a step fails: standard error and the event log, under the copy's name.
#pragma once

#include <string_view>

#include "program_copy.h"

namespace pw::hal::service {

// "<service name>: <text>" on standard error, and `text` as an error event
// under the service name (the caption of the message box it stands for).
void ReportRegistrationFailure(const ProgramCopy& copy, std::string_view text);

}  // namespace pw::hal::service
