// The ability exports: ScannerAbility and ScannerAbilityEx of logical unit 0 (the cache) or another unit.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "device_session/engine_state.h"
#include "device_session/export_frame.h"
#include "life_cycle/ability_builder.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "platform/export.h"
#include "platform/text.h"
#include "pw5150/ability.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

using InquiryBuffer = std::array<std::uint8_t, kInquiryCacheSize>;

// Unit 0 is the open scanner, whose INQUIRY data the engine keeps; other units are asked.
bool ReadUnitInquiry(ExportFrame& frame, std::uint8_t unit, InquiryBuffer& work) {
  // Unit 0 copies the engine's cached INQUIRY bytes with no device I/O. Any other unit is queried
  // through the transport.
  if (unit == 0) {
    work = Engine().inquiry;
    return true;
  }
  return frame.io().Inquiry(work.data(), kInquiryCacheSize, unit);
}

AbilityInputs InputsOf(const CScanner& model) {
  AbilityInputs inputs;
  // The lambda holds a reference to `model`, so the inputs must not outlive it. Here they are used
  // only within one AbilityExport call.
  inputs.has_capability = [&model](std::uint32_t n) { return model.HasCapability(n); };
  inputs.accessory_status = Engine().accessory_status[0];
  inputs.concern_area_count = Engine().concern_area_count;
  return inputs;
}

// The NVM formal name when the model keeps its name there and the record holds one.
std::string_view FormalName(const CScanner& model) {
  if (model.HasCapability(kCapabilityNoNvmName)) return {};
  const char* name = Engine().nvm.FormalName;
  // strnlen stops at the array's size, so a FormalName without a NUL still gives a bounded view.
  return std::string_view(name, strnlen(name, sizeof Engine().nvm.FormalName));
}

void CopyText(char* field, std::size_t size, std::string_view text) {
  // Adds no NUL: the copied text relies on the record having been zeroed at the start of
  // AbilityExport.
  std::memcpy(field, text.data(), std::min(size, text.size()));
}

bool StartsWithUsb(const std::string& text) { return platform::StartsWithIgnoringCase(text, "usb"); }

// Builds a record of either kind: `build(work, inputs)` fills it from the INQUIRY bytes.
template <typename Record, typename Build, typename Finish>
int AbilityExport(const char* name, Record* record, std::uint8_t unit, Build build, Finish finish) {
  ExportFrame frame(name);
  // The caller's record is zeroed before anything can fail, so every failure path returns it
  // cleared.
  if (record) std::memset(record, 0, sizeof *record);
  InquiryBuffer work{};
  if (!record) {
    frame.Fail(kPairParameter);
    return frame.Finish();
  }
  if (!frame.Lock()) return frame.Finish();
  if (!ReadUnitInquiry(frame, unit, work)) {
    frame.FailFromTransport();
    return frame.Finish();
  }
  // The lock is released before building. The build works on the local copy `work`, so changes
  // made by BuildScannerAbilityEx never reach the engine's cache.
  frame.Unlock();
  build(work, InputsOf(frame.model()), *record);
  finish(frame, *record);
  return frame.Finish();
}

}  // namespace

}  // namespace pw::engine

using namespace pw::engine;

PW_EXPORT int PW_STDCALL GetLogicalScannerAbility(pw5150::ScannerAbility* record, std::uint8_t unit) {
  return AbilityExport(
      "GetLogicalScannerAbility", record, unit,
      [](InquiryBuffer& work, const AbilityInputs& inputs, pw5150::ScannerAbility& r) {
        BuildScannerAbility(work.data(), inputs, r);
      },
      [](ExportFrame& frame, pw5150::ScannerAbility& r) {
        ApplyFormalName(FormalName(frame.model()), r);
      });
}

PW_EXPORT int PW_STDCALL GetLogicalScannerAbilityEx(pw5150::ScannerAbilityEx* record, std::uint8_t unit) {
  return AbilityExport(
      "GetLogicalScannerAbilityEx", record, unit,
      [](InquiryBuffer& work, const AbilityInputs& inputs, pw5150::ScannerAbilityEx& r) {
        BuildScannerAbilityEx(work.data(), inputs, r);
      },
      [](ExportFrame& frame, pw5150::ScannerAbilityEx& r) {
        ApplyFormalName(FormalName(frame.model()), r);
        const std::string& port_type = frame.io().port_type();
        // Only a port type that begins with "usb" in any case, on a model with this capability,
        // reports "USB" for both fields.
        if (StartsWithUsb(port_type) && frame.model().HasCapability(kCapabilityUsbPortText)) {
          CopyText(r.PortType, sizeof r.PortType, "USB");
          CopyText(r.PortAddress, sizeof r.PortAddress, "USB");
        } else {
          // Copies at most 8 bytes of each string, with no NUL added.
          CopyText(r.PortType, 8, port_type);
          CopyText(r.PortAddress, 8, frame.io().port_address());
        }
      });
}

PW_EXPORT int PW_STDCALL GetScannerAbility(pw5150::ScannerAbility* record) {
  // Unit 0, so the cached INQUIRY data is used.
  return GetLogicalScannerAbility(record, 0);
}

PW_EXPORT int PW_STDCALL GetScannerAbilityEx(pw5150::ScannerAbilityEx* record) {
  return GetLogicalScannerAbilityEx(record, 0);
}
