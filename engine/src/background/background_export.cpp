// GetBackgroundRaster: the raster of the current settings, starting the job and waiting for it when none runs.
#include "background/background_export.h"
#include "platform/export.h"
#include "pw5150/scan_read.h"

#include <algorithm>
#include <cstring>

#include "background/background_signal.h"
#include "background/background_state.h"
#include "debug_log/debug_log.h"
#include "scan/job_control.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"

using pw::engine::LogMessage;

PW_EXPORT int PW_STDCALL GetBackgroundRaster(std::uint8_t* buffer, std::uint32_t size) {
  using namespace pw::engine;
  LogMessage(1, "=> GetBackgroundRaster");
  ScanJobState& job = Job();
  int result = 1;
  if (!job.APJobWorking) {
    result = StartJob();
    if (result == 0) {
      LogMessage(1, "<= GetBackgroundRaster Ret=%d", 0);
      return 0;
    }
    // The I/O thread signals at the end of its set-up, whatever way it leaves
    // it; the time-out only guards against a thread that never gets there.
    if (!WaitBackgroundReady(BackgroundWaitTimeout())) {
      LogMessage(1, "GetBackgroundRaster: no background within %u ms", BackgroundWaitTimeout());
      SetStatusPair({kStatusBackgroundTimeout, kErrorBackgroundTimeout});
      LogMessage(1, "<= GetBackgroundRaster Ret=%d", 0);
      return 0;
    }
  }
  BackgroundState& bg = Background();
  const std::uint8_t* source = nullptr;
  std::size_t length = 0;
  if (job.RearPagePending) {
    source = bg.rear();
    length = bg.per_side_size;
  } else {
    source = bg.front();
    length = job.APScanParameter.ScanMethod == pw5150::kScanMethodFeederDuplex
                 ? 2 * static_cast<std::size_t>(bg.per_side_size)
                 : bg.per_side_size;
  }
  // Never past the raster actually held, whatever the settings say now.
  const std::size_t held = source == nullptr ? 0 : bg.buffer.size() - static_cast<std::size_t>(source - bg.buffer.data());
  length = std::min({length, held, static_cast<std::size_t>(size)});
  if (source != nullptr && buffer != nullptr && length > 0) std::memcpy(buffer, source, length);
  LogMessage(1, "<= GetBackgroundRaster Ret=%d", result);
  return result;
}
