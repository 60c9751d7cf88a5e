// A scripted stand-in for libPW5150.so: every export the driver binds, answering from the test's script.
#include <algorithm>
#include <cstring>
#include <string>

#include "fake_script.h"
#include "platform/export.h"
#include "pw5150/pw5150.h"

using pw::lld::fake::Script;
using pw::lld::fake::Step;

namespace {

// Takes the next scripted step for `name` and returns only its result. A non-empty `detail` is
// logged as "name:detail". A call with nothing queued answers 1, the Step default.
int Answer(const char* name, const std::string& detail = {}) { return Script::Get().Enter(name, detail).result; }

// The call's answer, with its scripted out-record copied into `record`.
int AnswerInto(const char* name, void* record, std::size_t size, const std::string& detail = {}) {
  // Enter runs any hook for `name` before it takes the queued step. This lets a hook push the very
  // step this call then receives.
  const Step step = Script::Get().Enter(name, detail);
  // An empty out-record leaves the caller's record as it was. Otherwise at most `size` bytes are
  // copied: a 2-byte out into a 4-byte record fills only the first two bytes.
  if (record != nullptr && !step.out.empty()) {
    std::memcpy(record, step.out.data(), std::min(size, step.out.size()));
  }
  return step.result;
}

// These run when the fake engine is loaded into the process and again when it is unloaded. They
// count into the Script singleton, which lives in its own library, so a test can still read the
// counts after the engine is gone.
__attribute__((constructor)) void OnLoad() { Script::Get().NoteLoad(); }
__attribute__((destructor)) void OnUnload() { Script::Get().NoteUnload(); }

}  // namespace

// Life cycle.
PW_EXPORT int SelectDevice(const char* address) { return Answer("SelectDevice", address); }
PW_EXPORT int InitializeDriver() { return Answer("InitializeDriver"); }
PW_EXPORT int InitializeScanner() { return Answer("InitializeScanner"); }
PW_EXPORT int TerminateDriver() { return Answer("TerminateDriver"); }
PW_EXPORT int ResetScanner(std::uint32_t) { return Answer("ResetScanner"); }

// Status.
PW_EXPORT int GetScannerStatus(std::uint8_t*, std::uint8_t*, std::uint8_t*, std::uint8_t* status) {
  // The status byte is read after Answer. A step that carries a status byte therefore reports it
  // on this very call, and later steps without one keep it.
  const int result = Answer("GetScannerStatus");
  *status = Script::Get().StatusByte();
  return result;
}
PW_EXPORT int GetScannerStatusEx(void*, void*, void*, std::uint32_t* error) {
  // Like the status byte: this is the error number most recently scripted, including one set by
  // this call's own step.
  const int result = Answer("GetScannerStatusEx");
  *error = static_cast<std::uint32_t>(Script::Get().ErrorNumber());
  return result;
}
PW_EXPORT int GetLastStatusCode(std::uint32_t, std::int32_t* code) {
  return AnswerInto("GetLastStatusCode", code, sizeof *code);
}
PW_EXPORT int GetScannerAbilityEx(pw5150::ScannerAbilityEx* record) {
  return AnswerInto("GetScannerAbilityEx", record, sizeof *record);
}

// Scan job and reads.
PW_EXPORT int SetScanParameter(const pw5150::ScanParameter* parameter) {
  // The background line count goes into the call log so a test can check what the driver asked
  // for.
  return Answer("SetScanParameter", "background=" + std::to_string(parameter->byBackgroundLines));
}
PW_EXPORT int SetGammaTable(const std::uint8_t*, std::uint8_t color, int size) {
  return Answer("SetGammaTable", std::to_string(color) + "/" + std::to_string(size));
}
PW_EXPORT int StartScan() {
  // The page opens before the scripted result is known, so even a failing StartScan moves on to
  // the next added page. With no pages left, no page is open and reads copy nothing.
  Script::Get().StartPage();
  return Answer("StartScan");
}
PW_EXPORT int ReadScan(void*, std::uint8_t* buffer, std::uint32_t count) {
  const int result = Answer("ReadScan", std::to_string(count));
  // Only a nonzero (successful) result fills the buffer. Whatever the page cannot supply is
  // zeroed: with count 100 and 60 bytes left, 60 are copied and 40 are zeroed.
  if (result != 0) {
    const std::uint32_t copied = Script::Get().ReadPage(buffer, count, nullptr);
    std::memset(buffer + copied, 0, count - copied);
  }
  return result;
}
PW_EXPORT int ReadScanEx(pw5150::ScanBufferInfo* info) {
  const int result = Answer("ReadScanEx", std::to_string(info->dwCount));
  // Unlike ReadScan, the rest of the buffer is left as it was. The answer reports the bytes copied
  // and the whole lines among them.
  if (result != 0) info->dwEffectiveBytes = Script::Get().ReadPage(info->pBuffer, info->dwCount, &info->dwLines);
  return result;
}
PW_EXPORT int StopScan() { return Answer("StopScan"); }
PW_EXPORT int DoCancel() { return Answer("DoCancel"); }
PW_EXPORT int EndScanJob() { return Answer("EndScanJob"); }
PW_EXPORT int TuneScanLength(std::uint16_t, std::uint16_t, std::uint8_t) { return Answer("TuneScanLength"); }
// One status byte is copied. FakeDevice::FeederChecks' hook pushes that byte's step during Enter,
// just before this call takes it.
PW_EXPORT int GetADFStatus(std::uint8_t* status) { return AnswerInto("GetADFStatus", status, 1); }
PW_EXPORT int GetBackgroundRaster(std::uint8_t* buffer, std::uint32_t size) {
  return AnswerInto("GetBackgroundRaster", buffer, size, std::to_string(size));
}

