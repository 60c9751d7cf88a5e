// The colour matrix the device applies: fixed-point coefficients and the matrix of each scan mode.
#include <array>
#include <cmath>

#include "calibration/calibration.h"
#include "scan/scan_job_state.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

constexpr std::uint16_t kSignBit = 0x1000;
constexpr std::size_t kMatrixBytes = 18;

// The 32-bit build computes on the x87 unit, whose wider registers would keep
// digits a double drops and so move a truncated thousandth; every step of the
// arithmetic is rounded to double as the coefficients are defined.
double AsDouble(double value) {
  volatile double rounded = value;
  return rounded;
}

using Matrix = std::array<double, 9>;

constexpr double kLumaR = 0.299;
constexpr double kLumaG = 0.587;
constexpr double kLumaB = 0.114;
// Scales of the two colour differences of ITU-R BT.601.
constexpr double kCbScale = 0.7132667617689015;
constexpr double kCrScale = 0.5643340857787811;

Matrix YccMatrix() {
  return {kLumaR,
          kLumaG,
          kLumaB,
          AsDouble(AsDouble(1 - kLumaR) * kCbScale),
          AsDouble(-kLumaG * kCbScale),
          AsDouble(-kLumaB * kCbScale),
          AsDouble(-kLumaR * kCrScale),
          AsDouble(-kLumaG * kCrScale),
          AsDouble(AsDouble(1 - kLumaB) * kCrScale)};
}

Matrix GreyMatrix() { return {kLumaR, kLumaG, kLumaB, kLumaR, kLumaG, kLumaB, kLumaR, kLumaG, kLumaB}; }

Matrix IdentityMatrix() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

Matrix MatrixFor(const ScanParameter& p) {
  if (p.ScanMode == pw5150::kScanModeYcc) return YccMatrix();
  if (p.ScanMode <= 2 && p.ColorFilter == 0) return GreyMatrix();
  return IdentityMatrix();
}

}  // namespace

std::uint16_t EncodeMatrixCoefficient(double x) {
  std::uint16_t sign = 0;
  if (x < 0) {
    sign = kSignBit;
    x = -x;
  }
  const auto integer = static_cast<std::uint32_t>(std::fmod(std::floor(x), 4.0));
  const auto thousandths = static_cast<std::uint32_t>(AsDouble(std::fmod(x, 1.0) * 1000));
  return static_cast<std::uint16_t>(sign | (integer << 10) | thousandths);
}

bool SendColorMatrix(IoObject& io, const CScanner&, const ScanJobState& job) {
  const Matrix matrix = MatrixFor(job.IOScanParameter);
  std::array<std::uint8_t, kMatrixBytes> wire{};
  for (std::size_t i = 0; i < matrix.size(); ++i) {
    const std::uint16_t coefficient = EncodeMatrixCoefficient(matrix[i]);
    wire[2 * i] = static_cast<std::uint8_t>(coefficient >> 8);
    wire[2 * i + 1] = static_cast<std::uint8_t>(coefficient);
  }
  return io.Send(wire.data(), wire.size(), data_type::kColourMatrix, 0);
}

}  // namespace pw::engine
