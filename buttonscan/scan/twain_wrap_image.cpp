// CTWAINwrap: starting an image, reading it straight into the caller's buffer, finishing it.
#include <cstring>
#include <limits>

#include "color_exchange.h"
#include "platform/sync/message_queue.h"
#include "platform/sync/thread_message.h"
#include "platform/twain/twain.h"
#include "platform/win_error.h"
#include "record_address.h"
#include "session_result.h"
#include "twain_session.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {

using namespace twain;
namespace sync = platform::sync;

namespace {

// Private control ids used as they stand. The first carries ScanDirection, in StartImage and again
// in FinishImage; the second carries RawDataFormat, and only when that is nonzero.
constexpr std::uint16_t kScanDirectionMessage = 0x8002;
constexpr std::uint16_t kRawFormatMessage = 0x8003;
constexpr std::uint32_t kIdlePause = 10;        // ms between looks at an empty queue
// Only timed-out pauses add up: 3001 of them (30010 ms) pass the limit.
constexpr std::uint32_t kIdleLimit = 30000;     // ms of idling before the wait counts as cancelled
// ReadImageData compares this with the low 16 bits of Compression. StartImage sets bit 0 for JPEG,
// so a JPEG image is never colour-swapped.
constexpr std::uint16_t kJpegCompression = 1;

// The page-information block: the standard's record with room for eight items.
#pragma pack(push, 2)
struct PageInfoBlock {
  // Sits where TW_EXTIMAGEINFO keeps NumInfos, as the static_assert checks for Info.
  // RequestPageInfo casts the block to that type so the source can fill eight items where the
  // standard record declares one.
  TW_UINT32 NumInfos;
  TW_INFO Info[8];
};
#pragma pack(pop)
static_assert(offsetof(PageInfoBlock, Info) == offsetof(TW_EXTIMAGEINFO, Info));

// Rounds up to a multiple of 4: 2550 becomes 2552, 319 becomes 320 and 7650 becomes 7652. The sum
// is done in 64 bits and truncated on return.
std::uint32_t RoundUp4(std::uint64_t value) { return static_cast<std::uint32_t>((value + 3) & ~std::uint64_t{3}); }

// StartImage fails an image that reports any depth other than these.
bool IsImageDepth(std::int32_t bits) { return bits == 1 || bits == 8 || bits == 16 || bits == 24 || bits == 48; }

// Up to `ms` on the transfer event and the thread's queue: WAIT_OBJECT_0 for
// the event, WAIT_OBJECT_0 + 1 for a message, else the wait's own answer.
std::uint32_t PauseOnQueue(const sync::NamedEvent& event, std::uint32_t ms) {
  const sync::Waitable* objects[] = {&event};
  const std::uint32_t waited = sync::MsgWaitForMultipleObjects(objects, false, ms);
  // Any answer other than "a message is waiting" (the event, a timeout or a failure) goes straight
  // back to the caller.
  if (waited != win::WAIT_OBJECT_0 + 1) return waited;
  sync::ThreadMessage next;
  // A real message stays in the queue and is reported as WAIT_OBJECT_0 + 1, so the caller's loop
  // removes and handles it.
  if (sync::PeekMessage(&next, sync::kPmNoRemove)) return waited;
  // Posted work, not a message: pause on the event alone.
  return event.Wait(ms);
}

}  // namespace

// The image's wait: the transfer event is tested on every pass, so a source that
// only calls back is seen as soon as one that posts a message.
std::uint32_t CTWAINwrap::WaitForImage(TwainSession& session) {
  const sync::NamedEvent& event = session.transfer_event();
  std::uint32_t idle = 0;
  // When the event is set, only a last message of MSG_XFERREADY means an image is ready. Any other
  // message ends the wait as a user cancel.
  const auto signalled = [&] {
    return session.last_message() == MSG_XFERREADY ? QPHARDWARE_STATUS_OK : QPHARDWARE_STATUS_USERCANCEL;
  };
  for (;;) {
    // The event is tested with a zero timeout. An abandoned or failed wait counts as a cancel.
    const std::uint32_t now = event.Wait(0);
    if (now == win::WAIT_OBJECT_0) return signalled();
    if (now != win::WAIT_TIMEOUT) return QPHARDWARE_STATUS_USERCANCEL;

    sync::ThreadMessage message;
    if (sync::PeekMessage(&message, sync::kPmRemove)) {
      if (message.message == sync::kWmQuit) {
        // The host's own loop must see the quit too.
        sync::PostQuitMessage(static_cast<std::int32_t>(message.wParam));
        return QPHARDWARE_STATUS_OK;
      }
      std::uint16_t source_message = 0;
      bool from_source = false;
      // A nonzero answer from ProcessEvent ends the wait as OK without dispatching the message.
      if (session.ProcessEvent(&message, &source_message, &from_source) != 0) return QPHARDWARE_STATUS_OK;
      // Messages not meant for the source are dispatched as usual, so the thread's windows keep
      // running. Source messages other than MSG_XFERREADY are dropped and the loop goes on.
      if (!from_source) {
        sync::TranslateMessage(message);
        sync::DispatchMessage(message);
      } else if (source_message == MSG_XFERREADY) {
        return QPHARDWARE_STATUS_OK;
      }
      continue;
    }

    // A pause installed with set_idle_pause replaces the real one. Both answer in
    // MsgWaitForMultipleObjects terms.
    const std::uint32_t waited = idle_pause_ ? idle_pause_(event, kIdlePause) : PauseOnQueue(event, kIdlePause);
    if (waited == win::WAIT_OBJECT_0 + 1) continue;  // a message came
    if (waited == win::WAIT_OBJECT_0) return signalled();
    if (waited != win::WAIT_TIMEOUT) return QPHARDWARE_STATUS_USERCANCEL;
    // idle grows only on timeouts and is never reset, so it sums the quiet time over the whole
    // wait; handled messages add nothing.
    idle += kIdlePause;
    if (idle > kIdleLimit) return QPHARDWARE_STATUS_USERCANCEL;
  }
}

