// How this folder's exports run their bodies: the open scanner, the caller's pointer, the failure pair.
//
// A body receives the open scanner's transport and model, takes the device
// access lock itself for the transfers that need it (never for the button
// report) and records its own failure in the status pair before answering false.
#pragma once

#include <utility>

#include "device_session/export_frame.h"
#include "nvm/nvm_device.h"
#include "nvm/nvm_export_frame.h"
#include "status/status_pair.h"

namespace pw::engine {
class CScanner;
class IoObject;
}  // namespace pw::engine

namespace pw::engine::device_functions {

// The open scanner's transport and model, as the NVM routines receive them too.
using Device = nvm::NvmDevice;

// Records the transport's error number as the last failure; answers false.
bool RecordTransportFailure(const IoObject& io);

// The usual device function: a null `argument` is refused with 151/2005 before
// any device access; otherwise `body(device)` runs on the open scanner (the
// same frame as the NVM exports').
template <typename Body>
int RunDeviceFunction(ExportFrame& frame, const void* argument, Body&& body) {
  return nvm::RunNvmExport(frame, argument, std::forward<Body>(body));
}

// For the exports that take no pointer.
template <typename Body>
int RunDeviceFunction(ExportFrame& frame, Body&& body) {
  static constexpr char kNoArgument = 0;
  return RunDeviceFunction(frame, &kNoArgument, std::forward<Body>(body));
}

}  // namespace pw::engine::device_functions
