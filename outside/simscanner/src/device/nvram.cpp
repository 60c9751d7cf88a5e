// Keeps the NVRAM image on disk and changes its counters.
#include "device/nvram.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "device/big_endian.h"
#include "folders/folder_file.h"
#include "folders/sim_folder.h"
#include "platform/root.h"

namespace pw::simscanner {

namespace {

// Kept files are tiny; anything larger under their names is no image of ours.
constexpr std::size_t kMaxKeptFile = 4096;

}  // namespace

// Opens the serial's folder, loads the NVRAM image or writes a factory one, then loads the OEM
// block and the calibration flag if they were kept. FolderRefused is rethrown; any other runtime
// error leaves the device working from memory.
Nvram::Nvram(const std::string& serial) {
  const std::string name = platform::EncodeNameComponent(serial);
  // An empty encoded serial is given the folder name "_" instead.
  const std::string folder_name = name.empty() ? "_" : name;
  folder_ = platform::AreaFolder(platform::Area::Data) / "simscanner" / folder_name;
  try {
    const platform::UniqueFd data = OpenSimulatorFolder(platform::Area::Data);
    // The serial's folder is this account's alone: nobody else writes its device's memory.
    folder_fd_ = OpenOwnFolder(data.get(), folder_name, 0755, folder_);
  } catch (const FolderRefused&) {
    throw;
  } catch (const std::runtime_error&) {
    kept_ = false;  // no folder to keep it in: the device goes on from memory
  }
  const std::vector<std::uint8_t> saved = Read("nvram.bin");
  // A missing file, or one of the wrong size, is replaced by the factory image, which is saved at
  // once.
  if (saved.size() == kNvramSize) {
    std::memcpy(data_.data(), saved.data(), kNvramSize);
  } else {
    FactoryImage(serial);
    Save();
  }
  const std::vector<std::uint8_t> oem = Read("oem.bin");
  // An OEM file of the wrong size is ignored, and the block keeps its initial contents.
  if (oem.size() == kOemBlockSize) std::memcpy(oem_.data(), oem.data(), kOemBlockSize);
  const std::vector<std::uint8_t> cal = Read("calibration.bin");
  // Only a one-byte file holding 1 counts as calibrated.
  calibrated_ = cal.size() == 1 && cal[0] == 1;
}

std::vector<std::uint8_t> Nvram::Read(const char* name) const {
  // Without an open folder every read is empty, which sends the constructor to the factory image.
  return folder_fd_ ? ReadFileIn(folder_fd_.get(), name, kMaxKeptFile) : std::vector<std::uint8_t>{};
}

void Nvram::Keep(const char* name, const std::uint8_t* data, std::size_t size) {
  // Once any save fails, or when there is no folder, kept_ stays false. It therefore tells whether
  // every change so far reached the disk.
  kept_ = folder_fd_ && ReplaceFileIn(folder_fd_.get(), name, data, size) && kept_;
}

// Starts from zeros, so every field not set here reads 0.
void Nvram::FactoryImage(const std::string& serial) {
  data_.fill(0);
  PutBe16(&data_[28], 1);     // born 2026-01-15
  PutBe16(&data_[30], 15);
  PutBe16(&data_[32], 2026);
  PutBe16(&data_[40], 1000);  // magnifications, 100.0 %
  PutBe16(&data_[42], 1000);
  data_[44] = 1;              // CCD type
  // The serial is cut at 23 bytes; a shorter serial leaves the rest of its field zero.
  std::memcpy(&data_[nvram::kSerial], serial.data(), std::min<std::size_t>(serial.size(), 23));
  PutBe16(&data_[nvram::kPowerSavingTime], 15);
  std::memcpy(&data_[86], "PW5150", 6);  // identify info
  data_[121] = 2;             // buttons
  PutBe16(&data_[nvram::kPowerOffTime], 240);
}

void Nvram::Save() { Keep("nvram.bin", data_.data(), kNvramSize); }

// Takes exactly kNvramSize bytes from the caller and saves the whole image.
void Nvram::Write(const std::uint8_t* data) {
  std::memcpy(data_.data(), data, kNvramSize);
  Save();
}

void Nvram::WriteOem(const std::uint8_t* data) {
  std::memcpy(oem_.data(), data, kOemBlockSize);
  Keep("oem.bin", oem_.data(), kOemBlockSize);
}

void Nvram::SetCalibrated(bool calibrated) {
  calibrated_ = calibrated;
  const std::uint8_t byte = calibrated ? 1 : 0;
  Keep("calibration.bin", &byte, 1);
}

std::uint32_t Nvram::Counter(std::size_t offset) const { return Be32(&data_[offset]); }
std::uint16_t Nvram::Word(std::size_t offset) const { return Be16(&data_[offset]); }

// Counters are big-endian 32-bit values that wrap on unsigned overflow. Each increment is saved to
// disk at once.
void Nvram::Add(std::size_t counter_offset, std::uint32_t amount) {
  PutBe32(&data_[counter_offset], Counter(counter_offset) + amount);
  Save();
}

void Nvram::SetWord(std::size_t offset, std::uint16_t value) {
  PutBe16(&data_[offset], value);
  Save();
}

void Nvram::MarkFirstScan() {
  // The date is written only once; a nonzero month means a first scan is already recorded.
  if (Word(nvram::kFirstScanMonth) != 0) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0, so it is stored plus 1, and tm_year counts from 1900, so 1900 is added
  // back.
  PutBe16(&data_[nvram::kFirstScanMonth], static_cast<std::uint16_t>(local.tm_mon + 1));
  PutBe16(&data_[nvram::kFirstScanMonth + 2], static_cast<std::uint16_t>(local.tm_mday));
  PutBe16(&data_[nvram::kFirstScanMonth + 4], static_cast<std::uint16_t>(local.tm_year + 1900));
  Save();
}

}  // namespace pw::simscanner
