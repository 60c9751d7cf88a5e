// The lamp and the power timers of the simulated PW5150.
//
// Warm-up advances with the host's lamp-status reads (data type 0xA0) rather than
// with the clock, so a test sees the same sequence every time: after "lamp on" the
// status reads 2 (warming up) for `warmup_reads` reads, then 1 (ready). Idle time
// is simulated the same way: the control interface advances it.
#pragma once

#include <cstdint>

namespace pw::simscanner {

class LampPower {
 public:
  explicit LampPower(std::uint32_t warmup_reads) : warmup_reads_(warmup_reads) {}

  enum class Lamp : std::uint8_t { Off, Warming, Ready, Dim };

  // The lamp status byte: 0 off, 1 ready (also when dimmed), 2 warming up.
  std::uint8_t ReadStatus();
  // The lamp command byte: 0 off, 1 on, 5 dim; false for any other value.
  bool Command(std::uint8_t value);
  // SCAN needs the lamp: an unlit lamp starts warming; true when it is ready.
  bool ReadyForScan();
  // Forces a warm-up of `reads` status reads (the "lamp not ready" fault).
  void ForceWarmup(std::uint32_t reads);

  // Any command from the host ends the idle time and wakes a sleeping device.
  void Activity();
  // Advances the idle time; the device sleeps (lamp off) after the power-saving time
  // and switches itself off after the power-off time (0 = never). Returns true when
  // it switched off.
  bool AdvanceIdle(std::uint32_t minutes, std::uint16_t power_saving, std::uint16_t power_off);

  Lamp lamp() const { return lamp_; }
  bool sleeping() const { return sleeping_; }
  std::uint32_t idle_minutes() const { return idle_minutes_; }
  void Reset();

 private:
  std::uint32_t warmup_reads_;
  Lamp lamp_ = Lamp::Off;
  std::uint32_t warmup_left_ = 0;
  bool sleeping_ = false;
  std::uint32_t idle_minutes_ = 0;
};

}  // namespace pw::simscanner
