// A PW5150 model whose device parameters a test sets directly, a bound INQUIRY cache, and job builders.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "model/color_transfer_type.h"
#include "model/inquiry_view.h"
#include "model/pw5150_model.h"
#include "platform/registry/key.h"
#include "platform/win_error.h"
#include "pw5150/nvm_data.h"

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

// The INQUIRY values the model reads, as a PW5150 reports them: pixel
// multiples 4 for colour and grey, 8 for line art and halftone, five
// halftone patterns on tables 0..4, background lines with every page, duplex
// lines interleaved one by one, an 8.6 x 14 inch feeder.
class Pw5150Inquiry : public InquiryCache {
 public:
  Pw5150Inquiry() {
    bytes[54] = 4;  // colour
    bytes[55] = 4;  // grey
    bytes[56] = 8;  // 4-bit grey
    bytes[57] = 8;  // line art
    bytes[58] = 8;  // halftone
    bytes[59] = 8;  // diffusion
    bytes[63] = 5;  // halftone patterns
    for (std::uint8_t i = 1; i <= 5; ++i) bytes[64 + i] = i;
    SetWord(85, 2580);  // ADFMaxWidth
    SetWord(87, 4200);  // ADFMaxLength
    bytes[95] = 0x04;
    SetWord(142, 1);
  }
};

// A job of `mode`/`bits` at xres x yres over a window of `width` x `length`
// (1/300 inch) from `left`, with the pixel and line counts it asks for.
inline ScanParameter Job(std::uint8_t mode, std::uint8_t bits, std::uint8_t method, std::uint16_t xres,
                         std::uint16_t yres, std::uint16_t width, std::uint32_t length, std::uint16_t left = 0) {
  ScanParameter p{};
  p.ScanMode = mode;
  p.BitPerPixel = bits;
  p.ScanMethod = method;
  p.XRes = xres;
  p.YRes = yres;
  p.Left = left;
  p.Width = width;
  p.PixelNum = static_cast<std::uint16_t>(std::uint32_t{xres} * width / 300);
  p.Length = static_cast<std::uint16_t>(length);
  p.HiWordLength = static_cast<std::uint16_t>(length >> 16);
  const std::uint64_t lines = std::uint64_t{yres} * length / 300;
  p.LineNum = static_cast<std::uint16_t>(lines);
  p.HiWordLineNum = static_cast<std::uint16_t>(lines >> 16);
  return p;
}

// A table case's `name` as a test name: letters and digits, the rest '_'.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* s = info.param.name; *s; ++s) name += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
  return name;
}

inline void SetLengthUnknown(ScanParameter& p) {
  p.LineNum = p.HiWordLineNum = p.Length = p.HiWordLength = 0xFFFF;
}

// The feeder edge offsets of an NVMData record (1/600 inch).
struct Edges {
  std::int16_t front_leading = 0, rear_leading = 0, front_side = 0, rear_side = 0;
};

inline std::array<std::uint8_t, 128> NvmWith(const Edges& edges) {
  pw5150::NVMData nvm{};
  nvm.PadScanCount = 77;  // something besides the edges, to see a zeroed copy
  nvm.LeadingEgdeADFFrontPage = edges.front_leading;
  nvm.LeadingEdgeADFRearPage = edges.rear_leading;
  nvm.SideEdgeADFFrontPage = edges.front_side;
  nvm.SideEdgeADFRearPage = edges.rear_side;
  std::array<std::uint8_t, 128> bytes{};
  std::memcpy(bytes.data(), &nvm, sizeof nvm);
  return bytes;
}

// "BoltColorTransferType": byte 0 for 300 dpi, byte 1 for the others.
inline void WriteColorTransferType(std::uint32_t value) {
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, kTransferSizeKey), win::ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword(kColorTransferTypeValue, value), win::ERROR_SUCCESS);
}

}  // namespace pw::engine::testing