std::uint32_t CTWAINwrap::StartImage(_QPSCANINFO* info) {
  TwainSession* session = Session();
  if (session == nullptr || info == nullptr) return QPHARDWARE_STATUS_FAIL;
  // Enabling runs once per job. FinishImage leaves enabled_ set while more images are pending, so
  // later calls go straight to the image info.
  if (!enabled_) {
    std::uint32_t sent = session->SendControl(kScanDirectionMessage, static_cast<std::uint32_t>(info->ScanDirection));
    // The raw-format message is sent only when RawDataFormat is nonzero and the direction message
    // did not answer kResultBummer.
    if (sent != kResultBummer && info->RawDataFormat != 0) {
      sent = session->SendControl(kRawFormatMessage, static_cast<std::uint32_t>(info->RawDataFormat));
    }
    if (sent == kResultBummer) return CloseAfterFailure(QPHARDWARE_STATUS_FAIL);
    // enabled_ is set before Enable, so a failing Enable returns with enabled_ already true.
    enabled_ = true;
    const std::uint32_t enabled = session->Enable(nullptr);
    const std::uint32_t status = StatusFromTwain(enabled);
    if (status != QPHARDWARE_STATUS_OK) return status;
    // Only a plain 0 from Enable waits for MSG_XFERREADY. Other results that StatusFromTwain still
    // maps to OK read the image info at once.
    if (enabled == 0) {
      const std::uint32_t waited = WaitForImage(*session);
      if (waited != QPHARDWARE_STATUS_OK) return waited;
    }
    TW_SETUPMEMXFER setup;
    session->GetSetupMemXfer(&setup);
  }

  TW_IMAGEINFO image;
  const std::uint32_t status = StatusFromTwain(session->GetImageInfo(&image));
  if (status == QPHARDWARE_STATUS_OK) {
    // Geometry that the record's 32-bit fields and the byte counts cannot hold is refused.
    const std::uint64_t line_bytes = RoundUp4((static_cast<std::uint64_t>(image.BitsPerPixel) *
                                                   static_cast<std::uint32_t>(image.ImageWidth) + 7) / 8);
    // Example for 8-bit grey 2550 pixels wide: (8*2550+7)/8 = 2550, rounded up to 2552 bytes a
    // line; 3300 lines make 8421600 bytes, well under the 32-bit limit.
    if (image.ImageWidth <= 0 || image.ImageLength <= 0 || !IsImageDepth(image.BitsPerPixel) ||
        line_bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        line_bytes * static_cast<std::uint64_t>(image.ImageLength) > std::numeric_limits<std::uint32_t>::max()) {
      return QPHARDWARE_STATUS_FAIL;
    }
    info->WidthPixels = image.ImageWidth;
    info->PixelBits = image.BitsPerPixel;
    info->WidthBytes = static_cast<std::int32_t>(line_bytes);
    info->Lines = image.ImageLength;
    // Any other pixel type leaves DataType as the caller set it.
    if (image.PixelType == TWPT_BW) {
      info->DataType = QPSCANMODE_BITONAL;
    } else if (image.PixelType == TWPT_GRAY) {
      info->DataType = image.BitsPerPixel > 8 ? QPSCANMODE_GREY16 : QPSCANMODE_GREY;
    } else if (image.PixelType == TWPT_RGB) {
      info->DataType = image.BitsPerPixel > 24 ? QPSCANMODE_COLOR48 : QPSCANMODE_COLOR;
    }
    // JPEG only adds bit 0 to the caller's flags; any other compression clears the whole field.
    if (image.Compression == TWCP_JPEG) {
      info->Compression |= 1;
    } else {
      info->Compression = 0;
    }
  }
  // This part runs even when GetImageInfo failed; info then keeps its earlier geometry.
  info->LinesScanned = 0;
  // For duplex pages after the first, the side is guessed by alternating. RequestPageInfo
  // overwrites the page and the side when the source answers.
  if (info->PagesScanned != 0 && info->Duplex != 0) info->ActiveSide = info->ActiveSide == 0 ? 1 : 0;
  RequestPageInfo(info);
  DuplexReadBack(info);
  bytes_delivered_ = 0;
  // A negative Lines or WidthBytes counts as 0, which makes ReadImageData report the end at once.
  // Example: 300 lines × 2552 bytes = 765600.
  image_bytes_ = static_cast<std::uint32_t>(static_cast<std::uint64_t>(info->Lines > 0 ? info->Lines : 0) *
                                            static_cast<std::uint32_t>(info->WidthBytes > 0 ? info->WidthBytes : 0));
  return status;
}

