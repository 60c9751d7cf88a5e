// Reporting a failed registration step.
#include "registration_report.h"

#include <cstdio>
#include <string>

#include "platform/log/event_log.h"
#include "platform/text.h"

namespace pw::hal::service {

namespace {

// Registration trace lines carry the service module's feature name.
class RegistrationLogBlock final : public support::LogBlock {
 protected:
  const char* FeatureLiteral() const override { return "CKELHALServiceModuleT"; }
};

}  // namespace

support::LogBlock& RegistrationLog() {
  // Built on first call and shared by every registration step.
  static RegistrationLogBlock log;
  return log;
}

void ReportRegistrationFailure(const ProgramCopy& copy, std::string_view text) {
  // Falls back to "PW5150HS" when the base name does not convert.
  const std::string caption = platform::Utf16ToUtf8(copy.base_name).value_or("PW5150HS");
  // %.* is used because a string_view need not end in a null.
  std::fprintf(stderr, "%s: %.*s\n", caption.c_str(), static_cast<int>(text.size()), text.data());
  platform::EventSource(caption).Report(platform::EventType::Error, text);
}

}  // namespace pw::hal::service
