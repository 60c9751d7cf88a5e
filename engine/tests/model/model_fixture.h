// A PW5150 model whose device parameters a test sets directly, and a bound INQUIRY cache.
#pragma once

#include <array>
#include <cstdint>

#include "model/inquiry_view.h"
#include "model/pw5150_model.h"

namespace pw::engine::testing {

class TestPW5150 : public CPW5150 {
 public:
  void SetParameters(const ScanParameter& application, const ScanParameter& device) {
    application_parameter_ = application;
    device_parameter_ = device;
  }
  void SetDuplexOption(bool on) { duplex_option_ = on; }
};

// Binds a zeroed INQUIRY cache for the test's lifetime.
class InquiryCache {
 public:
  InquiryCache() { BindInquiryCache(bytes.data()); }
  ~InquiryCache() { BindInquiryCache(nullptr); }
  void SetWord(std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
  }
  std::array<std::uint8_t, kInquiryCacheSize> bytes{};
};

}  // namespace pw::engine::testing
