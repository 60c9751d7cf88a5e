// Keeps the NVRAM image on disk and changes its counters.
#include "device/nvram.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>
#include <vector>

#include "device/big_endian.h"
#include "platform/root.h"

namespace pw::simscanner {

namespace {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// False when the image could not be kept; the old file then stays as it was.
bool WriteFileAtomically(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path temp = path.string() + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.flush();
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace

Nvram::Nvram(const std::string& serial) {
  const std::string name = platform::EncodeNameComponent(serial);
  folder_ = platform::AreaFolder(platform::Area::Data) / "simscanner" / (name.empty() ? "_" : name);
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::vector<std::uint8_t> saved = ReadFile(folder_ / "nvram.bin");
  if (saved.size() == kNvramSize) {
    std::memcpy(data_.data(), saved.data(), kNvramSize);
  } else {
    FactoryImage(serial);
    Save();
  }
  const std::vector<std::uint8_t> oem = ReadFile(folder_ / "oem.bin");
  if (oem.size() == kOemBlockSize) std::memcpy(oem_.data(), oem.data(), kOemBlockSize);
  const std::vector<std::uint8_t> cal = ReadFile(folder_ / "calibration.bin");
  calibrated_ = cal.size() == 1 && cal[0] == 1;
}

void Nvram::FactoryImage(const std::string& serial) {
  data_.fill(0);
  PutBe16(&data_[28], 1);     // born 2026-01-15
  PutBe16(&data_[30], 15);
  PutBe16(&data_[32], 2026);
  PutBe16(&data_[40], 1000);  // magnifications, 100.0 %
  PutBe16(&data_[42], 1000);
  data_[44] = 1;              // CCD type
  std::memcpy(&data_[nvram::kSerial], serial.data(), std::min<std::size_t>(serial.size(), 23));
  PutBe16(&data_[nvram::kPowerSavingTime], 15);
  std::memcpy(&data_[86], "PW5150", 6);  // identify info
  data_[121] = 2;             // buttons
  PutBe16(&data_[nvram::kPowerOffTime], 240);
}

void Nvram::Save() { kept_ = WriteFileAtomically(folder_ / "nvram.bin", data_.data(), kNvramSize) && kept_; }

void Nvram::Write(const std::uint8_t* data) {
  std::memcpy(data_.data(), data, kNvramSize);
  Save();
}

void Nvram::WriteOem(const std::uint8_t* data) {
  std::memcpy(oem_.data(), data, kOemBlockSize);
  kept_ = WriteFileAtomically(folder_ / "oem.bin", oem_.data(), kOemBlockSize) && kept_;
}

void Nvram::SetCalibrated(bool calibrated) {
  calibrated_ = calibrated;
  const std::uint8_t byte = calibrated ? 1 : 0;
  kept_ = WriteFileAtomically(folder_ / "calibration.bin", &byte, 1) && kept_;
}

std::uint32_t Nvram::Counter(std::size_t offset) const { return Be32(&data_[offset]); }
std::uint16_t Nvram::Word(std::size_t offset) const { return Be16(&data_[offset]); }

void Nvram::Add(std::size_t counter_offset, std::uint32_t amount) {
  PutBe32(&data_[counter_offset], Counter(counter_offset) + amount);
  Save();
}

void Nvram::SetWord(std::size_t offset, std::uint16_t value) {
  PutBe16(&data_[offset], value);
  Save();
}

void Nvram::MarkFirstScan() {
  if (Word(nvram::kFirstScanMonth) != 0) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  PutBe16(&data_[nvram::kFirstScanMonth], static_cast<std::uint16_t>(local.tm_mon + 1));
  PutBe16(&data_[nvram::kFirstScanMonth + 2], static_cast<std::uint16_t>(local.tm_mday));
  PutBe16(&data_[nvram::kFirstScanMonth + 4], static_cast<std::uint16_t>(local.tm_year + 1900));
  Save();
}

}  // namespace pw::simscanner
