// Installing and removing a program copy's service through the service stand-in.
#include "copy_service.h"

#include "bus_name.h"
#include "platform/service/service_unit.h"
#include "platform/text.h"
#include "registration_report.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal::service {

namespace {

namespace unit = platform::service;

// The prefix removed from a copy's base name to form its unit instance: "PW5150HS_0000_0" gives
// "0000_0"; any other base name is used whole.
constexpr std::u16string_view kProgramPrefix = u"PW5150HS_";

// What a message box with the service name as caption told the installer.
void Report(const ProgramCopy& copy, unit::UnitResult result) {
  // The installer sees the service manager's text for the result, captioned with the copy's base
  // name by ReportRegistrationFailure.
  ReportRegistrationFailure(copy, unit::UnitResultText(result));
}

}  // namespace

std::string ServiceInstanceOf(const ProgramCopy& copy) {
  std::u16string_view name = copy.base_name;
  if (name.starts_with(kProgramPrefix)) name.remove_prefix(kProgramPrefix.size());
  // A base name that does not convert to UTF-8 gives an empty instance.
  return platform::Utf16ToUtf8(name).value_or("");
}

std::string ServiceUnitOf(const ProgramCopy& copy) { return unit::InstanceUnitName(ServiceInstanceOf(copy)); }

bool InstallCopyService(const ProgramCopy& copy, const std::u16string& program) {
  support::CFuncTraceHolder trace(RegistrationLog(), "CKELHALServiceModuleT::Install");
  const auto path = platform::Utf16ToUtf8(program);
  // The service gets the instance, the bus name of the copy's CLSID and the program path in UTF-8;
  // a path that does not convert is passed empty.
  const unit::UnitResult result =
      unit::InstallService({ServiceInstanceOf(copy), bus::BusNameOf(copy.clsid), path.value_or("")});
  if (result == unit::UnitResult::Ok) return true;
  Report(copy, result);
  return false;
}

bool CopyServiceInstalled(const ProgramCopy& copy) { return unit::IsServiceInstalled(ServiceInstanceOf(copy)); }

bool CopyServiceRunning(const ProgramCopy& copy) { return unit::IsServiceRunning(ServiceInstanceOf(copy)); }

bool StartCopyService(const ProgramCopy& copy) {
  const unit::UnitResult result = unit::StartService(ServiceInstanceOf(copy));
  if (result == unit::UnitResult::Ok) return true;
  Report(copy, result);
  return false;
}

bool UninstallCopyService(const ProgramCopy& copy) {
  // The callback reports each failure the uninstall hands it along the way; the final result is
  // judged below.
  const unit::UnitResult result = unit::UninstallService(ServiceInstanceOf(copy), [&copy](unit::UnitResult failure) {
    Report(copy, failure);
  });
  // A copy whose name makes no unit has none installed.
  if (result == unit::UnitResult::Ok || result == unit::UnitResult::BadName) return true;
  Report(copy, result);
  return false;
}

}  // namespace pw::hal::service
