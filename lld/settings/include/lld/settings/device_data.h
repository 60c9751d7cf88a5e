// The scanner's device data that every settings object of the process shares.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "pw5150/ability.h"
#include "pw5150/nvm_data.h"

namespace pw::lld {

inline constexpr std::size_t kNetworkBlockSize = 4231;
using NetworkBlock = std::array<std::uint8_t, kNetworkBlockSize>;

// Minimum, maximum and default minutes of a power timer.
struct TimeoutRange {
  std::uint16_t minimum;
  std::uint16_t maximum;
  std::uint16_t defaultValue;
};

// One copy per process. The HAL's button thread and a client may work through
// two handles of one process on two threads, so every read and replacement is
// made whole under one lock; callers get copies, never references.
class DeviceData {
 public:
  static DeviceData& Instance();

  struct Snapshot {
    pw5150::ScannerAbilityEx ability;
    pw5150::NVMData nvm;
  };
  // The ability and NVRAM copies as one consistent pair.
  Snapshot Take() const;

  void Store(const pw5150::ScannerAbilityEx& ability, const pw5150::NVMData& nvm, const NetworkBlock& network);
  pw5150::ScannerAbilityEx Ability() const;
  pw5150::NVMData Nvm() const;
  void SetNvm(const pw5150::NVMData& nvm);
  void SetPowerSavingTime(std::uint16_t minutes);
  void SetPowerOffTime(std::uint16_t minutes);
  NetworkBlock Network() const;
  void SetNetwork(const NetworkBlock& network);
  bool Initialized() const;
  void SetInitialized();
  TimeoutRange SleepRange() const;
  TimeoutRange OffRange() const;
  void SetSleepRange(const TimeoutRange& range);
  void SetOffRange(const TimeoutRange& range);
  // Back to the state of a process that opened no device (for tests).
  void Clear();

 private:
  DeviceData() { Clear(); }

  mutable std::mutex mutex_;
  pw5150::ScannerAbilityEx ability_{};
  pw5150::NVMData nvm_{};
  NetworkBlock network_{};
  bool initialized_ = false;
  TimeoutRange sleep_{};
  TimeoutRange off_{};
};

}  // namespace pw::lld
