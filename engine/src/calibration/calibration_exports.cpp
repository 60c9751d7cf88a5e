// The device-calibration exports: presence, reset and the completion check that GetLastStatusCode advances.
#include "platform/export.h"
#include "pw5150/calibration.h"

#include <array>

#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "device_session/export_frame.h"
#include "status/status_pair.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

using namespace pw::engine;

namespace {
constexpr std::size_t kPresenceRecordSize = 64;
constexpr std::size_t kPresenceByte = 25;
}  // namespace

PW_EXPORT int PW_STDCALL IsCalibrationDataFileExist(std::uint8_t* exists) {
  ExportFrame frame("IsCalibrationDataFileExist");
  if (!exists) {
    frame.Fail(kPairParameter);
    return frame.Finish();
  }
  return RunDeviceExport(frame, [&](ExportFrame& f) {
    std::array<std::uint8_t, kPresenceRecordSize> record{};
    if (!f.io().Read(record.data(), record.size(), data_type::kCalibrationPresence, 0)) return false;
    *exists = record[kPresenceByte];
    return true;
  });
}

PW_EXPORT int PW_STDCALL ResetCalibrationData(std::uint16_t* passes) {
  // One pass of the device's own calibration does the whole job.
  if (passes) *passes = 1;
  EngineState& engine = Engine();
  engine.calibration_started = false;
  engine.calibration_done = false;
  return 1;
}

PW_EXPORT int PW_STDCALL DoCalibrationData() {
  LogMessage(1, "=> DoCalibrationData");
  int result = 1;
  // The device calibrates only while the caller polls GetLastStatusCode; until
  // that poll saw it complete, the answer is "still to be done".
  if (!Engine().calibration_done) {
    SetStatusPair(kPairCalibrationPending);
    result = 0;
  }
  LogMessage(1, "<= DoCalibrationData ret=%d", result);
  return result;
}
