// Calibration format, reference image, shading store and the device calibration step.
#include "device/calibration.h"

#include "device/big_endian.h"

namespace pw::simscanner {

// Bytes 0-1 hold the width big-endian, byte 2 is 1, byte 3 is 24 lines, byte 4 is state 0 and byte
// 5 is flags 0x01. Bytes 9 to 14 hold three 16-bit targets of 240, and the rest stays zero.
std::array<std::uint8_t, 32> Calibration::Format() const {
  std::array<std::uint8_t, 32> f{};
  PutBe16(&f[0], width_);
  f[2] = 1;
  f[3] = kCalibrationLines;
  f[4] = 0;
  f[5] = 0x01;
  for (int c = 0; c < 3; ++c) PutBe16(&f[9 + 2 * c], kCalibrationTarget);
  return f;
}

void Calibration::Image(std::uint8_t* out, std::uint32_t size) const {
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint32_t column = i % width_;
    const std::uint32_t line = i / width_;
    out[i] = static_cast<std::uint8_t>(200 + (column * 7 + line * 3) % 31);
  }
}

bool Calibration::StoreShading(std::uint16_t plane, const std::uint8_t* data, std::uint32_t size) {
  // Takes only planes 0 to 2 and exactly twice the width in bytes, e.g. 10320 bytes for 5160
  // pixels.
  if (plane > 2 || size != 2 * width_) return false;
  shading_[plane].assign(data, data + size);
  return true;
}

// Start sets remaining_ to busy_polls + 1, so with busy_polls 2 the polls return 1, 1, then 0 with
// finished set. Later polls return 0 without finished.
std::uint8_t Calibration::Poll(bool& finished) {
  finished = false;
  if (!running_) return 0;
  if (remaining_ > 0) --remaining_;
  if (remaining_ == 0) {
    running_ = false;
    finished = true;
    return 0;
  }
  return 1;
}

}  // namespace pw::simscanner
