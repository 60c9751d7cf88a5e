// What a test sets and reads of the fake engine library: results, records and call counts.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/cv_records.h"
#include "pw5150/pw5150.h"

namespace pw::isis::testing {

struct FakeEngineControl {
  // Plain interface.
  std::int32_t initialize_driver_result = 1;
  std::uint32_t scanner_failures = 0;  // InitializeScanner calls that fail before one succeeds
  std::uint32_t scanner_error = 2009;  // the error number they leave
  std::uint32_t last_error = 0;
  std::int32_t ability_result = 1;
  pw5150::ScannerAbilityEx ability{};
  pw5150::NVMData nvm{};
  std::int32_t set_nvram_result = 1;
  std::uint8_t adf_alignment = 0;
  std::uint32_t hard_length = 0;
  std::uint8_t lamp = 1;       // GetLightStatus's byte
  std::uint8_t calibrated = 1;  // IsCalibrationDataFileExist's byte
  // Calls seen.
  std::uint32_t initialize_scanner_calls = 0;
  std::uint32_t terminate_calls = 0;
  std::uint32_t lamp_on_calls = 0;
  std::uint32_t light_status_calls = 0;
  std::int32_t power_save_minutes = -1;
  std::uint32_t set_nvram_calls = 0;
  std::uint32_t set_nvram_tag = 0;
  std::uint32_t write_nvm_calls = 0;
  std::uint32_t general_reads = 0;
  std::uint32_t stop_scan_calls = 0;
  // The page exports.
  std::uint8_t paper = 1;                    // GetADFStatus's byte
  std::uint32_t set_parameter_failures = 0;  // SetScanParameter calls that fail before one succeeds
  std::uint32_t set_parameter_error = 2009;  // the error number they leave
  std::uint32_t start_scan_failures = 0;     // likewise for StartScan
  std::uint32_t start_scan_error = 164;
  std::int32_t reads_before_failure = -1;    // ReadScan calls that succeed before every later one fails; -1: none fails
  pw5150::ScanParameter parameter{};         // the last record SetScanParameter took
  std::uint32_t gamma_channels[8] = {};      // the channels of the SetGammaTable calls, in order
  std::uint32_t gamma_calls = 0;
  std::uint32_t read_calls = 0;
  char calls[1024] = {};  // the job and page calls, each name followed by ';'

  void Log(const char* name) {
    const std::size_t used = std::strlen(calls);
    const std::size_t size = std::strlen(name);
    if (used + size + 2 > sizeof calls) return;
    std::memcpy(calls + used, name, size);
    calls[used + size] = ';';
    calls[used + size + 1] = '\0';
  }

  // Alternative interface.
  CvAbilityRecord cv_ability{};
  std::uint32_t cv_ability_extra = 0;
  std::int32_t cv_device_result = 0;
  std::uint32_t cv_session = 0;
  std::uint32_t cv_page_bytes = 0;  // of the last CVSetParameter record
};

// The fake's own state, exported so that a test reaches it through the loaded library.
using FakeEngineFn = FakeEngineControl*(*)();
inline constexpr const char* kFakeEngineName = "FakeEngine";

}  // namespace pw::isis::testing
