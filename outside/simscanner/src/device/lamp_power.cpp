// Lamp states and the idle timers.
#include "device/lamp_power.h"

namespace pw::simscanner {

// Each status read while warming counts down once. The read that brings the count to zero makes
// the lamp ready and already reports 1. For example, ForceWarmup(2) sets the count to 3, so the
// reads return 2, 2, 1.
std::uint8_t LampPower::ReadStatus() {
  switch (lamp_) {
    case Lamp::Off: return 0;
    case Lamp::Ready:
    case Lamp::Dim: return 1;
    case Lamp::Warming:
      if (warmup_left_ > 0) --warmup_left_;
      if (warmup_left_ == 0) {
        lamp_ = Lamp::Ready;
        return 1;
      }
      return 2;
  }
  return 0;
}

bool LampPower::Command(std::uint8_t value) {
  switch (value) {
    case 0:
      lamp_ = Lamp::Off;
      return true;
    case 1:
      // Switching on starts a warm-up only from off. A dimmed lamp becomes ready at once, and a
      // lamp that is warming or ready is left as it is.
      if (lamp_ == Lamp::Off) ForceWarmup(warmup_reads_);
      else if (lamp_ == Lamp::Dim) lamp_ = Lamp::Ready;
      return true;
    case 5:
      // Dimming never cuts short a warm-up in progress.
      if (lamp_ != Lamp::Warming) lamp_ = Lamp::Dim;
      return true;
    default:
      return false;
  }
}

bool LampPower::ReadyForScan() {
  // An unlit lamp starts warming here, so unless warmup_reads is 0 the first SCAN reports warming
  // up.
  if (lamp_ == Lamp::Off) ForceWarmup(warmup_reads_);
  return lamp_ == Lamp::Ready || lamp_ == Lamp::Dim;
}

void LampPower::ForceWarmup(std::uint32_t reads) {
  if (reads == 0) {
    lamp_ = Lamp::Ready;
    return;
  }
  lamp_ = Lamp::Warming;
  warmup_left_ = reads + 1;  // the read that finds it ready counts too
}

void LampPower::Activity() {
  idle_minutes_ = 0;
  sleeping_ = false;
}

bool LampPower::AdvanceIdle(std::uint32_t minutes, std::uint16_t power_saving, std::uint16_t power_off) {
  idle_minutes_ += minutes;
  // A power-saving time of 0 never puts the device to sleep. Sleep turns the lamp off, so the next
  // scan needs a warm-up.
  if (power_saving != 0 && idle_minutes_ >= power_saving) {
    sleeping_ = true;
    lamp_ = Lamp::Off;
  }
  return power_off != 0 && idle_minutes_ >= power_off;
}

void LampPower::Reset() {
  lamp_ = Lamp::Off;
  warmup_left_ = 0;
  sleeping_ = false;
  idle_minutes_ = 0;
}

}  // namespace pw::simscanner
