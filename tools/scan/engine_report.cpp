// The scan client's conversation with the engine driver: what it asks, in the callers' order, and what it prints.
#include "engine_report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "simscanner/device_options.h"

namespace pw::scan {

namespace {

// The engine's text fields need not end in a NUL, and a device may put any byte in them.
template <std::size_t N>
std::string Field(const char (&text)[N]) {
  std::string out(text, strnlen(text, N));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return out;
}

int Failed(const EngineExports& engine, const char* call) {
  std::uint8_t unused = 0;
  std::uint8_t status = 0;
  std::uint32_t error = 0;
  engine.GetScannerStatus(&unused, &unused, &unused, &status);
  engine.GetScannerStatusEx(&unused, &unused, &unused, &error);
  std::fprintf(stderr, "pw5150-scan: %s failed (status %u, error %" PRIu32 ")\n", call, status, error);
  return 1;
}

// Ends the driver session on every path, as a caller that initialised it must.
class DriverSession {
 public:
  explicit DriverSession(const EngineExports& engine) : engine_(engine) {}
  DriverSession(const DriverSession&) = delete;
  DriverSession& operator=(const DriverSession&) = delete;
  ~DriverSession() {
    if (open_) engine_.TerminateDriver();
  }
  bool Terminate() {
    open_ = false;
    return engine_.TerminateDriver() != 0;
  }

 private:
  const EngineExports& engine_;
  bool open_ = true;
};

bool ListDevices(const EngineExports& engine) {
  pw5150::DeviceListEntry* raw = nullptr;
  std::uint32_t count = 0;
  if (engine.GetDeviceList(&raw, &count, pw5150::kDeviceListAttached) == 0) return false;
  const auto destroy = [&engine](pw5150::DeviceListEntry* list) { engine.DestroyDeviceList(list); };
  const std::unique_ptr<pw5150::DeviceListEntry, decltype(destroy)> list(raw, destroy);
  std::printf("\nScanners the engine lists:\n");
  if (list == nullptr || count == 0) std::printf("  (none)\n");
  for (std::uint32_t i = 0; list != nullptr && i < count; ++i) {
    const pw5150::DeviceListEntry& entry = list.get()[i];
    std::printf("  %s  vendor \"%s\"  model \"%s\"  serial \"%s\"\n", Field(entry.address).c_str(),
                Field(entry.vendor).c_str(), Field(entry.model).c_str(), Field(entry.serial).c_str());
  }
  return true;
}

void PrintAbility(const pw5150::ScannerAbilityEx& ability) {
  std::printf("\nIdentity:\n");
  std::printf("  vendor        %s\n", Field(ability.Vendor).c_str());
  std::printf("  model         %s\n", Field(ability.Model).c_str());
  std::printf("  firmware      %s\n", Field(ability.FirmwareVersion).c_str());
  std::printf("  port type     %s\n", Field(ability.PortType).c_str());
  std::printf("  port address  %s\n", Field(ability.PortAddress).c_str());
  std::printf("  optical       %u dpi\n", static_cast<unsigned>(ability.OpticalRes));
}

void PrintNvm(const pw5150::NVMData& nvm) {
  std::printf("  serial        %s\n", Field(nvm.SN).c_str());
  std::printf("  formal name   %s\n", Field(nvm.FormalName).c_str());
  std::printf("  born          %04u-%02u-%02u\n", static_cast<unsigned>(nvm.BornYear),
              static_cast<unsigned>(nvm.BornMonth), static_cast<unsigned>(nvm.BornDay));
  std::printf("  first scan    %04u-%02u-%02u\n", static_cast<unsigned>(nvm.FirstScanYear),
              static_cast<unsigned>(nvm.FirstScanMonth), static_cast<unsigned>(nvm.FirstScanDay));
  std::printf("\nCounters:\n");
  std::printf("  ADF simplex scans  %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.ADFSingleModeScanCount));
  std::printf("  ADF duplex scans   %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.ADFDuplexModeScanCount));
  std::printf("  flatbed scans      %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.FlatbedScanCount));
  std::printf("  pad scans          %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.PadScanCount));
  std::printf("  roller             %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.RollerCount));
  std::printf("  multifeeds         %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.MultifeedCount));
  std::printf("  jams               %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.JamCount));
}

}  // namespace

int ReportThroughEngine(const EngineExports& engine, const std::string& serial) {
  // The address the low-level driver hands to SelectDevice.
  char address[pw5150::kDeviceAddressMaxLength + 1];
  const int length = std::snprintf(address, sizeof address, "usb:0x%3x:0x%3x:%s", simscanner::kVendorId,
                                   simscanner::kProductId, serial.c_str());
  if (length < 0 || static_cast<std::size_t>(length) > pw5150::kDeviceAddressMaxLength) {
    std::fprintf(stderr, "pw5150-scan: the serial is too long for a device address\n");
    return 1;
  }

  if (engine.InitializeDriver() == 0) return Failed(engine, "InitializeDriver");
  DriverSession session(engine);
  if (!ListDevices(engine)) return Failed(engine, "GetDeviceList");
  std::printf("\nSelecting %s through the engine.\n", address);
  if (engine.SelectDevice(address) == 0) return Failed(engine, "SelectDevice");
  if (engine.InitializeScanner() == 0) return Failed(engine, "InitializeScanner");

  pw5150::ScannerAbilityEx ability{};
  if (engine.GetScannerAbilityEx(&ability) == 0) return Failed(engine, "GetScannerAbilityEx");
  PrintAbility(ability);
  pw5150::NVMData nvm{};
  if (engine.ReadNVMData(&nvm) == 0) return Failed(engine, "ReadNVMData");
  PrintNvm(nvm);

  std::uint8_t unused = 0;
  std::uint32_t error = 0;
  std::uint8_t status = 0;
  if (engine.GetScannerStatus(&unused, &unused, &unused, &status) == 0) return Failed(engine, "GetScannerStatus");
  if (engine.GetScannerStatusEx(&unused, &unused, &unused, &error) == 0) return Failed(engine, "GetScannerStatusEx");
  std::printf("\nStatus:\n  status byte %u, error %" PRIu32 "\n", status, error);

  if (!session.Terminate()) return Failed(engine, "TerminateDriver");
  return 0;
}

}  // namespace pw::scan
