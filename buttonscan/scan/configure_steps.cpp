// What the configure steps share: the three ways a step ends the configuration, and the compression steps.
#include "configure_steps.h"

#include "session_result.h"
#include "twain_session.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {

using namespace twain;

namespace {

constexpr std::uint16_t kJpegSwitchCap = 0x806C;
constexpr std::uint32_t kResultCapSeqError = MakeSessionResult(TWCC_CAPSEQERROR, TWRC_FAILURE);

// A source that knows no such capability, or not now, is no failure here.
std::uint32_t Tolerant(std::uint32_t result) {
  return result == kResultCapUnsupported || result == kResultCapSeqError ? 0 : result;
}

}  // namespace

StepEnd ConfigureSteps::AnyFailure(std::uint32_t result) {
  // Zero is success. Any other result ends the step, even one that StatusFromTwain maps to OK.
  if (result == 0) return std::nullopt;
  return wrap_.StatusFromTwain(result);
}

StepEnd ConfigureSteps::OnStatus(std::uint32_t result) {
  const std::uint32_t status = wrap_.StatusFromTwain(result);
  if (status == QPHARDWARE_STATUS_OK) return std::nullopt;
  return status;
}

StepEnd ConfigureSteps::OnException(std::uint32_t result) {
  if (result == kResultBummer) return QPHARDWARE_STATUS_FAIL;
  return std::nullopt;
}

std::uint32_t ConfigureSteps::Set(std::uint16_t cap, std::uint16_t item_type, std::int64_t value) {
  // Each value is sent as a single TWON_ONEVALUE item.
  return session_.SetValue(cap, item_type, TWON_ONEVALUE, false, TwainFix32::Plain(value));
}

bool ConfigureSteps::Read(std::uint16_t cap, std::uint16_t item_type, TwainFix32* value, std::uint32_t* result) {
  std::uint16_t type = 0;
  const std::uint32_t read = session_.GetCurrent(cap, value, &type);
  if (result != nullptr) *result = read;
  // Read is true only for a zero result with the requested type. The raw result still reaches the
  // caller, so it can test for kResultBummer.
  return read == 0 && type == item_type;
}

CompressionChoice ChooseCompression(const _QPSCANINFO& info) {
  CompressionChoice c;
  const auto bits = static_cast<std::uint32_t>(info.Compression);
  // A low half of 1 picks JPEG, and the high half is the quality, capped at 100. For example,
  // 0x004B0001 gives JPEG with quality 75.
  c.compression = (bits & 0xFFFF) == 1 ? TWCP_JPEG : TWCP_NONE;
  c.quality = static_cast<std::int32_t>(bits >> 16);
  if (c.quality > 100) c.quality = 100;
  // A quality of 0 becomes 80 when the VRS gamma flag is set.
  if (c.quality == 0 && (static_cast<std::uint32_t>(info.SupportedDataTypes) & QPSCANMODE_USE_VRS_GAMMA) != 0) {
    c.quality = 80;
  }
  // Bit 2 turns the JPEG switch on even when the compression is TWCP_NONE.
  c.jpeg = c.compression == TWCP_JPEG || (bits & 4) != 0;
  return c;
}

StepEnd ConfigureSteps::JpegSwitch() { return OnStatus(Tolerant(SetBool(kJpegSwitchCap, true))); }

StepEnd ConfigureSteps::Compression(const _QPSCANINFO& info, bool* jpeg_out) {
  const CompressionChoice c = ChooseCompression(info);
  if (jpeg_out != nullptr) *jpeg_out = c.jpeg;
  if (StepEnd end = OnStatus(Set(ICAP_COMPRESSION, TWTY_UINT16, c.compression))) return end;
  if (!c.jpeg) return std::nullopt;
  if (StepEnd end = JpegSwitch()) return end;
  // Quality is set only for JPEG, and a source that lacks the capability is no failure.
  return OnStatus(Tolerant(Set(ICAP_JPEGQUALITY, TWTY_INT16, c.quality)));
}

}  // namespace pw::qppw5150
