// LoadScannerData and the hooks through which the device list reaches the life cycle.
#include "life_cycle/scanner_data.h"
#include "tagged_data/endorser_inquiry.h"

#include <new>

#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "devices/engine_devices.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "nvm/nvm_record_io.h"
#include "scan/job_control.h"
#include "status/status_pair.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// INQUIRY byte 62: the scan sources besides the feeder (flatbed and its kin).
constexpr std::uint8_t kNonFeederSources = 0xA8;

bool ReadInquiry(IoObject& io, const CScanner& model, EngineState& e) {
  e.inquiry.fill(0);
  if (io.Inquiry(e.inquiry.data(), kInquiryCacheSize)) return true;
  // Some models miss the first INQUIRY after power-up.
  if (!model.HasCapability(kCapabilityInquiryRetry)) return false;
  e.inquiry.fill(0);
  return io.Inquiry(e.inquiry.data(), kInquiryCacheSize);
}

bool ReadAccessoryStatus(IoObject& io, EngineState& e) {
  e.accessory_status.fill(0);
  if (!io.Read(e.accessory_status.data(), kAccessoryStatusSize, data_type::kAccessoryStatus, 0)) return false;
  // A device without other sources can only scan from its feeder: treat it as present.
  if (!(e.accessory_status[0] & kAccessoryAdfUsable) && !(e.inquiry[62] & kNonFeederSources)) {
    e.accessory_status[0] |= kAccessoryAdfUsable;
  }
  return true;
}

// Concern-area slots of ultrasonic multifeed detection; throws std::bad_alloc.
void PrepareConcernAreas(EngineState& e) {
  e.concern_areas.clear();
  e.concern_area_count = 0;
  if (!(e.inquiry[128] & 0x01)) return;
  e.concern_area_count = e.inquiry[147] != 0 ? e.inquiry[147] : 1;
  if (e.inquiry[133] & 0x04) e.concern_areas.resize(e.concern_area_count);
}

bool LoadWithLock(IoObject& io, const CScanner& model, EngineState& e) {
  if (!ReadInquiry(io, model, e)) return false;
  if (model.HasCapability(kCapabilityAdfAccessory) && !ReadAccessoryStatus(io, e)) return false;
  e.nvm = pw5150::NVMData{};
  if (!model.HasCapability(kCapabilityNoNvmName) && !nvm::ReadNVMDataInternal(io, e.nvm)) return false;
  PrepareConcernAreas(e);
  e.endorser_active = io.IsEndorserActive();
  e.has_endorser = io.HasEndorser();
  tagged_data::EndorserInquiry& endorser = tagged_data::KeptEndorserInquiry();
  endorser.fill(0);
  if (e.has_endorser) io.EndorserInquiry(endorser.data(), static_cast<std::uint32_t>(endorser.size()));
  ClearApplicationScanParameter();
  return true;
}

bool LoadScannerDataHook() { return LoadScannerData(); }

// Installed before main, so that a status the device list records before
// InitializeDriver reaches the pair too.
[[maybe_unused]] const bool g_hooks_installed = (InstallFrameHooks(), true);

}  // namespace

bool LoadScannerData() {
  IoObject* io = CurrentTransport();
  CScanner* model = CurrentModel();
  if (!io || !model) {
    SetStatusPair(kPairNotConnected);
    return false;
  }
  if (!io->IoLockStart()) {
    SetErrorStatus(io->error());
    return false;
  }
  EngineState& e = Engine();
  bool ok = false;
  try {
    ok = LoadWithLock(*io, *model, e);
    if (!ok) SetErrorStatus(io->error());
  } catch (const std::bad_alloc&) {
    e.concern_areas.clear();
    SetStatusPair(kPairNoMemory);
  }
  io->IoLockEnd();
  return ok;
}

void InstallFrameHooks() {
  DeviceFrameHooks hooks;
  hooks.set_status = [](std::uint32_t status, std::uint32_t error) { SetStatusPair({status, error}); };
  hooks.load_scanner_data = &LoadScannerDataHook;
  InstallDeviceFrameHooks(hooks);
}

}  // namespace pw::engine