// NVM, timers, lamp.
PW_EXPORT int ReadNVMData(pw5150::NVMData* record) { return AnswerInto("ReadNVMData", record, sizeof *record); }
PW_EXPORT int WriteNVMData(const pw5150::NVMData*) { return Answer("WriteNVMData"); }
PW_EXPORT int SetNVRAMValue(const void*, std::uint32_t size, std::uint32_t tag) {
  return Answer("SetNVRAMValue", std::to_string(size) + "/" + std::to_string(tag));
}
PW_EXPORT int SetPowerSaveTime(std::uint16_t minutes) { return Answer("SetPowerSaveTime", std::to_string(minutes)); }
PW_EXPORT int SetPowerSavingTime(std::uint16_t minutes) {
  return Answer("SetPowerSavingTime", std::to_string(minutes));
}
PW_EXPORT int SendPowerOffTime(std::uint16_t minutes) { return Answer("SendPowerOffTime", std::to_string(minutes)); }
PW_EXPORT int LampOn() { return Answer("LampOn"); }
PW_EXPORT int LampOff() { return Answer("LampOff"); }

// Calibration.
PW_EXPORT int IsCalibrationDataFileExist(std::uint8_t* exists) {
  return AnswerInto("IsCalibrationDataFileExist", exists, 1);
}
PW_EXPORT int DoCalibrationData() { return Answer("DoCalibrationData"); }
PW_EXPORT int ResetCalibrationData(std::uint16_t* passes) {
  return AnswerInto("ResetCalibrationData", passes, sizeof *passes);
}

// Buttons, firmware, profiles, network values.
PW_EXPORT int InitialButton(pw5150::ButtonInfo* info) { return AnswerInto("InitialButton", info, sizeof *info); }
PW_EXPORT int ResetPushButton() { return Answer("ResetPushButton"); }
PW_EXPORT int ReadPushButton(pw5150::ButtonStatus* status) {
  return AnswerInto("ReadPushButton", status, sizeof *status);
}
PW_EXPORT int DownLoadFirmware(void*) { return Answer("DownLoadFirmware"); }
PW_EXPORT int InitializeScanProfileList() { return Answer("InitializeScanProfileList"); }
PW_EXPORT int ReadScanProfileListInfo(pw5150::ScanProfileListInfo* info) {
  return AnswerInto("ReadScanProfileListInfo", info, sizeof *info);
}
PW_EXPORT int ReadScanProfileList(void* buffer, std::uint32_t size) {
  return AnswerInto("ReadScanProfileList", buffer, size, std::to_string(size));
}
PW_EXPORT int WriteScanProfileList(const void* data, std::uint32_t size) {
  // The detail carries exactly `size` bytes of the written data as text, so a test can compare
  // what the driver wrote.
  return Answer("WriteScanProfileList",
                std::to_string(size) + "/" + std::string(static_cast<const char*>(data), size));
}
PW_EXPORT int ReadNetworkValue(std::uint16_t type, std::uint32_t length, void* buffer) {
  // The scripted out-record is cut to the caller's `length`. The type goes to the log as the
  // detail.
  return AnswerInto("ReadNetworkValue", buffer, length, std::to_string(type));
}
PW_EXPORT int WriteNetworkValue(std::uint16_t type, std::uint32_t, const void*) {
  return Answer("WriteNetworkValue", std::to_string(type));
}
