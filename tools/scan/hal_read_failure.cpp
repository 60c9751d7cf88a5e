// What a failed Read of the HAL interface means for the batch: a lamp to wait for, an empty feeder, the driver's reason, or a service that went away.
#include "hal_read_failure.h"

#include <cstdio>

#include "hal_busy_retry.h"
#include "image_metadata.h"
#include "lld_failure.h"

namespace pw::scan {

namespace {

constexpr std::uint32_t kLampWarming = 0x800B;
constexpr std::uint32_t kFeederEmpty = 7;

std::string Hex(com::HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace

HalReadVerdict JudgeFailedRead(com::HRESULT hr, const std::string& meta, const PagePosition& position,
                               bool nothing_read, BatchResult& result) {
  const std::string where = position.Name();
  // The service maps the client's buffers: when its answer is lost on the
  // way, the record it wrote may still be there and tells nothing of this call.
  if (hr == com::RPC_E_DISCONNECTED) {
    result.failure = where + ": the scanner service stopped or the bus went away (" + Hex(hr) + ")";
    return HalReadVerdict::Stop;
  }
  if (hr == kServerCallRetryLater) {
    result.failure = where + ": the scanner service stayed busy with other programs' calls (" + Hex(hr) +
                     "); try again later";
    return HalReadVerdict::Stop;
  }
  const std::string code_text = MetadataElement(meta, "ErrorCode");
  if (code_text.empty()) {
    result.failure = where + ": the scanner service could not read the scan (" + Hex(hr) + ")";
    return HalReadVerdict::Stop;
  }
  const std::uint32_t code = MetadataNumber(meta, "ErrorCode");
  if (code == kLampWarming && nothing_read) return HalReadVerdict::WaitForLamp;
  const std::string description = MetadataElement(meta, "Description");
  result.feeder_empty = code == kFeederEmpty && nothing_read && result.pages == 0;
  if (result.feeder_empty) {
    result.failure = DescribeEmptyFeeder(code);
  } else {
    FailAt(result, where, code, description);
  }
  return HalReadVerdict::Stop;
}

}  // namespace pw::scan