void CTWAINwrap::RequestPageInfo(_QPSCANINFO* info) {
  TwainSession* session = Session();
  if (session == nullptr) return;
  // With the DSDATA flag, eight items are requested and the record at Value is filled; without it,
  // only the page number and the side.
  const bool full = (static_cast<std::uint32_t>(info->SupportedDataTypes) & QPSCANMODE_SUPPORT_DSDATA) != 0;
  static constexpr TW_UINT16 kFullIds[] = {TWEI_DOCUMENTNUMBER, TWEI_PAPERCOUNT, TWEI_PAGENUMBER, TWEI_PAGESIDE,
                                           TWEI_FRAMENUMBER,    TWEI_PIXELFLAVOR, TWEI_PATCHCODE, TWEI_CHAPTERNUMBER};
  static constexpr TW_UINT16 kShortIds[] = {TWEI_PAGENUMBER, TWEI_PAGESIDE};
  PageInfoBlock block{};
  block.NumInfos = full ? 8 : 2;
  for (std::uint32_t i = 0; i < block.NumInfos; ++i) block.Info[i].InfoID = full ? kFullIds[i] : kShortIds[i];
  // If the request fails, PagesScanned, ActiveSide and the record keep their earlier values.
  if (session->GetPageInfo(reinterpret_cast<TW_EXTIMAGEINFO*>(&block)) != 0) return;
  const auto item = [&](std::uint32_t i) { return static_cast<std::uint32_t>(block.Info[i].Item); };
  const std::uint32_t page = full ? item(2) : item(0);
  // Only the low 16 bits are compared with TWCS_BOTTOM, which gives ActiveSide 1.
  const std::uint32_t side = (full ? item(3) : item(1)) & 0xFFFF;
  info->PagesScanned = static_cast<std::int32_t>(page);
  info->ActiveSide = side == TWCS_BOTTOM ? 1 : 0;
  if (!full) return;
  // Written whenever Value is an address: the record's size field (TPA) only
  // decides whether the chapter number fits.
  auto* record = RecordAddress<std::int32_t>(info->Value);
  if (record == nullptr) return;
  record[0] = static_cast<std::int32_t>(item(0));
  record[1] = static_cast<std::int32_t>(item(1));
  record[2] = static_cast<std::int32_t>(item(2));
  record[3] = side == TWCS_BOTTOM ? 1 : 0;
  record[4] = static_cast<std::int32_t>(item(4));
  record[5] = item(5) == TWPF_VANILLA ? 1 : 0;
  record[6] = static_cast<std::int32_t>(item(6));
  // Eight 4-byte entries need 32 bytes; with a smaller TPA only the first seven are written.
  if (info->TPA >= 32) record[7] = static_cast<std::int32_t>(item(7));
}

std::uint32_t CTWAINwrap::DuplexReadBack(_QPSCANINFO* info) {
  // Any hardware other than ADF or sheetfed forces simplex, so a flatbed job asked for duplex
  // yields one side.
  if (info->ScanHardware != QPSCANHRDW_ADF && info->ScanHardware != QPSCANHRDW_SHEETFED) {
    info->Duplex = 0;
    return QPHARDWARE_STATUS_OK;
  }
  // When both counts are 1 or less, Duplex stays as the caller set it and the source is not
  // queried.
  if (info->ADF <= 1 && info->Sheetfed <= 1) return QPHARDWARE_STATUS_OK;
  TwainSession* session = Session();
  if (session == nullptr) return QPHARDWARE_STATUS_FAIL;
  TwainFix32 value;
  std::uint16_t type = 0;
  const std::uint32_t read = session->GetCurrent(CAP_DUPLEXENABLED, &value, &type);
  if (read == kResultBummer) return QPHARDWARE_STATUS_FAIL;
  // A failed or non-boolean read leaves Duplex unchanged.
  if (read == 0 && type == TWTY_BOOL) info->Duplex = value.value != 0 ? 1 : 0;
  return QPHARDWARE_STATUS_OK;
}

