// EngineBinding: libPW5150 loaded by absolute path and the exports the scan client calls, bound by name.
#include "engine_binding.h"

#include <stdexcept>
#include <string>

namespace pw::scan {

namespace {

// Looks up `name` as the slot's pointer type; a null result throws a runtime_error naming the
// library path and the export, so a constructed EngineBinding holds no null slot.
template <typename FunctionPointer>
void Bind(dylib::Library& library, const char* name, FunctionPointer& slot) {
  slot = library.Function<FunctionPointer>(name);
  if (slot == nullptr) {
    throw std::runtime_error(library.Path().string() + " does not export " + name);
  }
}

}  // namespace

EngineBinding::EngineBinding(const std::filesystem::path& library_path)
    : library_(dylib::Library::Open(library_path)) {
  // A library that did not open tests false here; the message carries the loader's own error text
  // after the path.
  if (!library_) {
    throw std::runtime_error("cannot load the engine driver " + library_path.string() + ": " + library_.Error());
  }
  // Exports are bound in this order and the first missing one throws, so the message names only
  // that one, and the constructor never completes.
  Bind(library_, "InitializeDriver", calls_.InitializeDriver);
  Bind(library_, "GetDeviceList", calls_.GetDeviceList);
  Bind(library_, "DestroyDeviceList", calls_.DestroyDeviceList);
  Bind(library_, "SelectDevice", calls_.SelectDevice);
  Bind(library_, "InitializeScanner", calls_.InitializeScanner);
  Bind(library_, "GetScannerAbilityEx", calls_.GetScannerAbilityEx);
  Bind(library_, "GetScannerStatus", calls_.GetScannerStatus);
  Bind(library_, "GetScannerStatusEx", calls_.GetScannerStatusEx);
  Bind(library_, "GetLastStatusCode", calls_.GetLastStatusCode);
  Bind(library_, "ReadNVMData", calls_.ReadNVMData);
  Bind(library_, "TerminateDriver", calls_.TerminateDriver);
  Bind(library_, "StartScanJob", calls_.StartScanJob);
  Bind(library_, "GetADFStatus", calls_.GetADFStatus);
  Bind(library_, "SetScanParameter", calls_.SetScanParameter);
  Bind(library_, "StartScan", calls_.StartScan);
  Bind(library_, "ReadScanEx2", calls_.ReadScanEx2);
  Bind(library_, "StopScan", calls_.StopScan);
  Bind(library_, "DoCancel", calls_.DoCancel);
  Bind(library_, "EndScanJob", calls_.EndScanJob);
}

}  // namespace pw::scan
