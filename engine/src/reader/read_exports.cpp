// The read exports: ReadScanEx2 and its thin callers ReadScan and ReadScanEx, GetEOPStatus and GetMicrData.
#include "platform/export.h"
#include "pw5150/scan_read.h"

#include <cinttypes>
#include <cstring>

#include "debug_log/debug_log.h"
#include "reader/read_scan_ex2.h"
#include "reader/reader.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"

using pw::engine::Job;
using pw::engine::LogMessage;

namespace {

// Used only by ReadScanEx, for the bytes a read leaves unwritten.
constexpr std::uint8_t kUntouchedFill = 0xAA;

// Flags, rear buffer and callback stay zero. Only pBuffer is filled, and Progress never calls
// back.
pw5150::IOStatus2 PlainRequest(std::uint8_t* buffer, std::uint32_t count) {
  pw5150::IOStatus2 status{};
  status.dwSize = pw5150::kIOStatus2Size;
  status.pBuffer = buffer;
  status.dwBufferSize = count;
  return status;
}

}  // namespace

// A null request sets the parameter pair and returns 0 before the stream is touched.
PW_EXPORT int PW_STDCALL ReadScanEx2(pw5150::IOStatus2* status) {
  if (status == nullptr) {
    LogMessage(1, "=> ReadScanEx2");
    pw::engine::SetStatusPair(pw::engine::kPairParameter);
    LogMessage(1, "<= ReadScanEx2 ret=%d", 0);
    return 0;
  }
  return pw::engine::ReadScanEx2Body(*status);
}

// The first argument is ignored. This is a single-buffer read with no flags, returning the body's
// result.
PW_EXPORT int PW_STDCALL ReadScan(void*, std::uint8_t* buffer, std::uint32_t count) {
  LogMessage(1, "=> ReadScan");
  LogMessage(1, "ReadScan Count=%d,Ptr=%" PRIxPTR, static_cast<int>(count), reinterpret_cast<std::uintptr_t>(buffer));
  pw5150::IOStatus2 status = PlainRequest(buffer, count);
  const int result = pw::engine::ReadScanEx2Body(status);
  LogMessage(1, "<= ReadScan ret=%d", result);
  return result;
}

PW_EXPORT int PW_STDCALL ReadScanEx(pw5150::ScanBufferInfo* info) {
  LogMessage(1, "=> ReadScanEx");
  if (info == nullptr) {
    pw::engine::SetStatusPair(pw::engine::kPairParameter);
    LogMessage(1, "<= ReadScanEx ret=%d", 0);
    return 0;
  }
  LogMessage(1, "ReadScanEx Count=%d,Ptr=%" PRIxPTR, static_cast<int>(info->dwCount),
             reinterpret_cast<std::uintptr_t>(info->pBuffer));
  const bool continuous = Job().ContinuousScan;
  pw5150::IOStatus2 status = PlainRequest(info->pBuffer, info->dwCount);
  // A page scan asks for the effective fields. A continuous scan reports the whole buffer as
  // effective instead.
  if (!continuous) status.dwFlags = pw5150::kReadEffectiveFields;
  // The 0xAA fill reaches only the bytes the read leaves alone: a buffer in
  // shared memory is touched once, not filled and then overwritten.
  const int result = pw::engine::ReadScanEx2Body(status, kUntouchedFill);
  // dwEffectiveSize stays 0, as the body reset it, when the call copied no image bytes.
  info->dwEffectiveBytes = continuous ? info->dwCount : status.dwEffectiveSize;
  const pw::engine::ScanParameter& ap = Job().APScanParameter;
  // The product is taken in 64 bits, and the division by 8 truncates. For example, 2550 pixels at
  // 24 bits give 7650 bytes per line, and 76500 effective bytes give 10 lines.
  const std::uint64_t line_bytes = static_cast<std::uint64_t>(ap.PixelNum) * ap.BitPerPixel / 8;
  // A record without whole bytes per line has no whole lines to count.
  info->dwLines = line_bytes == 0 ? 0 : static_cast<std::uint32_t>(info->dwEffectiveBytes / line_bytes);
  LogMessage(1, "<= ReadScanEx ret=%d", result);
  return result;
}

PW_EXPORT int PW_STDCALL GetEOPStatus() {
  LogMessage(1, "=> GetEOPStatus");
  // page_ended is set by a page-end step or boundary and cleared by the next packet TakePacket
  // takes.
  const int result = pw::engine::ReaderPageEnded(pw::engine::Job()) ? 1 : 0;
  LogMessage(1, "<= GetEOPStatus ret=%d", result);
  return result;
}

// Returns 1 even for a null request. The data is the last MICR record stored, which a page reset
// keeps.
PW_EXPORT int PW_STDCALL GetMicrData(pw5150::T_MICR_DATA* info) {
  LogMessage(1, "=> GetMicrData");
  if (info != nullptr) {
    const pw::engine::ReaderState& reader = Job().reader;
    // The record's first 4 bytes become RecordNo and the next 4 become FontType. Characters are
    // copied only when the caller gave a buffer for them.
    std::memcpy(&info->RecordNo, reader.micr_record.data(), 4);
    std::memcpy(&info->FontType, reader.micr_record.data() + 4, 4);
    if (info->pCharacters != nullptr) std::memcpy(info->pCharacters, reader.micr_data.data(), pw5150::kMicrCharacters);
    LogMessage(1, "GetMicrData : T_MICR_DATA->RecordNo = %d", static_cast<int>(info->RecordNo));
    LogMessage(1, "GetMicrData : T_MICR_DATA->FontType = %d", static_cast<int>(info->FontType));
  }
  LogMessage(1, "<= GetMicrData ret=%d", 1);
  return 1;
}
