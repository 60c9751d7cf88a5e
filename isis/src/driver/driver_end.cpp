// Message 1328: the end of driver, which unloads the engine when the last load is balanced.
#include "driver/driver_messages.h"
#include "driver/pixmain.h"
#include "engine/engine_binding.h"
#include "engine/engine_calls.h"
#include "host/host_calls.h"
#include "isishost/messages.h"
#include "page/stop_engine_scan.h"
#include "settings/trace_file.h"
#include "state/driver_state.h"

namespace pw::isis {

std::int32_t DriverEnd(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam) {
  DriverState& state = State();
  EngineBindingState& engine = state.Engine;
  // The count never goes below zero. An end without a matching load finds it at 0 and runs the
  // cleanup again.
  if (engine.EngineLoads > 0) --engine.EngineLoads;
  TraceNumber(1, "  ", 1, MessageLogName(kMsgEndDriver), engine.EngineLoads);
  if (engine.EngineLoads == 0) {
    // The pending engine scan is stopped only when PageCounter is odd.
    if (engine.StopScanPending != 0 && (state.Settings.PageCounter & 1) != 0) StopEngineScan();
    // The open job is closed before the engine binding is freed, because EndScanJob still needs
    // it.
    if (state.JobOpen != 0) {
      eng::EndScanJob();
      state.JobOpen = 0;
      state.JobDone = 1;
    }
    state.Settings.PageCounter = 0;
    for (auto& buffer : state.Settings.GammaBuffers) buffer.reset();
    // Freed last, after every engine call above.
    FreeDrvDll();
  }
  // Every end is passed to DefaultProcessing, whether or not the engine was unloaded.
  return DefaultProcessing(host, kMsgEndDriver, wparam, lparam);
}

}  // namespace pw::isis
