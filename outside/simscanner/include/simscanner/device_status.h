// A snapshot of the simulated PW5150's state for its control interface.
#pragma once

#include <cstdint>
#include <string>

namespace pw::simscanner {

struct DeviceStatus {
  bool plugged = true;
  bool sleeping = false;
  std::uint32_t feeder_sheets = 0;
  bool flatbed_loaded = false;
  bool cover_open = false;
  bool jammed = false;
  bool scanning = false;
  std::string lamp;  // "off", "warming", "ready", "dim"
  std::uint32_t idle_minutes = 0;
  std::uint32_t pending_buttons = 0;
  std::uint32_t commands = 0;  // command blocks received since start
  std::uint32_t simplex_count = 0, duplex_count = 0, flatbed_count = 0;
  std::uint32_t roller_count = 0, multifeed_count = 0, jam_count = 0;
  std::uint16_t power_saving_minutes = 0, power_off_minutes = 0;
  bool calibrated = false;
  bool nvram_kept = true;  // false: NVRAM writes could not be kept on disk
  bool held = false;       // a bulk read waits for its hold to be released
};

}  // namespace pw::simscanner
