// The engine binding's job-level calls: tagged NVRAM writes, scan-length tuning and the end of a job.
#include "lld/corvane_oem.h"
#include "lld/lld_errors.h"

namespace pw::lld {

bool CCorVaneOEM::SendNvramField(const void* buffer, std::uint32_t size, std::uint32_t tag) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  if (exports_.SetNVRAMValue == nullptr) return Missing();
  // Answers true when the engine call succeeds; otherwise the answer is Fail()'s, which records
  // the mapped engine status.
  return exports_.SetNVRAMValue(buffer, size, tag) != 0 || Fail();
}

bool CCorVaneOEM::TuneScanLength(std::uint16_t lines, std::uint8_t portion) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  if (exports_.TuneScanLength == nullptr) return Missing();
  return exports_.TuneScanLength(1, lines, portion) != 0 || Fail();
}

bool CCorVaneOEM::InitializeProfiles() {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  if (exports_.InitializeScanProfileList == nullptr) return Missing();
  return exports_.InitializeScanProfileList() != 0 || Fail();
}

// The scan is stopped only if one was started. job_open_ is cleared even when EndScanJob is not
// exported, so a later button poll may set the buttons up; without an engine nothing changes.
void CCorVaneOEM::EndJob() {
  std::lock_guard lock(engine_lock_);
  EngineUse use(gate_);
  if (!use) return;
  if (scan_started_) {
    scan_started_ = false;
    exports_.StopScan();
  }
  if (exports_.EndScanJob != nullptr) exports_.EndScanJob();
  job_open_ = false;
}

}  // namespace pw::lld
