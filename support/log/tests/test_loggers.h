// Logging classes for tests.
#pragma once

#include "support/log/log_block.h"

namespace pw::support::testing {

class LldLogger : public LogBlock {
 public:
  using LogBlock::LogBlock;

 protected:
  const char* FeatureLiteral() const override { return "KEL 5150 LLD"; }
};

// Derives and overrides: a complete object logs under the derived name.
class DerivedLogger : public LldLogger {
 public:
  using LldLogger::LldLogger;

 protected:
  const char* FeatureLiteral() const override { return "MSXML6StoreBSTR"; }
};

}  // namespace pw::support::testing
