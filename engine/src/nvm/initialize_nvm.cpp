// The factory initialisation of the scanner's NVM.
#include "nvm/initialize_nvm.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "device_session/engine_state.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "nvm/locked_transfer.h"
#include "nvm/nvm_record_io.h"
#include "nvm/qz_block.h"
#include "nvm/write_qualifier.h"
#include "platform/system/clock.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine::nvm {

namespace {

// Index into Engine().inquiry. Bits 0x04 and 0x08 of this byte select the timer defaults and the
// network value step.
constexpr std::size_t kTimerByte = 149;
constexpr std::uint8_t kHasTimers = 0x04;
constexpr std::uint8_t kHasNetwork = 0x08;
// Qualifier for the network value send in InitializeNvm.
constexpr std::uint16_t kNetworkMacQualifier = 1;

}  // namespace

// Starts from a zeroed record and keeps only the six edge offsets from the device. Counters and
// every other field not set below stay 0.
pw5150::NVMData BuildFactoryNvm(const pw5150::NVMData& current, const pw5150::NVMInitRecord& init,
                                const LocalDate& date, const CScanner& model) {
  // CCDType and FunctionCode count only within the byte count the caller stated.
  std::uint8_t used[sizeof(pw5150::NVMInitRecord)] = {};
  // Copies min(ByteCount, 55) bytes. Example: ByteCount 20 copies 20 bytes, so CCDType or
  // FunctionCode at offset 20 or later read as 0. A ByteCount above 55 is capped at 55.
  std::memcpy(used, &init, std::min<std::uint32_t>(init.ByteCount, kInitRecordUsed));
  pw5150::NVMData record{};
  record.LeadingEdgeFletbed = current.LeadingEdgeFletbed;
  record.SideEdgeFletbed = current.SideEdgeFletbed;
  record.LeadingEgdeADFFrontPage = current.LeadingEgdeADFFrontPage;
  record.SideEdgeADFFrontPage = current.SideEdgeADFFrontPage;
  record.LeadingEdgeADFRearPage = current.LeadingEdgeADFRearPage;
  record.SideEdgeADFRearPage = current.SideEdgeADFRearPage;
  record.BornMonth = date.month;
  record.BornDay = date.day;
  record.BornYear = date.year;
  std::memcpy(record.SN, init.SerialNumber, sizeof record.SN);
  record.CCDType = used[offsetof(pw5150::NVMInitRecord, CCDType)];
  record.FunctionCode = used[offsetof(pw5150::NVMInitRecord, FunctionCode)];
  // The capability takes precedence over the inquiry bit. When neither applies, both timers stay
  // 0.
  if (model.HasCapability(kCapabilityShortTimers)) {
    record.PowerSavingTime = 14;
    record.PowerOffTime = 120;
  } else if (Engine().inquiry[kTimerByte] & kHasTimers) {
    record.PowerSavingTime = 15;
    record.PowerOffTime = 240;
  }
  return record;
}

// Steps: read the current record (for its edges), write the factory record, then optionally the
// OEM block and the network value. The first failure ends it, and earlier writes stay on the
// device.
bool InitializeNvm(const NvmDevice& device, const pw5150::NVMInitRecord& init) {
  const std::uint16_t qualifier = NvmWriteQualifier(device.model);
  pw5150::NVMData current{};
  if (!ReadNvmRecord(device.io, current)) return false;

  // The clock is read once, so NVMData and the OEM block get the same date.
  const platform::SystemTime now = platform::GetLocalTime();
  const LocalDate date{now.wMonth, now.wDay, now.wYear};
  if (!WriteNVMDataWithQualifier(device.io, BuildFactoryNvm(current, init, date, device.model), qualifier)) {
    return false;
  }

  if (device.model.HasCapability(kCapabilityOemBlock)) {
    const DeviceRecord& found = device.io.device_record();
    QzFactoryFacts facts{date.month, date.day, date.year, init.SerialNumber, Engine().inquiry.data() + 16,
                         std::nullopt, std::nullopt};
    // Vendor and product ids stay nullopt unless the device record is a USB transport.
    if (found.kind == kTransportKindUsb) {
      facts.vendor_id = found.vendor_id;
      facts.product_id = found.product_id;
    }
    if (!WriteQzBlock(device, BuildFactoryQzBlock(facts))) return false;
  }

  // The network value is sent only when bit 0x08 of inquiry byte 149 is set.
  if (Engine().inquiry[kTimerByte] & kHasNetwork) {
    if (!LockedSendOrRecord(device.io, init.NetworkValue, sizeof init.NetworkValue, data_type::kNetworkValue,
                            kNetworkMacQualifier)) {
      return false;
    }
  }
  return true;
}

}  // namespace pw::engine::nvm
