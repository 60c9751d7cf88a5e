// The engine binding's last error: the engine's status read after a failed call and mapped to a driver code.
#include "lld/corvane_oem.h"
#include "lld/engine_error_map.h"
#include "lld/lld_errors.h"

namespace pw::lld {

bool CCorVaneOEM::UpdateLastError() {
  EngineUse use(gate_);
  std::int32_t number = 2999;
  bool read = true;  // stays true when no status export is bound
  if (use && exports_.GetScannerStatusEx != nullptr) {
    std::uint8_t unused[3] = {};
    std::uint32_t error = 0;
    read = exports_.GetScannerStatusEx(&unused[0], &unused[1], &unused[2], &error) != 0;
    if (read) {
      number = static_cast<std::int32_t>(error);
      // Numbers below 2000 are status bytes.
      if (number >= 0 && number < 2000) number = number <= 0xFF ? MapStatusByte(static_cast<std::uint8_t>(number)) : 2999;
    }
  } else if (use && exports_.GetScannerStatus != nullptr) {
    std::uint8_t status[4] = {};
    read = exports_.GetScannerStatus(&status[0], &status[1], &status[2], &status[3]) != 0;
    if (read) number = MapStatusByte(status[3]);
  }
  if (read) last_engine_error_ = number;
  last_error_ = MapEngineError(last_engine_error_);
  return true;
}

bool CCorVaneOEM::Fail() {
  UpdateLastError();
  if (last_error_ == LLD_OK) last_error_ = LLD_E_UNEXPECTED;
  return false;
}

bool CCorVaneOEM::NotLoaded() {
  last_error_ = LLD_E_CANNOT_CONNECT;
  return false;
}

bool CCorVaneOEM::Missing() {
  last_error_ = LLD_E_NOT_IMPLEMENTED;
  return false;
}

}  // namespace pw::lld
