// The hardware interface's error statuses and the module's HRESULTs named in words.
#include "buttonscanapp/status_text.h"

#include <cstdio>

#include "platform/com/hresult.h"
#include "qppw5150/hardware_interface.h"

namespace pw::buttonscanapp {

namespace {

using namespace qppw5150;

// One row of the table below: a status value and its cause in words.
struct StatusName {
  std::uint32_t status;
  const char* text;
};

// The error values of _QPSTATUS (bit 30 or 31 set). 0xC0000004 is both the
// driver's reconfiguration and its busy state.
constexpr StatusName kStatusTexts[] = {
    {QPHARDWARE_STATUS_FAIL, "the scan failed"},
    {QPHARDWARE_STATUS_ADF_EMPTY, "the automatic document feeder is empty"},
    {QPHARDWARE_STATUS_LAMPWARMUP, "the lamp is warming up"},
    {QPHARDWARE_STATUS_DRIVERBUSY, "the driver is busy or being reconfigured"},
    {QPHARDWARE_STATUS_PAPERJAM, "the paper is jammed"},
    {QPHARDWARE_STATUS_LIDOPEN, "the cover is open"},
    {QPHARDWARE_STATUS_NOTFOUND, "the scanner or its driver was not found"},
    {QPHARDWARE_STATUS_HWBROKEN, "the scanner reports a hardware fault"},
    {QPHARDWARE_STATUS_POSTFAILED, "the scanner's self test failed"},
    {QPHARDWARE_STATUS_INTERNALFAULT, "the scanner reports an internal fault"},
    {QPHARDWARE_STATUS_SHIPLOCK, "the scanner's shipping lock is closed"},
    {QPHARDWARE_STATUS_TIMEOUT, "the scanner did not answer in time"},
    {QPHARDWARE_STATUS_NOPOWER, "the scanner has no power"},
    {QPHARDWARE_STATUS_LAMPASYNC, "the lamp is out of step"},
    {QPHARDWARE_STATUS_TPACOVER, "the transparency adapter's cover is in the way"},
    {QPHARDWARE_STATUS_NOT_CALIBRATION, "the scanner is not calibrated"},
    {QPHARDWARE_STATUS_OUT_OF_MEMORY, "memory ran out"},
    {QPHARDWARE_STATUS_SUSPEND, "the system is suspending"},
    {QPHARDWARE_STATUS_RESUME, "the system is resuming"},
    {QPHARDWARE_STATUS_USERCANCEL, "the scan was cancelled"},
    {QPHARDWARE_STATUS_DOCSKEW, "the document is skewed"},
    {QPHARDWARE_STATUS_NODOCPRESENT, "no document is present"},
    {QPHARDWARE_STATUS_DRIVERNOLOAD, "the scanner's driver could not be loaded"},
    {QPHARDWARE_STATUS_LINKNOXFER, "the linked application took no transfer"},
    {QPHARDWARE_STATUS_OCRNOXFER, "the text recognition took no transfer"},
    {QPHARDWARE_STATUS_INTRFCOPEN, "the interface is already open"},
    {QPHARDWARE_STATUS_ADF_CARD_CONFLICT, "the feeder and the card slot are both loaded"},
    {QPHARDWARE_STATUS_NOTSUPPORTED, "the scanner does not support the request"},
    {QPHARDWARE_STATUS_DOUBLE_FEED, "several sheets were fed at once"},
    {QPHARDWARE_STATUS_LOWDISKSPACE, "the disk is almost full"},
    {QPHARDWARE_STATUS_VRS_BUSY, "the image enhancement is busy"},
    {QPHARDWARE_STATUS_BLANK_PAGE, "the page is blank"},
    {QPHARDWARE_STATUS_LINK_ERROR, "the link to the scanner failed"},
};

// "0x" and eight uppercase hex digits, e.g. 0xC0000001; 16 chars hold those 10 and the zero.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::string StatusText(std::uint32_t status) {
  // Table values are matched first, so a listed status is never read as an HRESULT.
  for (const StatusName& entry : kStatusTexts) {
    if (entry.status == status) return std::string(entry.text) + " (status " + Hex(status) + ")";
  }
  // A failed call of the module answers its HRESULT in the status's place.
  if ((status & 0x80000000u) != 0 && (status & 0x40000000u) == 0) {
    return platform::com::HResultText(static_cast<platform::com::HRESULT>(status)) + " (HRESULT " + Hex(status) + ")";
  }
  // Reached by 0, by other values with bit 30 set and by any status not in the table.
  return "an unknown status (" + Hex(status) + ")";
}

}  // namespace pw::buttonscanapp
