// The small memories of the simulated PW5150 that the host writes and reads back:
// network values, the scan profile list, tagged values, flash, and the last value of
// each set-up transfer (gamma, matrix, LED, date and time ...).
//
// Network values live in memory only and are never shown by the control interface:
// they may hold a Wi-Fi key.
#pragma once

#include <cstdint>
#include <optional>
#include <map>
#include <vector>

namespace pw::simscanner {

inline constexpr std::uint32_t kProfileListLimit = 4096;
inline constexpr std::uint32_t kFlashSize = 256 * 1024;

class DataStores {
 public:
  DataStores();

  // Copies the stored bytes of (type, qualifier) into `out`, zero-padded.
  void ReadRegister(std::uint8_t type, std::uint16_t qualifier, std::uint8_t* out, std::uint32_t size) const;
  void WriteRegister(std::uint8_t type, std::uint16_t qualifier, const std::uint8_t* data, std::uint32_t size);
  const std::vector<std::uint8_t>* Register(std::uint8_t type, std::uint16_t qualifier) const;

  // Scan profiles: the information record is {bytes in use, byte limit, version 1},
  // three big-endian 32-bit values.
  void ProfileInfo(std::uint8_t* out) const;
  void ReadProfiles(std::uint8_t* out, std::uint32_t size) const;
  void WriteProfiles(const std::uint8_t* data, std::uint32_t size) { profiles_.assign(data, data + size); }
  void ClearProfiles() { profiles_.clear(); }

  // Flash is read and written sequentially; any other command rewinds it, and so
  // does a change between reading and writing (a read right after a write reads
  // back what was written).
  void RewindFlash() {
    flash_cursor_ = 0;
    flash_writing_.reset();
  }
  bool ReadFlash(std::uint8_t* out, std::uint32_t size);
  bool WriteFlash(const std::uint8_t* data, std::uint32_t size);

  void Reset();

 private:
  std::map<std::uint32_t, std::vector<std::uint8_t>> registers_;
  std::vector<std::uint8_t> profiles_;
  std::vector<std::uint8_t> flash_;
  std::uint32_t flash_cursor_ = 0;
  std::optional<bool> flash_writing_;  // the direction of the last flash command
};

}  // namespace pw::simscanner
