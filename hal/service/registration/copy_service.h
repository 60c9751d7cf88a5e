// A program copy's service: the systemd instance that runs it, installed and removed with its registration.
#pragma once

#include <string>

#include "program_copy.h"

namespace pw::hal::service {

// The unit instance of a copy: its base name after "PW5150HS_" ("0000_0"),
// or the whole base name when it has another form.
std::string ServiceInstanceOf(const ProgramCopy& copy);
// "pw5150hs@<instance>.service", the unit the bus asks systemd to start.
std::string ServiceUnitOf(const ProgramCopy& copy);

// Installs the copy's service, started with the system, running `program`.
// A failure is reported (standard error and event log, under the service
// name) with the service manager's text, and answered false.
bool InstallCopyService(const ProgramCopy& copy, const std::u16string& program);

// Whether the copy's service is installed.
bool CopyServiceInstalled(const ProgramCopy& copy);
// Whether the service manager runs the copy's service now.
bool CopyServiceRunning(const ProgramCopy& copy);
// Starts the copy's installed service; false (with the failure reported) when
// it cannot be started.
bool StartCopyService(const ProgramCopy& copy);

// Stops and removes the copy's service when one is installed; false (with
// the failure reported) when it cannot be removed.
bool UninstallCopyService(const ProgramCopy& copy);

}  // namespace pw::hal::service
