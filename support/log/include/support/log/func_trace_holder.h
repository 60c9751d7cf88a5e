// Owner of a traced call on the stack: ends the trace when the function is left.
#pragma once

#include <memory>

#include "support/log/func_trace.h"
#include "support/log/log_block.h"

namespace pw::support {

class CFuncTraceHolder {
 public:
  CFuncTraceHolder() = default;
  virtual ~CFuncTraceHolder() = default;
  CFuncTraceHolder(const CFuncTraceHolder&) = delete;
  CFuncTraceHolder& operator=(const CFuncTraceHolder&) = delete;

  // The traced-call pattern's start: a trace exists only when the feature or the
  // data mask has the information bit and the block has a log object.
  explicit CFuncTraceHolder(LogBlock& block, const char* functionName);

  // Null when the call is not traced.
  CFuncTrace* get() const { return trace_.get(); }
  CFuncTrace* operator->() const { return trace_.get(); }
  explicit operator bool() const { return trace_ != nullptr; }

  void reset(std::unique_ptr<CFuncTrace> trace = nullptr) { trace_ = std::move(trace); }

 private:
  std::unique_ptr<CFuncTrace> trace_;
};

}  // namespace pw::support
