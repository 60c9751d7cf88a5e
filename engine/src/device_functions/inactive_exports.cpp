// The exports this scanner has no device action for: they log their entry and exit and answer a constant.
#include <cstring>

#include "debug_log/debug_log.h"
#include "platform/export.h"
#include "pw5150/device_functions.h"

namespace {

// Writes an entry line and an exit line at level 1, then returns `result` unchanged.
int LogOnly(const char* name, int result) {
  pw::engine::LogMessage(1, "=> %s", name);
  pw::engine::LogMessage(1, "<= %s ret=%d", name, result);
  return result;
}

}  // namespace

// The parameters are unnamed and never read, so any pointer, null included, is accepted.
PW_EXPORT int PW_STDCALL GetRawDataInfo(void*) { return LogOnly("GetRawDataInfo", 0); }
PW_EXPORT int PW_STDCALL ReadCaliFormat(void*) { return LogOnly("ReadCaliFormat", 0); }
PW_EXPORT int PW_STDCALL ReadPRNURaw(void*, void*) { return LogOnly("ReadPRNURaw", 0); }
PW_EXPORT int PW_STDCALL DetectFirmwareStatus(void*) { return LogOnly("DetectFirmwareStatus", 0); }
PW_EXPORT int PW_STDCALL DownLoadFirmware(void*) { return LogOnly("DownLoadFirmware", 0); }
PW_EXPORT int PW_STDCALL ReadAsicRegister(std::uint32_t, void*) { return LogOnly("ReadAsicRegister", 0); }
PW_EXPORT int PW_STDCALL WriteAsicRegister(std::uint32_t, std::uint32_t) { return LogOnly("WriteAsicRegister", 0); }
// SendAsicRegister answers 1, while ReadAsicRegister and WriteAsicRegister answer 0.
PW_EXPORT int PW_STDCALL SendAsicRegister(std::uint32_t, std::uint32_t) { return LogOnly("SendAsicRegister", 1); }
PW_EXPORT int PW_STDCALL DoPaperFeed() { return LogOnly("DoPaperFeed", 0); }
PW_EXPORT int PW_STDCALL LeadingSideEdge(void*, void*) { return LogOnly("LeadingSideEdge", 0); }
PW_EXPORT int PW_STDCALL SetConvolution(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                        std::uint32_t) {
  return LogOnly("SetConvolution", 0);
}
PW_EXPORT int PW_STDCALL SetLCD_String(const char*, const char*) { return LogOnly("SetLCD_String", 0); }
PW_EXPORT int PW_STDCALL SaveFirmDebug() { return LogOnly("SaveFirmDebug", 0); }
PW_EXPORT int PW_STDCALL SendOpticalUnitControl(std::uint32_t) { return LogOnly("SendOpticalUnitControl", 0); }
// CheckPushButton, ResetPushButton and FlatbedTransLightSwitch answer 1 without touching the
// device.
PW_EXPORT int PW_STDCALL CheckPushButton(void*) { return LogOnly("CheckPushButton", 1); }
PW_EXPORT int PW_STDCALL ResetPushButton() { return LogOnly("ResetPushButton", 1); }
PW_EXPORT int PW_STDCALL FlatbedTransLightSwitch(std::uint32_t) { return LogOnly("FlatbedTransLightSwitch", 1); }

// Each non-null pointer gets an empty string. Only the first byte is written, so each buffer needs
// at least one byte.
PW_EXPORT int PW_STDCALL GetLCD_String(char* first, char* second) {
  if (first) first[0] = '\0';
  if (second) second[0] = '\0';
  return LogOnly("GetLCD_String", 1);
}

PW_EXPORT int PW_STDCALL DetectOtherAccessories(void* buffer, std::uint16_t size) {
  // Zeroes `size` bytes, at most 65535 because the size is 16-bit; the caller's buffer must hold
  // that many.
  if (buffer) std::memset(buffer, 0, size);
  return LogOnly("DetectOtherAccessories", 1);
}
