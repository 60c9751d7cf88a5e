// The engine binding's thin wrappers: ability, cancel, NVRAM, timers, lamp, window, gamma, background, feeder and buttons.
#include <cstring>

#include "lld/corvane_oem.h"
#include "lld/engine_device_name.h"
#include "lld/lld_errors.h"

namespace pw::lld {

// The ability record is read into a local first, so ability_ and the caller's copy change only
// when the engine call succeeds. A null ability still refreshes ability_.
bool CCorVaneOEM::Inquiry(pw5150::ScannerAbilityEx* ability) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  pw5150::ScannerAbilityEx record{};
  if (exports_.GetScannerAbilityEx(&record) == 0) return Fail();
  ability_ = record;
  if (ability != nullptr) *ability = record;
  return true;
}

// When the engine is not loaded, scan_started_ is still cleared, so the driver never keeps
// believing a scan runs. A failed DoCancel stops the release only if the refreshed status maps to
// an error; if it maps to LLD_OK the scan is stopped as usual. StopScan's own result is not
// checked.
bool CCorVaneOEM::ReleaseUnit() {
  EngineUse use(gate_);
  if (!use) {
    last_error_ = LLD_E_CANNOT_CONNECT;
    scan_started_ = false;
    return false;
  }
  if (exports_.DoCancel != nullptr && exports_.DoCancel() == 0) {
    UpdateLastError();
    if (last_error_ != LLD_OK) return false;
  }
  scan_started_ = false;
  exports_.StopScan();
  return true;
}

// As in Inquiry, the caller's record is written only after a successful read.
bool CCorVaneOEM::ReadNVRAM(pw5150::NVMData* record) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  pw5150::NVMData read{};
  if (exports_.ReadNVMData(&read) == 0) return Fail();
  if (record != nullptr) *record = read;
  return true;
}

// The whole-record SetNVRAMValue is preferred when bound; otherwise the required WriteNVMData is
// used. `sent != 0 || Fail()` returns true on success; on failure, Fail records the engine's error
// and returns false.
bool CCorVaneOEM::SendNVRAM(const pw5150::NVMData& record) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  const int sent = exports_.SetNVRAMValue != nullptr
                       ? exports_.SetNVRAMValue(&record, sizeof record, pw5150::kNvramTagWholeRecord)
                       : exports_.WriteNVMData(&record);
  return sent != 0 || Fail();
}

// SetPowerSavingTime is optional; SetPowerSaveTime is required when the exports are bound, so the
// fallback is always present.
bool CCorVaneOEM::SendPowerSavingTime(std::uint16_t minutes) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  const int sent = exports_.SetPowerSavingTime != nullptr ? exports_.SetPowerSavingTime(minutes)
                                                          : exports_.SetPowerSaveTime(minutes);
  return sent != 0 || Fail();
}

// An engine without SendPowerOffTime counts as success, and nothing is sent.
bool CCorVaneOEM::SendPowerOffTime(std::uint16_t minutes) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  if (exports_.SendPowerOffTime == nullptr) return true;
  return exports_.SendPowerOffTime(minutes) != 0 || Fail();
}

// A missing lamp export leaves LLD_E_NOT_IMPLEMENTED as the last error, unlike SendPowerOffTime,
// which treats an absent export as success.
bool CCorVaneOEM::LampControl(bool on) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  const auto lamp = on ? exports_.LampOn : exports_.LampOff;
  if (lamp == nullptr) return Missing();
  return lamp() != 0 || Fail();
}

// window_ and window_set_ are stored before the engine is asked, so they stay set even when the
// engine refuses the window. job_open_ is set only on success. The engine gets a copy whose
// background lines are zeroed for ScanMethod 0, while window_ keeps the caller's value.
bool CCorVaneOEM::SetWindow(const WindowDescription& window) {
  // The image reads use the copy under the same lock.
  std::lock_guard lock(engine_lock_);
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  window_ = window;
  window_set_ = true;
  pw5150::ScanParameter parameter = window.ScanParameter;
  // The flatbed has no background lines.
  if (parameter.ScanMethod == 0) parameter.byBackgroundLines = 0;
  // A lamp that is not ready yet makes the engine refuse the window with
  // "warming up". That answer ends the job at once; the client reads again
  // until the lamp is ready, so no caller of the driver is held while it warms.
  if (exports_.SetScanParameter(&parameter) == 0) return Fail();
  job_open_ = true;
  return true;
}

// Channels go out as 1, 2, 3 for red, green, blue. The first failure stops the sequence, so
// earlier channels may already be in the scanner.
bool CCorVaneOEM::SendGammaTables(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                                  std::uint32_t size) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  const int length = static_cast<int>(size);
  if (exports_.SetGammaTable(red, 1, length) == 0) return Fail();
  if (exports_.SetGammaTable(green, 2, length) == 0) return Fail();
  if (exports_.SetGammaTable(blue, 3, length) == 0) return Fail();
  return true;
}

// The buffer is checked before the export, so a null buffer reports LLD_E_WRONG_PARAMETER even on
// engines without GetBackgroundRaster.
bool CCorVaneOEM::ReadBackground(std::uint8_t* buffer, std::uint32_t size) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  if (buffer == nullptr || size == 0) {
    last_error_ = LLD_E_WRONG_PARAMETER;
    return false;
  }
  if (exports_.GetBackgroundRaster == nullptr) return Missing();
  return exports_.GetBackgroundRaster(buffer, size) != 0 || Fail();
}

// Without GetADFStatus the byte is 1. Through ReadPaperSensor's bit 0, that reads as paper
// present.
bool CCorVaneOEM::MediaCheck(std::uint8_t* status) {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  std::uint8_t byte = 0xFF;
  if (exports_.GetADFStatus == nullptr) {
    byte = 1;
  } else if (exports_.GetADFStatus(&byte) == 0) {
    return Fail();
  }
  if (status != nullptr) *status = byte;
  return true;
}

// engine_lock_ is held around MediaCheck, which takes its own gate use. Only bit 0 is reported: a
// byte of 0x03 gives 1, and 0x02 gives 0.
bool CCorVaneOEM::ReadPaperSensor(std::uint8_t* paper) {
  std::lock_guard lock(engine_lock_);
  std::uint8_t byte = 0;
  if (!MediaCheck(&byte)) return false;
  if (paper != nullptr) *paper = (byte & 0x01) != 0 ? 1 : 0;
  return true;
}

// Network device paths return true without touching the buttons, so buttons_ready_ keeps its
// earlier value. ResetPushButton runs only after InitialButton succeeds.
bool CCorVaneOEM::InitButtons() {
  EngineUse use(gate_);
  if (!use) return NotLoaded();
  if (IsNetworkDevicePath(last_device_path_)) return true;
  pw5150::ButtonInfo info{};
  if (exports_.InitialButton(&info) == 0 || exports_.ResetPushButton() == 0) return Fail();
  buttons_ready_ = true;
  return true;
}

}  // namespace pw::lld
