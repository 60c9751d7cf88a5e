// GetADFStatus and GetImprinterStatus: the feeder's paper and the imprinter, asked of the device outside a job.
#include <array>

#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "device_session/export_frame.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "platform/export.h"
#include "pw5150/scan_job.h"
#include "scan/scan_job_state.h"
#include "transport/command_block.h"
#include "transport/io_object.h"

namespace pw::engine {
namespace {

constexpr std::uint8_t kImprinterStatusType = 0x46;
// The reply is 43 bytes; only its first byte is used below.
constexpr std::uint32_t kImprinterStatusSize = 43;
constexpr std::uint16_t kDefaultQualifier = 0x0A0D;

}  // namespace
}  // namespace pw::engine

using namespace pw::engine;

// While a job runs, returns the cached feeder status without touching the device; otherwise it
// asks the device with a media check.
PW_EXPORT int PW_STDCALL GetADFStatus(std::uint8_t* status) {
  ExportFrame frame("GetADFStatus");
  if (!status) {
    frame.Fail(kPairParameter);
    return frame.Finish();
  }
  ScanJobState& job = Job();
  if (job.APJobWorking) {
    // The I/O thread owns the device now; its last word on the feeder stands.
    *status = job.LastADFStatus;
    LogMessage(1, " Job is working, return last status= %x", job.LastADFStatus);
    return frame.Finish();
  }
  if (!frame.HasDevice()) return frame.Finish();
  // For a model whose feeder is an accessory, a first accessory status byte without the usable bit
  // reports 0, meaning no paper, without asking the device.
  if (frame.model().HasCapability(kCapabilityAdfAccessory) &&
      !(Engine().accessory_status[0] & kAccessoryAdfUsable)) {
    *status = 0;
    LogMessage(1, " ADF not connected , return no paper");
    return frame.Finish();
  }
  return RunDeviceExport(frame, [&](ExportFrame& f) {
    // The media check writes straight into job.LastADFStatus, so the answer also becomes the job's
    // last feeder status. On failure *status is left unwritten.
    if (!f.io().MediaCheck(0, 1, &job.LastADFStatus)) return false;
    *status = job.LastADFStatus;
    LogMessage(1, " media check return status= %x", job.LastADFStatus);
    return true;
  });
}

PW_EXPORT int PW_STDCALL GetImprinterStatus(std::uint8_t* status) {
  ExportFrame frame("GetImprinterStatus");
  if (!status) {
    frame.Fail(kPairParameter);
    return frame.Finish();
  }
  *status = 0;
  if (!frame.HasDevice() ) return frame.Finish();
  if (!frame.io().HasEndorser()) return frame.Finish();
  return RunDeviceExport(frame, [&](ExportFrame& f) {
    std::array<std::uint8_t, kImprinterStatusSize> reply{};
    const CommandBlock block = MakeRead10(kImprinterStatusType, 0, kDefaultQualifier, kImprinterStatusSize);
    if (!f.io().EndorserTransfer(block.data(), reply.data(), kImprinterStatusSize, 0)) return false;
    *status = reply[0] >> 7;
    LogMessage(1, " imprinter status return status= %x", *status);
    return true;
  });
}
