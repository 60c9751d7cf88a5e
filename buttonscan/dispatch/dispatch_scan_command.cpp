// DispatchScanCommand: the commands behind ScanCommand, answered through their status.
#include <cstdio>
#include <cstring>

#include "qp4kelhal.h"
#include "record_address.h"

namespace pw::qppw5150 {

namespace {

// The network name fits a 14-byte buffer: at most 13 bytes, cut where a UTF-8
// character begins so that the caller never gets half a character.
constexpr std::size_t kNetworkNameBuffer = 14;

// Steps back from limit while text[cut] is a UTF-8 continuation byte (10xxxxxx). Example: limit 13
// with a 3-byte character at bytes 12–14: text[13] is a continuation byte, text[12] is a lead
// byte, so the cut is 12 and bytes 0–11 are kept.
std::size_t CutAtCharacter(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

// *status starts at 0, so a command with no case here answers OK.
HRESULT CQP4KELHAL::DispatchScanCommand(std::uint32_t cmd, _QPSCANINFO* info, std::uint32_t* status) {
  if (status == nullptr) return com::E_POINTER;
  *status = 0;
  const auto set_value = [info](std::int32_t value) {
    if (info != nullptr) info->Value = value;
  };
  switch (cmd) {
    case QPSCAN_INITIALIZE: *status = OnInitialize(info); break;
    case QPSCAN_UNINITIALIZE: *status = OnUninitialize(info); break;
    case QPSCAN_GETADFSTATUS:
    case QPSCAN_GETADFSTATUSEX: *status = OnAdfStatus(); break;
    case QPSCAN_CANCELSCAN: *status = OnCancel(); break;
    case QPSCAN_CUSTOMIZE_EVENT:
      // When RecordAddress yields null, the event is skipped and the status stays 0.
      if (info == nullptr) {
        *status = QPHARDWARE_STATUS_FAIL;
      } else if (const char* name = RecordAddress<const char>(info->Value); name != nullptr) {
        *status = OnCustomizeEvent(name, info);
      }
      break;
    case QPSCAN_GETBORDERFILLSUPPORT:
    case QPSCAN_ISBORDERFILLENABLED:
    // All three border-fill queries report 0 without calling the device.
    case QPSCAN_CONTROLBORDERFILL: set_value(0); break;
    case QPSCAN_GETMINHEIGHT: set_value(min_height_); break;
    case QPSCAN_GETMINWIDTH: set_value(min_width_); break;
    case QPSCAN_PUT_LIST_IN_FRIENDLY_NAME: BuildFriendlyNameList(); break;
    case QPSCAN_SET_FRIENDLY_NUMBER:
      if (info != nullptr) {
        std::u16string name = model_name_;
        // Value 0 keeps the bare model name; Value 2 appends " #2". The snprintf output is ASCII,
        // so widening each char to char16_t is exact.
        if (info->Value != 0) {
          char number[16];
          std::snprintf(number, sizeof number, " #%i", static_cast<int>(info->Value));
          for (const char* c = number; *c != '\0'; ++c) name.push_back(static_cast<char16_t>(*c));
        }
        // The numbered name replaces friendly_name_, and then discovery runs again with no found
        // flag.
        friendly_name_ = std::move(name);
        FindDevice(nullptr);
      }
      break;
    case QPSCAN_GET_NETWORKNAME:
      if (info != nullptr) {
        if (char* buffer = RecordAddress<char>(info->Value); buffer != nullptr) {
          const std::string name = GetNetworkName();
          // The caller's buffer is taken to hold 14 bytes: at most 13 are copied, then the zero
          // goes at buffer[length].
          const std::size_t length = CutAtCharacter(name, kNetworkNameBuffer - 1);
          std::memcpy(buffer, name.data(), length);
          buffer[length] = '\0';
        }
      }
      break;
    case QPSCAN_GET_MIN_ADF_LONG_DOC_LIMIT: set_value(min_adf_long_doc_limit_); break;
    case QPSCAN_GET_SCANNER_TYPE: set_value(1); break;
    default: break;
  }
  // Every command records its status here, unknown ones included, and the call itself still
  // answers S_OK.
  last_status_ = *status;
  return com::S_OK;
}

}  // namespace pw::qppw5150
