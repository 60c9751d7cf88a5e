// The engine-wide data that the life-cycle exports load, reset and release.
//
// One instance per process. InitializeDriver resets it, LoadScannerData fills
// the scanner's part, TerminateDriver releases it. Like the device list it is
// changed only by the life-cycle exports, which callers do not run beside
// device exports.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/inquiry_view.h"
#include "model/scan_parameter.h"
#include "pw5150/nvm_data.h"
#include "transport/os_wrappers.h"

namespace pw::engine {

inline constexpr std::size_t kAccessoryStatusSize = 8;
inline constexpr std::size_t kGammaTableCount = 8;
inline constexpr std::size_t kGammaTableSize = 256;

using GammaTable = std::array<std::uint8_t, kGammaTableSize>;

struct EngineState {
  // INQUIRY data of the open scanner (the model reads it through inquiry_view.h).
  std::array<std::uint8_t, kInquiryCacheSize> inquiry{};
  // READ(10) data type 0x64; bit 0 of byte 0: the ADF is usable.
  std::array<std::uint8_t, kAccessoryStatusSize> accessory_status{};
  // NVMData as read at open, in host order (zero for models that keep no formal name there).
  pw5150::NVMData nvm{};

  // Ultrasonic multifeed concern areas: the count the device announces, and
  // one slot per index when the device takes them (an empty vector: empty slot).
  std::uint8_t concern_area_count = 0;
  std::vector<std::vector<std::uint8_t>> concern_areas;

  // The device calibration step that GetLastStatusCode drives.
  bool calibration_started = false;
  bool calibration_done = false;
  // The poll that started the device calibration holds the access lock until it
  // ends; a restart while it runs reuses that bracket instead of opening another.
  bool calibration_holds_lock = false;

  // The transport's answers, kept for the scan and read side.
  bool endorser_active = false;
  bool has_endorser = false;

  std::array<GammaTable, kGammaTableCount> gamma_tables{};

  // The scan parameters the caller stored live in the scan job's state (scan/scan_job_state.h).

  // Scan-job synchronisation, made by InitializeDriver and gone after TerminateDriver.
  std::unique_ptr<os::AutoEvent> job_event;
  std::unique_ptr<os::Mutex> job_mutex;
  std::unique_ptr<os::CriticalSection> job_lock;
};

EngineState& Engine();

// The byte 0 bit of AccessoryStatus that marks the ADF usable.
inline constexpr std::uint8_t kAccessoryAdfUsable = 0x01;

}  // namespace pw::engine
