// The logging block of the driver's classes, with call sites that test the level themselves.
#pragma once

#include "support/log/log_block.h"

namespace pw::lld {

// Lines are written only when the class's mask has the level and a log object
// is bound, as every logging class of the stack does it.
class LldLogBlock : public support::LogBlock {
 protected:
  void LogError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LogInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The same guard for the exports' module-level logger.
void ApiLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pw::lld
