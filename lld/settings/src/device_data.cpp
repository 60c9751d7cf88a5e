// The scanner's device data that every settings object of the process shares.
#include "lld/settings/device_data.h"

namespace pw::lld {

// A function-local static is created on the first call and shared by every caller, and C++ makes
// that initialisation thread-safe.
DeviceData& DeviceData::Instance() {
  static DeviceData data;
  return data;
}

// All three blocks are replaced under one lock, so a reader never sees a mix of old and new
// blocks. The initialized flag and the ranges are left unchanged.
void DeviceData::Store(const pw5150::ScannerAbilityEx& ability, const pw5150::NVMData& nvm,
                       const NetworkBlock& network) {
  std::lock_guard lock(mutex_);
  ability_ = ability;
  nvm_ = nvm;
  network_ = network;
}

// Ability and NVM data come from the same locked moment, which two separate Ability() and Nvm()
// calls cannot promise.
DeviceData::Snapshot DeviceData::Take() const {
  std::lock_guard lock(mutex_);
  return {ability_, nvm_};
}

pw5150::ScannerAbilityEx DeviceData::Ability() const {
  std::lock_guard lock(mutex_);
  return ability_;
}

pw5150::NVMData DeviceData::Nvm() const {
  std::lock_guard lock(mutex_);
  return nvm_;
}

void DeviceData::SetNvm(const pw5150::NVMData& nvm) {
  std::lock_guard lock(mutex_);
  nvm_ = nvm;
}

// Changes one field under the lock, keeping the rest of the NVM block as it is.
void DeviceData::SetPowerSavingTime(std::uint16_t minutes) {
  std::lock_guard lock(mutex_);
  nvm_.PowerSavingTime = minutes;
}

void DeviceData::SetPowerOffTime(std::uint16_t minutes) {
  std::lock_guard lock(mutex_);
  nvm_.PowerOffTime = minutes;
}

NetworkBlock DeviceData::Network() const {
  std::lock_guard lock(mutex_);
  return network_;
}

void DeviceData::SetNetwork(const NetworkBlock& network) {
  std::lock_guard lock(mutex_);
  network_ = network;
}

bool DeviceData::Initialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

void DeviceData::SetInitialized() {
  std::lock_guard lock(mutex_);
  initialized_ = true;
}

TimeoutRange DeviceData::SleepRange() const {
  std::lock_guard lock(mutex_);
  return sleep_;
}

TimeoutRange DeviceData::OffRange() const {
  std::lock_guard lock(mutex_);
  return off_;
}

void DeviceData::SetSleepRange(const TimeoutRange& range) {
  std::lock_guard lock(mutex_);
  sleep_ = range;
}

void DeviceData::SetOffRange(const TimeoutRange& range) {
  std::lock_guard lock(mutex_);
  off_ = range;
}

// Empties all three blocks, clears initialized until SetInitialized is called again, and resets
// both ranges to these fixed values.
void DeviceData::Clear() {
  std::lock_guard lock(mutex_);
  ability_ = {};
  nvm_ = {};
  network_ = {};
  initialized_ = false;
  sleep_ = {0, 240, 15};
  off_ = {0, 4320, 0};
}

}  // namespace pw::lld
