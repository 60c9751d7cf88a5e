// EngineBinding: libPW5150 loaded by absolute path and the exports the scan client calls, bound by name.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/dylib/library.h"
#include "pw5150/pw5150.h"

namespace pw::scan {

struct EngineExports {
  pw5150::InitializeDriverFn InitializeDriver = nullptr;
  pw5150::GetDeviceListFn GetDeviceList = nullptr;
  pw5150::DestroyDeviceListFn DestroyDeviceList = nullptr;
  pw5150::SelectDeviceFn SelectDevice = nullptr;
  pw5150::InitializeScannerFn InitializeScanner = nullptr;
  pw5150::GetScannerAbilityExFn GetScannerAbilityEx = nullptr;
  pw5150::GetScannerStatusFn GetScannerStatus = nullptr;
  pw5150::GetScannerStatusExFn GetScannerStatusEx = nullptr;
  pw5150::GetLastStatusCodeFn GetLastStatusCode = nullptr;  // advances the lamp's warm-up
  pw5150::ReadNVMDataFn ReadNVMData = nullptr;
  pw5150::TerminateDriverFn TerminateDriver = nullptr;
  // The scan job, in the order a caller drives a sheet.
  pw5150::StartScanJobFn StartScanJob = nullptr;
  pw5150::GetADFStatusFn GetADFStatus = nullptr;
  pw5150::SetScanParameterFn SetScanParameter = nullptr;
  pw5150::StartScanFn StartScan = nullptr;
  // 1: the buffer is full and the job goes on; 0: a failure, or a message to fetch.
  pw5150::ReadScanEx2Fn ReadScanEx2 = nullptr;
  pw5150::StopScanFn StopScan = nullptr;
  pw5150::DoCancelFn DoCancel = nullptr;
  pw5150::EndScanJobFn EndScanJob = nullptr;
};

// Keeps the library loaded while the bound pointers are in use.
class EngineBinding {
 public:
  // Throws std::runtime_error naming the library when it does not load, or the
  // first export it lacks.
  explicit EngineBinding(const std::filesystem::path& library_path);

  const EngineExports& calls() const { return calls_; }

 private:
  dylib::Library library_;
  EngineExports calls_;
};

}  // namespace pw::scan
