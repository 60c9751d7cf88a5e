// Owner of a traced call on the stack.
#include "support/log/func_trace_holder.h"

namespace pw::support {

CFuncTraceHolder::CFuncTraceHolder(LogBlock& block, const char* functionName) {
  // Masks are read before the log object is taken, so an untraced call costs two flag reads.
  // Either bit suffices: with only the data bit, a trace exists that skips its entry line but
  // writes parameter lines.
  if (((block._getFeatureFlag() & kLogInfo) == 0) && ((block._getDataFlag() & kLogInfo) == 0)) return;
  std::shared_ptr<CLogInterface> object = block.GetLogObject();
  if (!object) return;
  trace_ = std::make_unique<CFuncTrace>(functionName, std::move(object), &block.GetFeatureName(),
                                        block.FeatureMaskRef(), &block.GetDataFeatureName(),
                                        block.DataMaskRef());
}

}  // namespace pw::support
