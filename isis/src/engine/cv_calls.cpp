// The alternative interface's own wrappers: parameter, page start, image callback and the page-buffer read.
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "engine/call_trace.h"
#include "engine/engine_calls.h"
#include "engine/record_trace.h"
#include "state/driver_state.h"
#include "state/status_codes.h"

namespace pw::isis::eng {
namespace {

// A page buffer never grows past this: a record that asks for more is refused
// rather than exhausting a 32-bit host's address space.
constexpr std::uint32_t kMaxPageBytes = 512u << 20;
// A transfer that brings nothing new for this long has stalled.
constexpr auto kStallTimeout = std::chrono::seconds(60);

}  // namespace

// The record is passed only when the entry exists and the scanner is ready; only then is
// CvPageBytes updated, which CVStartScan uses to size the page buffer.
std::int32_t CVSetParameter(const DeviceParameter* parameter) {
  EngineBindingState& e = State().Engine;
  TraceIn("CVSetParameter");
  std::int32_t result = 0;
  if (e.Cv.CVSetParameter != nullptr && e.ScannerReady != 0) {
    result = e.Cv.CVSetParameter(parameter);
    e.CvPageBytes = parameter->BytesPerLine * parameter->LineNum;
  }
  TraceOut("CVSetParameter", result);
  TraceDeviceParameterFields(*parameter);
  return result;
}

std::int32_t CVStartScan() {
  EngineBindingState& e = State().Engine;
  // The receive count, status and first-callback flag are reset before each page.
  e.CvReceived = 0;
  e.CvScanStatus = 0;
  e.CvCallbackSeen = false;
  TraceNumber(1, kFieldLabel, 1, "Scan size", static_cast<std::int32_t>(e.CvPageBytes));
  // Pages over 512 MiB are refused with -1 before any allocation.
  if (e.CvPageBytes > kMaxPageBytes) return -1;
  try {
    // The buffer only grows: a page that fits reuses it untouched, and growth replaces it
    // zero-filled.
    if (e.CvPageBuffer.size() < e.CvPageBytes) e.CvPageBuffer.assign(e.CvPageBytes, 0);
  } catch (const std::bad_alloc&) {
    e.CvPageBuffer = {};
    return -1;
  }
  // Without a start entry the buffer is still prepared and 0 returned.
  if (e.Cv.CVStartScan == nullptr) return 0;
  TraceIn("CVStartScan");
  const std::int32_t result = e.Cv.CVStartScan(e.CvSessionId, e.CvDeviceName.c_str(), &CvImageCallback, 0);
  TraceOut("CVStartScan", result);
  return result;
}

std::int32_t PW_STDCALL CvImageCallback(std::uint32_t, std::uint32_t, const std::uint8_t* data, std::uint32_t count,
                                        std::uint32_t, std::uint32_t, std::int32_t status) {
  EngineBindingState& e = State().Engine;
  // The In trace is written once per page, at the first callback.
  if (!e.CvCallbackSeen) {
    e.CvCallbackSeen = true;
    TraceIn("GetScanImage");
  }
  // Only statuses 0 and -2022 carry data; any other is stored unchanged, and ReadPageBuffer treats
  // a negative one as failure.
  if (status == 0 || status == -2022) {
    // Never past the page buffer, whatever the library hands over.
    const std::uint32_t room = e.CvPageBuffer.size() > e.CvReceived
                                   ? static_cast<std::uint32_t>(e.CvPageBuffer.size()) - e.CvReceived
                                   : 0;
    const std::uint32_t take = std::min(count, room);
    if (take > 0 && data != nullptr) std::memcpy(e.CvPageBuffer.data() + e.CvReceived, data, take);
    __atomic_store_n(&e.CvReceived, e.CvReceived + take, __ATOMIC_RELEASE);
    // The status becomes 1 once the received count reaches CvPageBytes or the library signalled
    // -2022, and stays 0 otherwise.
    status = e.CvReceived >= e.CvPageBytes || status == -2022 ? 1 : 0;
  }
  __atomic_store_n(&e.CvScanStatus, status, __ATOMIC_RELEASE);
  if (status != 0) TraceOut("GetScanImage", status);
  return status;
}

std::int32_t ReadPageBuffer(std::uint8_t* destination, std::uint32_t first_line, std::uint32_t lines,
                            std::uint32_t bytes_per_line) {
  EngineBindingState& e = State().Engine;
  const std::uint32_t due = bytes_per_line == 0 ? 0 : e.CvPageBytes / bytes_per_line;
  if (first_line >= due) return kPageOk;
  lines = std::min(lines, due - first_line);
  // Computed in 64 bits so the end offset cannot wrap before the buffer-size check.
  const std::uint64_t end = static_cast<std::uint64_t>(first_line + lines) * bytes_per_line;
  if (end > e.CvPageBuffer.size()) return kPageReadFailed;
  std::uint32_t seen = __atomic_load_n(&e.CvReceived, __ATOMIC_ACQUIRE);
  auto last_progress = std::chrono::steady_clock::now();
  // Polls every 100 ms until the callback has delivered through end, failing on a negative status
  // or after 60 seconds with no new bytes; any progress restarts the timer.
  while (seen < end) {
    if (__atomic_load_n(&e.CvScanStatus, __ATOMIC_ACQUIRE) < 0) return kPageReadFailed;
    if (std::chrono::steady_clock::now() - last_progress > kStallTimeout) return kPageReadFailed;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::uint32_t now = __atomic_load_n(&e.CvReceived, __ATOMIC_ACQUIRE);
    if (now != seen) last_progress = std::chrono::steady_clock::now();
    seen = now;
  }
  std::memcpy(destination, e.CvPageBuffer.data() + static_cast<std::size_t>(first_line) * bytes_per_line,
              static_cast<std::size_t>(lines) * bytes_per_line);
  return kPageOk;
}

}  // namespace pw::isis::eng
