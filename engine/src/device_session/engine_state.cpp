// The process's engine state; the model reads the INQUIRY cache through its view.
#include "device_session/engine_state.h"

namespace pw::engine {

EngineState& Engine() {
  static EngineState* const state = [] {
    static EngineState instance;
    BindInquiryCache(instance.inquiry.data());
    return &instance;
  }();
  return *state;
}

}  // namespace pw::engine
