// The debugger-output channel that logging reports its own failures to.
#pragma once

namespace pw::support::detail {

// Never throws; the logging cannot report a failure of its own failure report.
void DebugOutput(const char* text) noexcept;

}  // namespace pw::support::detail
