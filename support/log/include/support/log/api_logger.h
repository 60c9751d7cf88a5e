// The module-level logger of the low-level driver's exports Control and Read.
#pragma once

#include <cstdint>
#include <memory>

#include "support/log/log_block.h"

namespace pw::support {

std::shared_ptr<CLogInterface> GetApiLogObject();
std::uint32_t _getApiFeatureFlag();
// Unlike a class's data mask, the API logger's binds on first use.
std::uint32_t _getApiDataFlag();
void ApiLogFmtError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Returns the API logger to its unbound state on this module's holder; safe while
// other threads log through it.
void ResetApiLogger();

// The API logger's block, for traced calls of the exports.
LogBlock& ApiLogBlock();

}  // namespace pw::support
