// What the configure steps share: how a step's failure ends the configuration, and the compression rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "qppw5150/hardware_interface.h"
#include "twain_fix32.h"

namespace pw::qppw5150 {

class CTWAINwrap;
class TwainSession;

// A step either lets the configuration go on (nullopt) or ends it with a status.
using StepEnd = std::optional<std::uint32_t>;

class ConfigureSteps {
 public:
  ConfigureSteps(CTWAINwrap& wrap, TwainSession& session) : wrap_(wrap), session_(session) {}

  // Ends on any failure: a nonzero result ends with its status.
  StepEnd AnyFailure(std::uint32_t result);
  // Ends on a status: a result whose status is not OK ends with it.
  StepEnd OnStatus(std::uint32_t result);
  // Ends on 0x10001 only, with QPHARDWARE_STATUS_FAIL.
  StepEnd OnException(std::uint32_t result);

  std::uint32_t Set(std::uint16_t cap, std::uint16_t item_type, std::int64_t value);
  std::uint32_t SetBool(std::uint16_t cap, bool value) { return Set(cap, twain::TWTY_BOOL, value ? 1 : 0); }
  // A read that succeeded with the item type asked for.
  bool Read(std::uint16_t cap, std::uint16_t item_type, TwainFix32* value, std::uint32_t* result = nullptr);

  // Step 9 of the configuration (and the compression read-back): compression,
  // then the JPEG switch and quality, where a source that does not know them is no failure.
  StepEnd Compression(const _QPSCANINFO& info, bool* jpeg_out = nullptr);
  StepEnd JpegSwitch();

  TwainSession& session() { return session_; }
  CTWAINwrap& wrap() { return wrap_; }

 private:
  CTWAINwrap& wrap_;
  TwainSession& session_;
};

struct CompressionChoice {
  std::uint16_t compression = 0;
  std::int32_t quality = 0;
  bool jpeg = false;
};
CompressionChoice ChooseCompression(const _QPSCANINFO& info);

}  // namespace pw::qppw5150
