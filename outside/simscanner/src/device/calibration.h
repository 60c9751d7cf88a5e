// Calibration of the simulated PW5150: the format, the white-reference image the host
// computes shading gains from, the shading tables it sends back, and the device's own
// calibration step with its progress.
//
// Format (32 bytes): W = the pixels of the current window (5160 without one), one byte
// per sample, L = 24 lines, state 0 (the host must calibrate every scan), flags 0x01
// (three shading planes), targets 240 for each channel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pw::simscanner {

inline constexpr std::uint32_t kCalibrationLines = 24;
inline constexpr std::uint8_t kCalibrationTarget = 240;

class Calibration {
 public:
  explicit Calibration(std::uint32_t busy_polls) : busy_polls_(busy_polls) {}

  void SetWidth(std::uint32_t pixels) { width_ = pixels == 0 ? 5160 : pixels; }
  std::uint32_t width() const { return width_; }
  std::array<std::uint8_t, 32> Format() const;
  std::uint32_t ImageBytes() const { return width_ * kCalibrationLines; }
  // The white reference: samples 200..230, different per column, line and channel.
  void Image(std::uint8_t* out, std::uint32_t size) const;
  // A shading plane: qualifier 0, 1 or 2 and 2 × W bytes; false otherwise.
  bool StoreShading(std::uint16_t plane, const std::uint8_t* data, std::uint32_t size);
  const std::vector<std::uint8_t>& Shading(std::uint16_t plane) const { return shading_[plane % 3]; }

  // The device's own calibration: started by SEND 0x60, polled by READ 0x6D, whose
  // byte 0 stays 1 for `busy_polls` polls and then reads 0 (done).
  void Start() { remaining_ = busy_polls_ + 1; running_ = true; }
  // Returns the step status byte; true in `finished` when this poll completed it.
  std::uint8_t Poll(bool& finished);
  bool running() const { return running_; }
  void Reset() { running_ = false; remaining_ = 0; }

 private:
  std::uint32_t busy_polls_;
  std::uint32_t width_ = 5160;
  std::array<std::vector<std::uint8_t>, 3> shading_;
  std::uint32_t remaining_ = 0;
  bool running_ = false;
};

}  // namespace pw::simscanner
