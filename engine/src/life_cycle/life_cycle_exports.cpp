// The life-cycle exports InitializeDriver, InitializeScanner, TerminateDriver and ResetScanner.
#include <cstdint>
#include <memory>
#include <new>

#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "devices/engine_devices.h"
#include "life_cycle/scanner_data.h"
#include "platform/export.h"
#include "scan/job_hooks.h"
#include "status/status_pair.h"
#include "tagged_data/endorser_page_settings.h"

namespace pw::engine {

namespace {

// Each entry holds its own index, so every table passes a sample through unchanged (entry 200
// holds 200).
void FillIdentityGammaTables(EngineState& e) {
  for (GammaTable& table : e.gamma_tables) {
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  }
}

// Resetting an already empty pointer does nothing, so this serves both TerminateDriver and an
// InitializeDriver whose allocation failed part way.
void ReleaseJobObjects(EngineState& e) {
  e.job_lock.reset();
  e.job_mutex.reset();
  e.job_event.reset();
}

}  // namespace

}  // namespace pw::engine

using namespace pw::engine;

// The log starts first so that every later step is logged. Each call resets the job state, gamma
// tables, status pairs and calibration flags before making the job objects. It returns 1, or 0
// with the no-memory pair recorded.
PW_EXPORT int PW_STDCALL InitializeDriver() {
  StartDebugLog();
  LogMessage(1, "=> InitializeDriver ");
  InstallFrameHooks();
  EngineState& e = Engine();
  if (JobHooks().reset_job_state) JobHooks().reset_job_state();
  FillIdentityGammaTables(e);
  ClearStatusPairs();
  e.calibration_started = false;
  e.calibration_done = false;
  e.calibration_holds_lock = false;  // the transport that held it is gone
  int result = 1;
  try {
    // A second InitializeDriver without TerminateDriver makes the objects afresh.
    e.job_event = std::make_unique<os::AutoEvent>();
    e.job_mutex = std::make_unique<os::Mutex>();
    e.job_lock = std::make_unique<os::CriticalSection>();
  } catch (const std::bad_alloc&) {
    // Objects made before the throw are released too, so the three exist together or not at all.
    ReleaseJobObjects(e);
    SetStatusPair(kPairNoMemory);
    result = 0;
  }
  LogMessage(1, "<= InitializeDriver ret=%d", result);
  return result;
}

PW_EXPORT int PW_STDCALL InitializeScanner() {
  LogMessage(1, "=> InitializeScanner");
  // The && stops at the first failure: a failed list refresh skips FindScanner and
  // LoadScannerData. LoadScannerData records its own status pair when it fails.
  const int result = RefreshEngineDeviceList() && FindScanner() && LoadScannerData() ? 1 : 0;
  LogMessage(1, "<= InitializeScanner ret=%d", result);
  return result;
}

// A running scan job is ended before the device list, endorser settings and job objects go, and
// the log stops last so every step is still logged. It always returns 1.
PW_EXPORT int PW_STDCALL TerminateDriver() {
  LogMessage(1, "=> TerminateDriver");
  const JobLifeCycleHooks& jobs = JobHooks();
  // Each hook is checked before it is called, since any of them may be unset.
  if (jobs.job_active && jobs.job_active() && jobs.end_scan_job) jobs.end_scan_job();
  EngineState& e = Engine();
  e.concern_areas.clear();
  e.concern_area_count = 0;
  DestroyEngineDeviceList();
  tagged_data::ReleaseEndorserPageSettings();
  if (jobs.release_job_resources) jobs.release_job_resources();
  ReleaseJobObjects(e);
  LogMessage(1, "<= TerminateDriver ret=%d", 1);
  StopDebugLog();
  return 1;
}

// A reset is TerminateDriver, InitializeDriver and InitializeScanner in turn, each run only when
// the one before returned 1. The debug log is stopped and started again in between.
PW_EXPORT int PW_STDCALL ResetScanner(std::uint32_t /*unused*/) {
  LogMessage(1, "=> ResetScanner");
  int result = TerminateDriver();
  if (result) result = InitializeDriver();
  if (result) result = InitializeScanner();
  LogMessage(1, "<= ResetScanner ret=%d", result);
  return result;
}
