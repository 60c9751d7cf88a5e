// DriverState: the driver's one process-wide record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_entries.h"
#include "isishost/host_record.h"
#include "platform/dylib/library.h"
#include "state/page_state.h"
#include "state/paper_table.h"
#include "state/scan_settings.h"

namespace pw::isis {

using CancelPollFn = std::int32_t(PW_STDCALL*)();

// The engine binding's part of the record.
struct EngineBindingState {
  dylib::Library EngineModule;
  std::int32_t EngineLoads = 0;
  PlainEntries Entries;
  CvEntries Cv;
  std::uint32_t CvInterface = 0;
  std::uint32_t ScannerReady = 1;
  std::int16_t StopScanPending = 0;
  std::uint32_t NvmValid = 0;
  std::uint32_t CvSessionId = 0x43565344;  // "CVSD": any fixed value serves
  std::string CvDeviceName;
  std::vector<std::uint8_t> CvPageBuffer;
  std::uint32_t CvPageBytes = 0;
  std::uint32_t CvReceived = 0;
  std::int32_t CvScanStatus = 0;
  bool CvCallbackSeen = false;  // the image callback ran for this page
};

// The dialogs' part of the record.
struct DialogState {
  std::int32_t WaitCountdown = 0;
  std::uint32_t WaitTicks = 0;
  std::uint32_t WaitClosing = 0;
  std::uint32_t FirstTime = 0;
  std::uint16_t CalibrationPasses = 0;
  std::uint16_t CalibrationTicks = 0;
  std::uint32_t CalibrationFailed = 0;
  std::uint8_t MoreInvert = 0;
  std::uint8_t MoreUltrasonic = 0;
  std::uint8_t MoreColorFilter = 0;
  HostRecord* MoreHost = nullptr;
};

// The zone filter's part of the record.
struct ZoneState {
  std::uint32_t Ids[4] = {};  // range constraints of 286, 287, 256, 257
  std::uint32_t MinWidth = 0;
  std::uint32_t MinLength = 0;
  bool Busy = false;
  std::uint32_t PixelBound = 8;
};

struct DriverState {
  HostRecord* Host = nullptr;
  const void* ModuleHandle = nullptr;
  EngineBindingState Engine;
  std::uint32_t ScannerFound = 0;
  std::uint32_t Simulate = 0;
  std::uint32_t SystemDirCaller = 0;
  std::uint32_t JobOpen = 0;
  std::uint32_t JobDone = 0;
  std::uint32_t DataError = 0;
  std::uint32_t PageExhausted = 0;
  std::uint32_t CancelRequested = 0;
  std::uint32_t ForcedFlatbed = 0;
  std::uint32_t StackSeen = 0;
  std::uintptr_t OwnerWindow = 0;
  CancelPollFn CancelPoll = nullptr;
  pw5150::ScannerAbilityEx Ability{};
  CvAbilityRecord CvAbility{};
  std::uint32_t CvAbilityExtra = 0;
  pw5150::NVMData Nvm{};
  pw5150::ScanParameter CurrentParameter{};
  pw5150::ScanParameter PreviousParameter{};
  ScanSettings Settings;
  PaperTable Papers = BuiltInPaperTable();
  std::int32_t PaperIndex = 0;
  std::uint32_t PaperCount = 0;
  std::uint16_t CenterOffset = 0;
  std::uint32_t DeviceCount = 0;
  std::uint32_t AutoSwitch = 0;
  std::uint32_t ToneTableMode = 0;
  std::uint32_t Enable2ndLength = 1;
  std::int32_t ShiftX = 0;
  std::int32_t ShiftY = 0;
  std::uint8_t AdfAlignment = 0;
  std::uint32_t SavedWidth = 0;
  DialogState Dialogs;
  PageState Page;  // the page being delivered; DumpFile is its raw dump
  ZoneState Zone;
  std::uint32_t TraceLevel = 0;  // DEBUGLEVEL as last read
};

// The one record of the process.
DriverState& State();

// Back to the state of a freshly loaded library (for the tests of one process).
void ResetState();

}  // namespace pw::isis
