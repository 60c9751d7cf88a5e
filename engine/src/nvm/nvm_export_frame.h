// The export frame around an NVM export's body.
//
// The NVM bodies take the device access lock per transfer and record their own
// failures, so the frame here only brackets them: entry and exit lines, the
// open scanner, the caller's pointer, running out of memory.
#pragma once

#include <new>
#include <utility>

#include "device_session/export_frame.h"
#include "nvm/nvm_device.h"
#include "status/status_pair.h"

namespace pw::engine::nvm {

// `body(device)` answers false after recording its failure (or, on purpose,
// without recording one); the frame keeps the pair as the body left it.
template <typename Body>
int RunNvmExport(ExportFrame& frame, const void* argument, Body&& body) {
  if (!argument) {
    frame.Fail(kPairParameter);
  } else if (frame.HasDevice()) {
    try {
      if (!std::forward<Body>(body)(NvmDevice{frame.io(), frame.model()})) frame.Fail({LastStatus(), LastError()});
    } catch (const std::bad_alloc&) {
      frame.Fail(kPairNoMemory);
    }
  }
  return frame.Finish();
}

}  // namespace pw::engine::nvm
