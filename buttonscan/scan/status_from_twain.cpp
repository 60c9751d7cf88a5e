// CTWAINwrap::StatusFromTwain: session results as _QPSTATUS values.
#include "platform/twain/twain.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {

using namespace twain;

std::uint32_t CTWAINwrap::StatusFromTwain(std::uint32_t result) {
  // The return code is in the low 16 bits and the condition in the high 16. For example,
  // TWRC_FAILURE with TWCC_PAPERJAM gives PAPERJAM.
  const auto return_code = static_cast<std::uint16_t>(result & 0xFFFF);
  const auto condition = static_cast<std::uint16_t>(result >> 16);
  // Only TWRC_FAILURE goes on to the condition. Every other unlisted code is FAIL.
  switch (return_code) {
    case TWRC_SUCCESS:
    case TWRC_CHECKSTATUS:
    case TWRC_XFERDONE: return QPHARDWARE_STATUS_OK;
    case TWRC_CANCEL: return QPHARDWARE_STATUS_USERCANCEL;
    case TWRC_FAILURE: break;
    default: return QPHARDWARE_STATUS_FAIL;
  }
  switch (condition) {
    case TWCC_LOWMEMORY:
    case TWCC_NODS: return QPHARDWARE_STATUS_OUT_OF_MEMORY;
    case TWCC_MAXCONNECTIONS: return QPHARDWARE_STATUS_DRIVERBUSY;
    case TWCC_PAPERJAM: return QPHARDWARE_STATUS_PAPERJAM;
    case TWCC_PAPERDOUBLEFEED: return QPHARDWARE_STATUS_DOUBLE_FEED;
    case TWCC_CHECKDEVICEONLINE: return QPHARDWARE_STATUS_NOTFOUND;
    case TWCC_INTERLOCK: return QPHARDWARE_STATUS_LIDOPEN;
    case TWCC_NOMEDIA: return QPHARDWARE_STATUS_ADF_EMPTY;
    case 0x8000: return QPHARDWARE_STATUS_DOCSKEW;
    case 0x8001: return QPHARDWARE_STATUS_SHIPLOCK;
    case 0x8002: return QPHARDWARE_STATUS_BLANK_PAGE;
    // Any condition not listed, including every unlisted custom code, ends as FAIL.
    default: return QPHARDWARE_STATUS_FAIL;
  }
}

}  // namespace pw::qppw5150
