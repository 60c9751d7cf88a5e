// The simulated scanners of the device-list tests and the recording device hooks.
#include "sim_devices_fixture.h"

#include "devices/engine_devices.h"
#include "devices/scanner_list.h"
#include "simscanner/device_options.h"
#include "support/sim_scanner_fixture.h"
#include "transport/io_object.h"

namespace pw::engine::testing {

namespace {

// Status hook: only the latest status and error survive, since each call overwrites the previous
// pair.
void RecordStatus(std::uint32_t status, std::uint32_t error) {
  Recorded().status = status;
  Recorded().error = error;
}

// Takes the 8 bytes at offset 8 of a 96-byte INQUIRY reply of the current transport. The two
// bracketed strings mark a missing transport and a failed inquiry.
std::string InquiryVendor() {
  IoObject* io = CurrentTransport();
  if (!io) return "<no transport>";
  std::uint8_t inquiry[96] = {};
  if (!io->Inquiry(inquiry, sizeof inquiry)) return "<inquiry failed>";
  return std::string(reinterpret_cast<const char*>(inquiry + 8), 8);
}

// Load hook: counts each load and notes which device was current at that moment; it always answers
// true.
bool RecordLoad() {
  ++Recorded().loads;
  Recorded().loaded_vendor = InquiryVendor();
  return true;
}

}  // namespace

// A function-local static, so the stateless hook functions and the test bodies share one record
// for the whole process; SetUp resets it for each case.
FrameRecord& Recorded() {
  static FrameRecord record;
  return record;
}

void SimDevicesTest::SetUp() {
  // The selected address outlives TerminateDriver in a process: start, as a
  // load does, without the one an earlier case selected.
  DestroyEngineDeviceList();
  SelectDeviceByAddress(nullptr);
  // Cleared before the hooks go in, so no counts or vendor from an earlier case remain.
  Recorded() = FrameRecord{};
  InstallDeviceFrameHooks({&RecordStatus, &RecordLoad});
}

void SimDevicesTest::TearDown() {
  DestroyEngineDeviceList();
  servers_.clear();
}

// Servers are keyed by serial: attaching a serial again replaces and destroys its earlier server,
// and Detach erases by the same key.
simscanner::SimServer& SimDevicesTest::Attach(const std::string& serial, const std::string& instance) {
  simscanner::DeviceOptions options;
  options.serial = serial;
  auto& server = servers_[serial];
  server = std::make_unique<simscanner::SimServer>(options);
  InstallSimulatedScanner(instance, serial);
  return *server;
}

std::string SimDevicesTest::CurrentVendor() { return InquiryVendor(); }

// Scans the list for the entry whose transport is the current one and answers that record's
// serial. The two placeholders tell a missing list or transport apart from a transport not found
// in the list.
std::string SimDevicesTest::CurrentSerial() {
  ScannerList* list = EngineDeviceList();
  if (!list || !CurrentTransport()) return "<no transport>";
  for (std::size_t i = 0; i < list->count(); ++i) {
    if (list->pair(i).transport == CurrentTransport()) return std::string(list->record(i).SerialText());
  }
  return "<not in the list>";
}

}  // namespace pw::engine::testing
