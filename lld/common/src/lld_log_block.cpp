// The logging block of the driver's classes.
#include "lld/lld_log_block.h"

#include <cstdarg>

#include "support/log/api_logger.h"
#include "support/util/strings.h"

namespace pw::lld {

void LldLogBlock::LogError(const char* format, ...) {
  // The mask is tested before any va_list work, so a disabled level costs only this test; a
  // missing log object also skips the write.
  if ((_getFeatureFlag() & support::kLogError) == 0 || !GetLogObject()) return;
  va_list args;
  va_start(args, format);
  WriteLine(support::kLogError, false, "_LogFmtError", format, args);
  va_end(args);
}

void LldLogBlock::LogInfo(const char* format, ...) {
  if ((_getFeatureFlag() & support::kLogInfo) == 0 || !GetLogObject()) return;
  va_list args;
  va_start(args, format);
  WriteLine(support::kLogInfo, false, "_LogFmtInfo", format, args);
  va_end(args);
}

void ApiLogError(const char* format, ...) {
  // The arguments are formatted once here and then passed through "%s", so percent signs in the
  // result are not read a second time as directives.
  if ((support::_getApiFeatureFlag() & support::kLogError) == 0 || !support::GetApiLogObject()) return;
  va_list args;
  va_start(args, format);
  const std::string text = support::VFormat(format, args);
  va_end(args);
  support::ApiLogFmtError("%s", text.c_str());
}

}  // namespace pw::lld
