// TwainSession: the triplets of a scan, each with the state it needs and what it does to the state.
#include <cstring>

#include "session_result.h"
#include "twain_session.h"
#include "unit_conversion.h"

namespace pw::qppw5150 {

using namespace twain;

namespace {

// This is the highest state, used as the open upper end of a Triplet range.
constexpr int kAny = 7;
constexpr std::uint16_t kPageInfoDataType = 0x8001;
// Both response setters copy exactly this many entries, so the caller's array must hold at least
// 256.
constexpr std::size_t kResponseEntries = 256;

bool IsFailure(std::uint16_t rc) { return rc == TWRC_FAILURE || rc == TWRC_CHECKSTATUS; }

// Converts one frame edge from the source's units to inches, through the fixed-point value.
TW_FIX32 EdgeDown(const TW_FIX32& edge, std::uint16_t units) {
  return ConvertDown(TwainFix32::FromFix32(edge), units).ToFix32();
}
// Converts one frame edge from inches to the source's units.
TW_FIX32 EdgeUp(const TW_FIX32& edge, std::uint16_t units) {
  return ConvertUp(TwainFix32::FromFix32(edge), units).ToFix32();
}

}  // namespace

std::uint32_t TwainSession::Enable(const platform::sync::NamedEvent** event) {
  if (state_ != 4) return kResultSeqError;
  // The last message and the event are cleared first, so a transfer-ready signal from an earlier
  // enable cannot be mistaken for a new one.
  last_message_ = MSG_NULL;
  transfer_event_.Reset();
  if (event != nullptr) *event = &transfer_event_;
  TW_USERINTERFACE ui{kFalse, kFalse, 0};
  // State 5 is set before MSG_ENABLEDS. If the source calls Deliver with MSG_XFERREADY during the
  // call, its state 6 is not overwritten afterwards.
  state_ = 5;
  const std::optional<std::uint16_t> rc = Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  if (!rc) {
    state_ = 4;
    return kResultBummer;
  }
  if (IsFailure(*rc)) {
    // The status is asked while the source still counts as enabled.
    const std::uint32_t result = StatusResult(*rc);
    state_ = 4;
    return result;
  }
  // Any non-failure code, not only success, is passed back as the result, and the state stays 5 or
  // whatever Deliver set.
  return *rc;
}

std::uint32_t TwainSession::Disable() {
  if (state_ < 5) return kResultSeqError;
  TW_USERINTERFACE ui{kFalse, kFalse, 0};
  state_ = 4;
  return Triplet(4, 4, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

std::uint32_t TwainSession::SetCustomData(std::uint32_t length, TW_HANDLE handle) {
  TW_CUSTOMDSDATA data{length, handle};
  return Triplet(4, 4, DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &data);
}

std::uint32_t TwainSession::SetGrayResponse(const TW_ELEMENT8* elements) {
  TW_ELEMENT8 table[kResponseEntries];
  // The source gets a local copy of all 256 entries instead of the caller's array.
  std::memcpy(table, elements, sizeof table);
  return Triplet(4, 4, DG_IMAGE, DAT_GRAYRESPONSE, MSG_SET, table);
}

std::uint32_t TwainSession::SetRgbResponse(const TW_ELEMENT8* elements) {
  TW_ELEMENT8 table[kResponseEntries];
  std::memcpy(table, elements, sizeof table);
  return Triplet(4, 4, DG_IMAGE, DAT_RGBRESPONSE, MSG_SET, table);
}

std::uint32_t TwainSession::GetImageInfo(TW_IMAGEINFO* info) {
  // The record is zeroed, so it holds zeros wherever the source wrote nothing.
  std::memset(info, 0, sizeof *info);
  return Triplet(6, kAny, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, info);
}

std::uint32_t TwainSession::GetPageInfo(TW_EXTIMAGEINFO* block) {
  // The caller's block is passed without clearing.
  return Triplet(6, kAny, DG_IMAGE, kPageInfoDataType, MSG_GET, block);
}

std::uint32_t TwainSession::GetImageLayout(TW_IMAGELAYOUT* layout) {
  std::memset(layout, 0, sizeof *layout);
  // The edges are converted even when the triplet fails. A zeroed frame stays zero, because each
  // conversion of 0 gives 0.
  const std::uint32_t result = Triplet(4, 6, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, layout);
  TW_FRAME& f = layout->Frame;
  f.Left = EdgeDown(f.Left, units_);
  f.Top = EdgeDown(f.Top, units_);
  f.Right = EdgeDown(f.Right, units_);
  f.Bottom = EdgeDown(f.Bottom, units_);
  return result;
}

std::uint32_t TwainSession::SetImageLayout(const TW_FRAME& frame, std::uint32_t document_number,
                                           std::uint32_t page_number, std::uint32_t frame_number) {
  TW_IMAGELAYOUT layout{};
  layout.Frame.Left = EdgeUp(frame.Left, units_);
  layout.Frame.Top = EdgeUp(frame.Top, units_);
  layout.Frame.Right = EdgeUp(frame.Right, units_);
  layout.Frame.Bottom = EdgeUp(frame.Bottom, units_);
  layout.DocumentNumber = document_number;
  layout.PageNumber = page_number;
  layout.FrameNumber = frame_number;
  return Triplet(4, 4, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
}

std::uint32_t TwainSession::TransferMemory(TW_IMAGEMEMXFER* xfer) {
  if (state_ < 6) return kResultSeqError;
  const std::optional<std::uint16_t> rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, xfer);
  if (!rc) return kResultBummer;
  // TWRC_XFERDONE moves the session to state 7. Result passes that code back unchanged, so the
  // caller gets it as a nonzero result.
  if (*rc == TWRC_XFERDONE) state_ = 7;
  return Result(*rc);
}

std::uint32_t TwainSession::GetSetupMemXfer(TW_SETUPMEMXFER* setup) {
  std::memset(setup, 0, sizeof *setup);
  return Triplet(4, 6, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, setup);
}

std::uint32_t TwainSession::EndTransfer(bool* more, std::uint32_t* count) {
  if (more != nullptr) *more = false;
  if (state_ < 5) return kResultSeqError;
  TW_PENDINGXFERS pending{};
  // State 6 is set before the call, and it stays 6 if the call fails.
  state_ = 6;
  const std::optional<std::uint16_t> rc = Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  if (!rc) return kResultBummer;
  const std::uint32_t result = Result(*rc);
  if (result == 0) {
    // With transfers still pending the session stays in 6; otherwise it goes back to 5. For
    // example, Count 2 gives state 6 with more set true.
    state_ = pending.Count != 0 ? 6 : 5;
    if (count != nullptr) *count = pending.EOJ;
    if (more != nullptr) *more = pending.Count != 0;
  }
  return result;
}

std::uint32_t TwainSession::ResetTransfers() {
  if (state_ < 5) return kResultSeqError;
  TW_PENDINGXFERS pending{};
  state_ = 5;
  return Triplet(5, 5, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
}

std::uint32_t TwainSession::ProcessEvent(platform::sync::ThreadMessage* msg, std::uint16_t* message, bool* is_source_event) {
  *message = MSG_NULL;
  *is_source_event = false;
  if (state_ < 5) return kResultSeqError;
  TW_EVENT event{msg, MSG_NULL};
  const std::optional<std::uint16_t> rc = Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
  if (!rc) return kResultBummer;
  // A message that is not a source event is not an error. It returns 0 with the outputs left as
  // cleared above.
  if (*rc == TWRC_NOTDSEVENT) return 0;
  if (IsFailure(*rc)) return StatusResult(*rc);
  *message = event.TWMessage;
  *is_source_event = true;
  // This matches Deliver: a transfer-ready message seen in the event loop also moves the session
  // to state 6.
  if (event.TWMessage == MSG_XFERREADY) state_ = 6;
  return 0;
}

std::uint32_t TwainSession::SendControl(std::uint16_t message, std::uint32_t data) {
  // The 32-bit value travels in the data pointer's place.
  return Triplet(4, kAny, DG_CONTROL, DAT_USERINTERFACE, message,
                 reinterpret_cast<void*>(static_cast<std::uintptr_t>(data)));
}

}  // namespace pw::qppw5150
