// INQUIRY-based button information and the interrupt report of the buttons.
#include "device_functions/push_buttons.h"

#include <array>
#include <cstring>

#include "nvm/locked_transfer.h"
#include "transport/io_object.h"

namespace pw::engine::device_functions {

namespace {
// Offsets into the INQUIRY reply: a flags byte whose bit 0x40 marks buttons present, and the byte
// that holds the button count.
constexpr std::size_t kButtonFlagsByte = 50;
constexpr std::uint8_t kButtonsPresent = 0x40;
constexpr std::size_t kButtonCountByte = 92;
}  // namespace

bool ReadButtonInfo(const Device& device, pw5150::ButtonInfo& info) {
  // Zeroing first means a failed INQUIRY, or a unit without buttons, leaves info all zero.
  std::memset(&info, 0, sizeof info);
  std::array<std::uint8_t, kButtonInquiryLength> inquiry{};
  {
    // The access lock is held only for the INQUIRY; the block closes before parsing.
    nvm::IoLockHold hold(device.io);
    if (!hold.ok() || !device.io.Inquiry(inquiry.data(), kButtonInquiryLength)) {
      return RecordTransportFailure(device.io);
    }
  }
  // For example, byte 50 = 0x44 has bit 0x40 set, so ButtonMode becomes 3 and ButtonCount becomes
  // byte 92.
  if (inquiry[kButtonFlagsByte] & kButtonsPresent) {
    info.ButtonMode = kButtonModePresent;
    info.ButtonCount = inquiry[kButtonCountByte];
  }
  return true;
}

bool ReadButtonReport(IoObject& io, pw5150::ButtonStatus& status) {
  std::memset(&status, 0, sizeof status);
  // Ties the size of Report to kButtonReportSize, so GetButtonStatus writes exactly the report
  // field.
  static_assert(sizeof status.Report == kButtonReportSize);
  if (!io.GetButtonStatus(status.Report)) return RecordTransportFailure(io);
  return true;
}

}  // namespace pw::engine::device_functions
