// The engine's devices: its device list, the current transport and model, and the selected address.
//
// One set per process. The life-cycle exports change it (InitializeScanner
// refreshes the list and runs FindScanner, TerminateDriver destroys the list,
// SelectDevice picks another device); they do not run at the same time as each
// other or as device exports.
#pragma once

#include <cstdint>
#include <string>

#include "pw5150/device_list_entry.h"

namespace pw::engine {

class CScanner;
class IoObject;
class ScannerList;

// The status pairs the device list and selection report.
inline constexpr std::uint32_t kStatusNoScanner = 129;
inline constexpr std::uint32_t kErrorNoScanner = 2019;
inline constexpr std::uint32_t kStatusParameter = 151;
inline constexpr std::uint32_t kErrorParameter = 2005;
inline constexpr std::uint32_t kStatusBusy = 150;
inline constexpr std::uint32_t kErrorBusy = 2000;
inline constexpr std::uint32_t kStatusNotConnected = 155;
inline constexpr std::uint32_t kErrorNotConnected = 2004;

// What the device exports need of the life cycle: recording a failure in
// the engine's status pair, and loading the newly current scanner's data.
// The life cycle installs them once; until then a status is only logged and
// loading fails with 155/2004.
struct DeviceFrameHooks {
  void (*set_status)(std::uint32_t status, std::uint32_t error) = nullptr;
  bool (*load_scanner_data)() = nullptr;
};
void InstallDeviceFrameHooks(const DeviceFrameHooks& hooks);

// The device the exports work on; null before a successful FindScanner and
// after the list was refreshed or destroyed.
IoObject* CurrentTransport();
CScanner* CurrentModel();

// The engine's device list; null before the first InitializeScanner.
ScannerList* EngineDeviceList();
// InitializeScanner's step: makes the list when there is none, else refreshes
// it. False when it cannot be made (152/2006 is set).
bool RefreshEngineDeviceList();
// TerminateDriver's step: closes every device and forgets the current one.
void DestroyEngineDeviceList();

// Picks the current device by the selected address (empty: the first device);
// 129/2019 when there is none, 150/2000 when the device it names is attached
// but another process kept it through the whole refresh.
bool FindScanner();

// The address SelectDevice kept (empty at load; survives TerminateDriver).
const std::string& SelectedAddress();
// SelectDevice's body; null reads as empty.
bool SelectDeviceByAddress(const char* address);

// GetDeviceList's body: a calloc'ed array the caller frees with std::free
// (DestroyDeviceList). False when the array cannot be allocated (152/2006);
// an unknown mode gives null and 0 with true.
bool ExportDeviceList(std::uint32_t mode, pw5150::DeviceListEntry** list, std::uint32_t* count);

// Where ExportDeviceList gets its array (calloc-compatible); null restores calloc.
using EntryArrayAllocator = void* (*)(std::size_t count, std::size_t size);
void SetEntryArrayAllocator(EntryArrayAllocator allocator);

}  // namespace pw::engine
