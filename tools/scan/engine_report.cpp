// What the scan client prints of the engine's view of the scanner: the device list, identity, counters and status.
#include "engine_report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "driver_session.h"
#include "engine_status.h"

namespace pw::scan {

namespace {

// The engine's text fields need not end in a NUL, and a device may put any byte in them.
template <std::size_t N>
std::string Field(const char (&text)[N]) {
  // strnlen caps the length at N, so a field filled to its end without a NUL is copied whole and
  // nothing past the array is read; each byte outside printable ASCII 0x20 to 0x7E, a tab or 0xC3
  // say, becomes '?'.
  std::string out(text, strnlen(text, N));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return out;
}

}  // namespace

void PrintDeviceList(const EngineExports& engine) {
  pw5150::DeviceListEntry* raw = nullptr;
  std::uint32_t count = 0;
  // A zero return throws with the engine's status pair before any list is owned, so nothing is
  // handed to DestroyDeviceList on that path.
  if (engine.GetDeviceList(&raw, &count, pw5150::kDeviceListAttached) == 0) throw EngineCallError(engine, "GetDeviceList");
  const auto destroy = [&engine](pw5150::DeviceListEntry* list) { engine.DestroyDeviceList(list); };
  // With DestroyDeviceList as the deleter, the list goes back to the engine on every way out of
  // this function, including a throw while the entries are printed; a null list is never passed to
  // it.
  const std::unique_ptr<pw5150::DeviceListEntry, decltype(destroy)> list(raw, destroy);
  std::printf("\nScanners the engine lists:\n");
  // A null list and a zero count both print "(none)"; the loop repeats the null check, so a
  // non-zero count with a null list reads no entry.
  if (list == nullptr || count == 0) std::printf("  (none)\n");
  for (std::uint32_t i = 0; list != nullptr && i < count; ++i) {
    // The entries are read as one array of `count` elements starting at the returned pointer.
    const pw5150::DeviceListEntry& entry = list.get()[i];
    std::printf("  %s  vendor \"%s\"  model \"%s\"  serial \"%s\"\n", Field(entry.address).c_str(),
                Field(entry.vendor).c_str(), Field(entry.model).c_str(), Field(entry.serial).c_str());
  }
}

namespace {

void PrintAbility(const pw5150::ScannerAbilityEx& ability) {
  std::printf("\nIdentity:\n");
  std::printf("  vendor        %s\n", Field(ability.Vendor).c_str());
  std::printf("  model         %s\n", Field(ability.Model).c_str());
  std::printf("  firmware      %s\n", Field(ability.FirmwareVersion).c_str());
  std::printf("  port type     %s\n", Field(ability.PortType).c_str());
  std::printf("  port address  %s\n", Field(ability.PortAddress).c_str());
  // The cast makes the value match %u whatever width OpticalRes has.
  std::printf("  optical       %u dpi\n", static_cast<unsigned>(ability.OpticalRes));
}

void PrintNvm(const pw5150::NVMData& nvm) {
  std::printf("  serial        %s\n", Field(nvm.SN).c_str());
  std::printf("  formal name   %s\n", Field(nvm.FormalName).c_str());
  // Each date part is cast to unsigned and zero-padded to widths 4, 2 and 2, so year 5, month 3,
  // day 7 prints as "0005-03-07".
  std::printf("  born          %04u-%02u-%02u\n", static_cast<unsigned>(nvm.BornYear),
              static_cast<unsigned>(nvm.BornMonth), static_cast<unsigned>(nvm.BornDay));
  std::printf("  first scan    %04u-%02u-%02u\n", static_cast<unsigned>(nvm.FirstScanYear),
              static_cast<unsigned>(nvm.FirstScanMonth), static_cast<unsigned>(nvm.FirstScanDay));
  std::printf("\nCounters:\n");
  // Each counter is cast to uint32_t to match PRIu32, so any counter wider than 32 bits prints
  // only its low 32 bits.
  std::printf("  ADF simplex scans  %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.ADFSingleModeScanCount));
  std::printf("  ADF duplex scans   %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.ADFDuplexModeScanCount));
  std::printf("  flatbed scans      %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.FlatbedScanCount));
  std::printf("  pad scans          %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.PadScanCount));
  std::printf("  roller             %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.RollerCount));
  std::printf("  multifeeds         %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.MultifeedCount));
  std::printf("  jams               %" PRIu32 "\n", static_cast<std::uint32_t>(nvm.JamCount));
}

}  // namespace

void PrintScannerReport(const EngineExports& engine) {
  pw5150::ScannerAbilityEx ability{};
  // Ability comes before NVRAM, and each failure throws; when ReadNVMData fails, the identity
  // block has already been printed.
  if (engine.GetScannerAbilityEx(&ability) == 0) throw EngineCallError(engine, "GetScannerAbilityEx");
  PrintAbility(ability);
  pw5150::NVMData nvm{};
  if (engine.ReadNVMData(&nvm) == 0) throw EngineCallError(engine, "ReadNVMData");
  PrintNvm(nvm);
  // The status pair is read last, after both calls succeeded, and its result is printed without
  // any check.
  const EngineStatus status = ReadEngineStatus(engine);
  std::printf("\nStatus:\n  status byte %u, error %" PRIu32 "\n", status.status, status.error);
}

}  // namespace pw::scan
