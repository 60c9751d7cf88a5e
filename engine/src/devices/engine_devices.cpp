// The engine's device list, current device and selected address; FindScanner and SelectDevice's body.
#include "devices/engine_devices.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "debug_log/debug_log.h"
#include "devices/device_address.h"
#include "devices/model_table.h"
#include "devices/scanner_list.h"
#include "status/status_pair.h"

namespace pw::engine {

namespace {

// Holds the process-wide device state. The current pair borrows pointers owned by the list's
// nodes, so it must be cleared before the list clears or destroys them.
struct EngineDeviceState {
  std::unique_ptr<ScannerList> list;
  DevicePair current;
  std::string selected_address;
  DeviceFrameHooks hooks;
  EntryArrayAllocator allocator = &std::calloc;
};

EngineDeviceState& State() {
  // The state is constructed on first use, so it exists before any export touches it.
  static EngineDeviceState state;
  return state;
}

void SetStatus(std::uint32_t status, std::uint32_t error) {
  LogMessage(1, "Device list status %u, error %u", status, error);
  // Every status is logged, but it only reaches the engine's status pair once the hooks are
  // installed.
  if (State().hooks.set_status) State().hooks.set_status(status, error);
}

// No device of the list answers the address: a scanner that another process
// kept busy through the refresh is in use, not gone.
void SetNotFound(const EngineDeviceState& state, std::string_view address) {
  // Without a list there are no busy records to check, so the result is always "no scanner".
  if (state.list && state.list->NamesBusyDevice(address)) {
    SetStatus(kStatusBusy, kErrorBusy);
  } else {
    SetStatus(kStatusNoScanner, kErrorNoScanner);
  }
}

bool LoadScannerData() {
  if (State().hooks.load_scanner_data) return State().hooks.load_scanner_data();
  LogMessage(1, "LoadScannerData is not available");
  SetStatus(kStatusNotConnected, kErrorNotConnected);
  return false;
}

// The entry of a supported model: its ids or texts, its kind and its address.
pw5150::DeviceListEntry ModelEntry(const DeviceDescriptor& model) {
  // Zero-initialised so the unused fields stay NUL. USB kinds copy all four ids, and for single
  // USB the second pair is 0.
  pw5150::DeviceListEntry entry{};
  if (model.kind == pw5150::kDeviceKindUsb || model.kind == pw5150::kDeviceKindDualUsb) {
    entry.id.usb.vendor_id = model.vendor_id;
    entry.id.usb.product_id = model.product_id;
    entry.id.usb.vendor_id2 = model.vendor_id2;
    entry.id.usb.product_id2 = model.product_id2;
  } else {
    CopyField(entry.id.first_text, sizeof entry.id.first_text, model.first_text);
    CopyField(entry.second_text, sizeof entry.second_text, model.second_text);
  }
  entry.kind = model.kind;
  FormatDeviceAddress(entry);
  return entry;
}

std::vector<pw5150::DeviceListEntry> AttachedEntries() {
  if (ScannerList* list = State().list.get()) return list->ExportList();
  // Before InitializeScanner: a list of this call's own, whose devices are
  // closed again when it goes.
  ScannerList temporary;
  temporary.RefreshList();
  return temporary.ExportList();
}

}  // namespace

void InstallDeviceFrameHooks(const DeviceFrameHooks& hooks) { State().hooks = hooks; }

IoObject* CurrentTransport() { return State().current.transport; }
CScanner* CurrentModel() { return State().current.model; }
ScannerList* EngineDeviceList() { return State().list.get(); }

bool RefreshEngineDeviceList() {
  EngineDeviceState& state = State();
  // Refreshing destroys every transport and model object; FindScanner picks
  // the current pair again.
  state.current = {};
  try {
    if (!state.list) state.list = std::make_unique<ScannerList>();
    state.list->RefreshList();
  } catch (const std::bad_alloc&) {
    SetStatus(kPairNoMemory.status, kPairNoMemory.error);
    return false;
  }
  return true;
}

void DestroyEngineDeviceList() {
  // The current pair is cleared before the list goes, so it never points into freed nodes.
  State().current = {};
  State().list.reset();
}

bool FindScanner() {
  LogMessage(1, "=>FindScanner");
  EngineDeviceState& state = State();
  // With no list there is nothing to search, so the result is "not found" and its status is set.
  state.current = state.list ? state.list->FindDevice(state.selected_address) : DevicePair{};
  const bool found = state.current.transport && state.current.model;
  if (!found) SetNotFound(state, state.selected_address);
  LogMessage(1, "<=FindScanner ret=%d", found ? 1 : 0);
  return found;
}

const std::string& SelectedAddress() { return State().selected_address; }

bool SelectDeviceByAddress(const char* address) {
  EngineDeviceState& state = State();
  // Reading up to max + 1 characters is enough to detect an over-long address without scanning all
  // of it.
  const std::size_t length = address ? strnlen(address, pw5150::kDeviceAddressMaxLength + 1) : 0;
  if (length > pw5150::kDeviceAddressMaxLength) {
    // Kept whole or not at all: a cut address could name another device.
    LogMessage(1, "SelectDevice: the address is longer than %u characters",
               static_cast<unsigned>(pw5150::kDeviceAddressMaxLength));
    SetStatus(kStatusParameter, kErrorParameter);
    return false;
  }
  // A null address becomes empty, which FindDevice reads as "the first device".
  const std::string text(address ? address : "", length);
  // Before any list exists the address is only stored and true is returned; FindScanner resolves
  // it later.
  if (!state.list) {
    state.selected_address = text;
    return true;
  }
  const DevicePair found = state.list->FindDevice(text);
  if (!found.transport || !found.model) {
    SetNotFound(state, text);
    return false;
  }
  // Selecting the current device again changes nothing: its data is not reloaded, and the stored
  // address text is kept.
  if (found.transport == state.current.transport && found.model == state.current.model) return true;
  // The device that was current stays open in the list.
  state.current = found;
  state.selected_address = text;
  return LoadScannerData();
}

void SetEntryArrayAllocator(EntryArrayAllocator allocator) {
  State().allocator = allocator ? allocator : &std::calloc;
}

bool ExportDeviceList(std::uint32_t mode, pw5150::DeviceListEntry** list, std::uint32_t* count) {
  *list = nullptr;
  *count = 0;
  // Entries are gathered in a vector first, so the allocator runs once with the final count.
  std::vector<pw5150::DeviceListEntry> entries;
  try {
    if (mode == pw5150::kDeviceListAttached) {
      entries = AttachedEntries();
    } else if (mode == pw5150::kDeviceListSupported) {
      for (const DeviceDescriptor& model : SupportedModels()) entries.push_back(ModelEntry(model));
    } else {
      return true;
    }
  } catch (const std::bad_alloc&) {
    SetStatus(kPairNoMemory.status, kPairNoMemory.error);
    return false;
  }
  // An empty list allocates nothing and returns null, 0 and true.
  if (entries.empty()) return true;
  // The allocator is called calloc-style with a count and an element size, and the entries are
  // then copied in.
  void* array = State().allocator(entries.size(), sizeof(pw5150::DeviceListEntry));
  if (!array) {
    SetStatus(kPairNoMemory.status, kPairNoMemory.error);
    return false;
  }
  std::memcpy(array, entries.data(), entries.size() * sizeof(pw5150::DeviceListEntry));
  *list = static_cast<pw5150::DeviceListEntry*>(array);
  *count = static_cast<std::uint32_t>(entries.size());
  return true;
}

}  // namespace pw::engine