std::uint32_t CTWAINwrap::ReadImageData(_QPSCANINFO* info, std::uint8_t* buffer, std::int32_t size,
                                        std::uint32_t* status, bool* end) {
  *end = false;
  // Once all of the image's bytes have been delivered, or the image had none, the end is reported
  // with 0 bytes. status is not written on this path.
  if (bytes_delivered_ >= image_bytes_) {
    *end = true;
    return 0;
  }
  TwainSession* session = Session();
  const std::int32_t width_bytes = info != nullptr ? info->WidthBytes : 0;
  // Only whole lines are requested. A size of 64000 with 2552-byte lines gives 25 lines, or 63800
  // bytes; a buffer shorter than one line gives 0 and fails.
  const std::uint32_t length =
      width_bytes > 0 && size > 0 ? static_cast<std::uint32_t>(size / width_bytes * width_bytes) : 0;
  if (session == nullptr || buffer == nullptr || length == 0) {
    *status = last_scan_status_ = QPHARDWARE_STATUS_FAIL;
    return 0;
  }
  TW_IMAGEMEMXFER xfer{};
  // The application owns the memory and passes a pointer, so the source writes directly into the
  // caller's buffer.
  xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
  xfer.Memory.Length = length;
  xfer.Memory.TheMem = buffer;
  const std::uint32_t result = session->TransferMemory(&xfer);
  std::uint32_t outcome = StatusFromTwain(result);
  // A source that claims more than it was offered has written past the buffer's
  // lines, or lies: either way the transfer failed.
  if (outcome == QPHARDWARE_STATUS_OK && xfer.BytesWritten > length) outcome = QPHARDWARE_STATUS_FAIL;
  std::uint32_t written = outcome == QPHARDWARE_STATUS_OK ? xfer.BytesWritten : 0;
  bytes_delivered_ += written;
  // Uncompressed data of 24 bits or more has red and blue swapped line by line over the bytes
  // written. The last argument selects 48-bit pixels.
  if (outcome == QPHARDWARE_STATUS_OK && (info->Compression & 0xFFFF) != kJpegCompression && info->PixelBits >= 24) {
    ExchangeRedBlue(buffer, written / static_cast<std::uint32_t>(width_bytes), static_cast<std::uint32_t>(width_bytes),
                    info->PixelBits >= 48);
  }
  // Counted from the running total, so a partial line does not count.
  info->LinesScanned = static_cast<std::int32_t>(bytes_delivered_ / static_cast<std::uint32_t>(width_bytes));
  // XFERDONE in the low 16 bits closes the image. The count jumps to image_bytes_ so that the next
  // call also reports the end, and the finished page's info is read again.
  if (outcome == QPHARDWARE_STATUS_OK && (result & 0xFFFF) == TWRC_XFERDONE) {
    bytes_delivered_ = image_bytes_;
    *end = true;
    RequestPageInfo(info);
  }
  *status = last_scan_status_ = outcome;
  return written;
}

std::uint32_t CTWAINwrap::FinishImage(_QPSCANINFO* info) {
  // Value stays 0 unless the job ends cleanly below.
  info->Value = 0;
  if (session_number_ == 0) return QPHARDWARE_STATUS_OK;
  TwainSession* session = Session();
  if (session == nullptr) return QPHARDWARE_STATUS_FAIL;
  // The direction is sent again after the page only when ScanDirection is above 100.
  if (info->ScanDirection > 100 &&
      session->SendControl(kScanDirectionMessage, static_cast<std::uint32_t>(info->ScanDirection)) == kResultBummer) {
    return CloseAfterFailure(QPHARDWARE_STATUS_FAIL);
  }
  bool more = false;
  std::uint32_t count = 0;
  const std::uint32_t ended = session->EndTransfer(&more, &count);
  const std::uint32_t status = StatusFromTwain(ended);
  // count reaches Endorser only when EndTransfer answered 0.
  info->Endorser = ended == 0 ? static_cast<std::int32_t>(count) : 0;
  more_pending_ = more;
  // With more images pending, the job stays enabled so the next StartImage reads its info without
  // enabling again.
  if (more_pending_ && status == QPHARDWARE_STATUS_OK) return QPHARDWARE_STATUS_OK;
  enabled_ = false;
  // job_finished_ and Value 1 need both the end of transfer and the last read to be OK. Otherwise
  // the job stops with Value 0 and the status.
  if (status == QPHARDWARE_STATUS_OK && last_scan_status_ == QPHARDWARE_STATUS_OK) {
    job_finished_ = true;
    info->Value = 1;
  }
  session->Disable();
  return status;
}

}  // namespace pw::qppw5150
