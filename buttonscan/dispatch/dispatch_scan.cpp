// DispatchScan: the transfer commands behind Scan (configure, start, scan, finish).
#include "qp4kelhal.h"

namespace pw::qppw5150 {

HRESULT CQP4KELHAL::DispatchScan(std::uint32_t cmd, _QPSCANINFO* info, std::int32_t size, std::uint8_t* buffer,
                                 std::int32_t* written) {
  // Both pointers are checked before the command is looked at, so even a non-transfer command with
  // a null pointer gets E_POINTER.
  if (info == nullptr || written == nullptr) return com::E_POINTER;
  const bool transfer = cmd == QPSCAN_CONFIG || cmd == QPSCAN_START || cmd == QPSCAN_SCAN || cmd == QPSCAN_FINISH;
  // Any other command succeeds without action and leaves *written untouched.
  if (!transfer) return com::S_OK;
  if (!Connected()) {
    // No session to reach: the command fails without data.
    *written = 0;
    return static_cast<HRESULT>(QPHARDWARE_STATUS_FAIL);
  }
  // START and SCAN share this path: *written gets OnScan's byte count even when the status is an
  // error, and the error is kept for FINISH.
  const auto scan = [&]() -> HRESULT {
    std::uint32_t status = 0;
    *written = static_cast<std::int32_t>(OnScan(info, buffer, size, &status));
    if (!IsQpError(status)) return com::S_OK;
    last_scan_error_ = status;
    return static_cast<HRESULT>(status);
  };
  switch (cmd) {
    case QPSCAN_CONFIG: {
      // Clearing the kept error at CONFIG and START keeps a skew from an earlier image out of this
      // image's FINISH answer.
      last_scan_error_ = 0;
      const std::uint32_t status = OnConfig(info);
      *written = static_cast<std::int32_t>(status);
      // A lamp still warming up carries error bits, yet CONFIG answers S_OK; the caller sees the
      // status itself through *written.
      return IsQpError(status) && status != QPHARDWARE_STATUS_LAMPWARMUP ? com::E_FAIL : com::S_OK;
    }
    case QPSCAN_START: {
      last_scan_error_ = 0;
      const std::uint32_t status = OnStart(info);
      if (IsQpError(status)) {
        last_scan_error_ = status;
        return static_cast<HRESULT>(status);
      }
      return scan();
    }
    case QPSCAN_SCAN: return scan();
    default: {  // QPSCAN_FINISH
      *written = 0;
      const std::uint32_t status = OnFinish(info);
      if (!IsQpError(status)) return com::S_OK;
      // A skew met during the scan is reported in place of FINISH's own error.
      if (last_scan_error_ == QPHARDWARE_STATUS_DOCSKEW) return static_cast<HRESULT>(QPHARDWARE_STATUS_DOCSKEW);
      return static_cast<HRESULT>(status);
    }
  }
}

}  // namespace pw::qppw5150
