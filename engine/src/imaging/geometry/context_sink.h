// A geometry stage's output written into its chain context's buffer.
#pragma once

#include "imaging/chain/stage.h"
#include "imaging/geometry/output_sink.h"
#include "imaging/geometry/stage_fault.h"

namespace pw::engine::geometry {

class ContextSink final : public OutputSink {
 public:
  explicit ContextSink(StageContext& context) : context_(context) {}
  std::uint8_t* Reserve(std::size_t size) override {
    return EnsureOutput(context_, size) ? context_.output : nullptr;
  }

 private:
  StageContext& context_;
};

// Leaves a stage's fault in its context for the chain to take.
inline void Report(StageContext& context, StageFault fault) {
  if (fault) FailStage(context, static_cast<std::uint8_t>(fault.status), fault.error);
}

// Runs a stage's Process over the context's current block.
template <class Stage>
void ProcessInto(StageContext& context, Stage& stage) {
  ContextSink sink(context);
  std::size_t produced = 0;
  const StageFault fault = stage.Process(context.input, context.input_size, sink, produced);
  context.output_size = fault ? 0 : produced;
  Report(context, fault);
}

}  // namespace pw::engine::geometry
