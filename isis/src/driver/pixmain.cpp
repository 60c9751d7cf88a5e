// PixMain's message table.
#include "driver/pixmain.h"

#include <algorithm>

#include "dialogs/modal_dialog.h"
#include "dialogs/more_setting_dialog.h"
#include "driver/driver_messages.h"
#include "engine/engine_calls.h"
#include "isishost/messages.h"
#include "page/page_messages.h"
#include "page/stop_engine_scan.h"
#include "platform/dylib/module.h"
#include "settings/trace_file.h"
#include "state/driver_state.h"
#include "state/error_map.h"
#include "state/status_codes.h"
#include "tags/tag_messages.h"
#include "tags/zone_filter.h"

namespace pw::isis {
namespace {

// Pairs a message with the name written to the trace for it.
struct LogName {
  std::uint32_t message;
  const char* name;
};

// Searched linearly by MessageLogName; the first matching entry wins.
constexpr LogName kLogNames[] = {
    {kMsgLoaded, "PIX_DRV_LOADED"},        {kMsgSetMore, "PIX_DRV_SET_MORE"},
    {kMsgStartDriver, "PIX_DRV_SDRIVER"},  {kMsgStartPage, "PIX_DRV_SPAGE"},
    {kMsgData, "PIX_DRV_DATA Error"},      {kMsgEndPage, "PIX_DRV_EPAGE"},
    {kMsgEndZone, "PIX_DRV_EZONE"},        {kMsgStack, "PIX_DRV_STACK"},
    {kMsgEndStack, "PIX_DRV_ESTACK"},      {kMsgScanAheadClear, "PIX_DRV_SCANAHEADCLEAR"},
    {kMsgEndDriver, "PIX_DRV_EDRIVER - DriverLoad"}};

// Tag messages keep all 32 bits of wparam and reach HandleTagMessage after the main switch.
bool IsTagMessage(std::uint32_t message) {
  switch (message) {
    case kMsgGetNumber:
    case kMsgGetText:
    case kMsgSetText:
    case kMsgSetNumber:
    case kMsgSetRational:
    case kMsgReset:
    case kMsgQueryKind:
      return true;
    default:
      return false;
  }
}

}  // namespace

const char* MessageLogName(std::uint32_t message) {
  for (const LogName& entry : kLogNames) {
    if (entry.message == message) return entry.name;
  }
  return nullptr;
}

std::int32_t DispatchMessage(HostRecord* host, std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam) {
  DriverState& state = State();
  // A null host falls back to the record saved by an earlier message, so later calls may pass
  // null.
  if (host != nullptr) state.Host = host;
  host = state.Host;
  // The module base is looked up once, on the first message, and cached.
  if (state.ModuleHandle == nullptr) state.ModuleHandle = dylib::CurrentModule().base;
  // Only the low 16 bits select the message, and wparam is cut to 16 bits too except for tag,
  // set-more and owner-window messages; e.g. wparam 0x00012345 on start page becomes 0x2345.
  message &= 0xFFFF;
  wparam = IsTagMessage(message) || message == kMsgSetMore || message == kMsgOwnerWindow ? wparam : wparam & 0xFFFF;
  switch (message) {
    case kMsgLoaded:
      return DriverLoaded(host);
    case kMsgClampResolution:
      // The resolution at lparam is clamped to 50 through the optical resolution, or to exactly 50
      // when that is lower, before the zone filter sees it; e.g. optical 600 with 1200 asked gives
      // 600.
      if (lparam != 0) {
        auto* value = reinterpret_cast<std::int32_t*>(lparam);
        const std::int32_t optical =
            state.Engine.CvInterface != 0 ? state.CvAbility.OpticalRes : state.Ability.OpticalRes;
        *value = std::clamp<std::int32_t>(*value, 50, std::max<std::int32_t>(optical, 50));
      }
      return ZoneFilter(host, message, wparam, lparam);
    case kMsgOwnerWindow:
      // An odd page still owes its StopScan.
      if (state.Engine.StopScanPending != 0 && (state.Settings.PageCounter & 1) != 0) StopEngineScan();
      // A new owner window resets the centre offset and page counter; wparam keeps its full 32
      // bits here.
      state.CenterOffset = 0;
      state.Settings.PageCounter = 0;
      state.OwnerWindow = wparam;
      return ZoneFilter(host, message, wparam, lparam);
    case kMsgSetMore:
      TraceLine(1, "  ", 1, MessageLogName(kMsgSetMore));
      // Invert, ultrasonic and colour drop-out are applied only by the
      // dialog's OK: when it cannot be shown the host hears so, instead of a
      // success that applied nothing.
      if (ShowMoreSettingDialog(wparam) == kDialogNotShown) return HostError(kIsisNoDialog);
      return 0;
    case kMsgStartDriver:
      return DriverStart(host);
    case kMsgEndDriver:
      return DriverEnd(host, wparam, lparam);
    case kMsgStartPage:
      return StartPage(host, wparam);
    case kMsgData:
      return DeliverData(host, wparam, lparam);
    case kMsgEndPage:
      return EndPage(host, wparam, lparam);
    case kMsgEndZone:
      return EndZone(host, wparam, lparam);
    case kMsgStack:
      return StackTest(host, lparam);
    case kMsgEndStack:
      return EndStack(host, wparam, lparam);
    case kMsgScanAheadClear:
      return ScanAheadClear();
    case kMsgPassThrough:
      // The record is handed to the engine as is; the engine's answer is dropped and the host
      // always gets 0.
      if (lparam != 0) eng::PassThroughCmd(reinterpret_cast<pw5150::PassThroughCommand*>(lparam));
      return 0;
    default:
      break;
  }
  // Messages the switch doesn't handle go to tag handling, or else to the zone filter.
  if (IsTagMessage(message)) return HandleTagMessage(host, message, wparam, lparam);
  return ZoneFilter(host, message, wparam, lparam);
}

}  // namespace pw::isis
