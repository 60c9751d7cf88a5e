// The persistent 128-byte NVRAM of the simulated PW5150 and its 160-byte OEM block.
//
// Kept under <data area>/simscanner/<serial>/ as the device's own memory image:
// multi-byte numbers big-endian, as they travel on the wire.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace pw::simscanner {

inline constexpr std::size_t kNvramSize = 128;
inline constexpr std::size_t kOemBlockSize = 160;

// Byte offsets of the fields the device itself changes.
namespace nvram {
inline constexpr std::size_t kPadScanCount = 0;
inline constexpr std::size_t kAdfSimplexCount = 4;
inline constexpr std::size_t kAdfDuplexCount = 8;
inline constexpr std::size_t kFlatbedCount = 12;
inline constexpr std::size_t kFirstScanMonth = 34;
inline constexpr std::size_t kSerial = 46;
inline constexpr std::size_t kPowerSavingTime = 70;
inline constexpr std::size_t kRollerCount = 73;
inline constexpr std::size_t kMultifeedCount = 77;
inline constexpr std::size_t kJamCount = 81;
inline constexpr std::size_t kPowerOffTime = 122;
}  // namespace nvram

class Nvram {
 public:
  // Loads the image kept for `serial`, or makes the factory image when there is none
  // (or it has the wrong size). Throws FolderRefused when the serial's folder, or
  // the simulator's data folder, is another account's or a link; a folder that
  // cannot be made leaves the image in memory only.
  explicit Nvram(const std::string& serial);

  const std::array<std::uint8_t, kNvramSize>& bytes() const { return data_; }
  const std::array<std::uint8_t, kOemBlockSize>& oem() const { return oem_; }
  bool calibrated() const { return calibrated_; }

  // Each write is kept at once (write to a temporary file, then rename).
  void Write(const std::uint8_t* data);
  void WriteOem(const std::uint8_t* data);
  void SetCalibrated(bool calibrated);
  void Add(std::size_t counter_offset, std::uint32_t amount);
  std::uint32_t Counter(std::size_t offset) const;
  std::uint16_t Word(std::size_t offset) const;
  void SetWord(std::size_t offset, std::uint16_t value);
  // Sets the first-scan date from the local date when it is still 0.
  void MarkFirstScan();

  const std::filesystem::path& folder() const { return folder_; }
  // False once a write could not be kept on disk (the device goes on from memory).
  bool kept() const { return kept_; }

 private:
  void Save();
  void FactoryImage(const std::string& serial);
  std::vector<std::uint8_t> Read(const char* name) const;
  void Keep(const char* name, const std::uint8_t* data, std::size_t size);

  std::filesystem::path folder_;
  platform::UniqueFd folder_fd_;
  std::array<std::uint8_t, kNvramSize> data_{};
  std::array<std::uint8_t, kOemBlockSize> oem_{};
  bool calibrated_ = false;
  bool kept_ = true;
};

}  // namespace pw::simscanner
