// The module-level logger of the low-level driver's exports Control and Read.
#include "support/log/api_logger.h"

#include <cstdarg>

namespace pw::support {
namespace {

class ApiLogger final : public LogBlock {
 public:
  void Reset() { ResetBinding(&ModuleLogHolder()); }
  // The API logger's data mask binds like its feature mask.
  std::uint32_t _getDataFlag() override { return DataFlagWithBinding(); }
  void Error(const char* format, va_list args) {
    WriteLine(kLogError, false, "_LogFmtError", format, args);
  }

 protected:
  const char* FeatureLiteral() const override { return "PW5150 LLD API"; }
};

ApiLogger& Logger() {
  static ApiLogger logger;
  return logger;
}

}  // namespace

std::shared_ptr<CLogInterface> GetApiLogObject() { return Logger().GetLogObject(); }

std::uint32_t _getApiFeatureFlag() { return Logger()._getFeatureFlag(); }

std::uint32_t _getApiDataFlag() { return Logger()._getDataFlag(); }

void ApiLogFmtError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Logger().Error(format, args);
  va_end(args);
}

void ResetApiLogger() { Logger().Reset(); }

LogBlock& ApiLogBlock() { return Logger(); }

}  // namespace pw::support
