// Send2DConvolutionFilter: packs the filter's coefficients for the I/O thread to send with the next scan.
#include "optional_hardware/convolution_filter.h"
#include "platform/export.h"

#include "debug_log/debug_log.h"
#include "pw5150/convolution_filter.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"

namespace pw::engine {

namespace {

// Bit 3 holds the sign and bits 0..2 the magnitude, modulo 8: 5 gives 0x5 and -3 gives 0xB. A
// magnitude above 7 keeps only its low three bits, so 9 gives 1.
std::uint8_t Nibble(std::int8_t coefficient) {
  const int c = coefficient;
  return static_cast<std::uint8_t>(c >= 0 ? (c & 7) : ((-c & 7) | 8));
}

}  // namespace

std::array<std::uint8_t, kConvolutionFilterSize> PackConvolutionFilter(const std::int8_t* coefficients) {
  std::array<std::uint8_t, kConvolutionFilterSize> filter{};
  filter[0] = 1;
  for (std::size_t k = 0; k < pw5150::kConvolutionCoefficients; ++k) {
    // Even k goes into the high nibble and odd k into the low one, so coefficients 0 and 1 share
    // byte 1 and coefficient 23 lands in byte 12.
    const int shift = k % 2 == 0 ? 4 : 0;
    // filter starts zeroed, so OR-ing each nibble into place cannot disturb its partner.
    filter[1 + k / 2] |= static_cast<std::uint8_t>(Nibble(coefficients[k]) << shift);
  }
  return filter;
}

}  // namespace pw::engine

using namespace pw::engine;

PW_EXPORT int PW_STDCALL Send2DConvolutionFilter(std::uint8_t enable, const std::int8_t* coefficients) {
  LogMessage(1, "=> Send2DConvolutionFilter");
  auto& filter = Job().features.ConvolutionFilter;
  int result = 1;
  // 0 clears the kept filter and 1 replaces it. Any other value leaves the earlier filter as it
  // was and still returns 1.
  if (enable == 0) {
    filter.fill(0);
  } else if (enable == 1) {
    if (coefficients) {
      filter = PackConvolutionFilter(coefficients);
    } else {
      // Enable 1 without coefficients keeps the earlier filter and reports a parameter error.
      SetStatusPair(kPairParameter);
      result = 0;
    }
  }
  LogMessage(1, "<= Send2DConvolutionFilter ret=%d", result);
  return result;
}
