// CKELCorVaneOEMLLD: the device object of models driven by the engine binding: states, lock, scan road, controls.
#pragma once

#include <atomic>
#include <map>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lld/kel_base_lld.h"
#include "lld/settings/scanner_settings_cv_oem.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"

namespace pw::lld {

class MetadataTemplate;

// Device states (m_ulStatus).
enum : std::uint32_t {
  kStateClosed = 0,
  kStateOpen = 1,
  kStateLocked = 2,
  kStateLampWarming = 3,
  kStateScanning = 4,
  kStateCalibrating = 5,
};

// Session boundary levels that Read reports.
enum : std::uint32_t {
  kBoundaryMoreData = 1,
  kBoundaryEndOfFront = 2,
  kBoundaryEndOfSheet = 3,
  kBoundaryEndOfJob = 6,
};

// ScanMethod values of a window.
inline constexpr std::uint8_t kScanMethodFlatbed = 0;
inline constexpr std::uint8_t kScanMethodDuplex = 4;
inline constexpr std::uint8_t kScanMethodBackOnly = 5;

// Maintenance state codes of a calibration.
enum : std::uint32_t {
  kCalibrationNotCalibrated = 0,
  kCalibrationCalibrated = 1,
  kCalibrationStarted = 2,
  kCalibrationInProgress = 4,
  kCalibrationComplete = 5,
  kCalibrationCompleteWithError = 6,
  kCalibrationCanceled = 7,
};

// The seven maintenance counters that a reset may clear.
enum class CounterGroup { Pages, Feeder };

class CKELCorVaneOEMLLD : public CKELBaseLLD {
 public:
  explicit CKELCorVaneOEMLLD(std::u16string_view device_path);
  ~CKELCorVaneOEMLLD() override;

  std::uint32_t DoControlCode(std::uint32_t code, const char16_t* strIn, com::BSTR* pstrOut, void* pIn,
                              std::size_t stSizeIn, void* pOut, std::size_t* pstOutBuffSize) override;
  std::uint32_t Read(std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut, com::BSTR* pstrMetaOut,
                     std::uint32_t* pdwBoundary) override;
  std::uint32_t OpenScanner() override;
  std::uint32_t CloseScanner() override;
  void ReleaseAtProcessDetach() override;

  // Life cycle and state.
  std::uint32_t LockScanner(const void* pIn, std::size_t stSizeIn);
  std::uint32_t UnlockScanner();
  std::uint32_t GetStatus();
  std::uint32_t ResetCurrentSettings(com::BSTR* pstrOut);
  std::uint32_t CancelOperation();
  std::uint32_t SessionStateChanged(const void* pIn, std::size_t stSizeIn);
  std::uint32_t GetFirmwareVersion(com::BSTR* pstrOut);
  std::uint32_t GetBackgroundData(void* pOut, std::size_t* pstOutBuffSize, com::BSTR* pstrOut);
  std::uint32_t GetScannerCfg(bool read);

  // Information, settings access and device controls.
  std::uint32_t GetScannerInfoString(com::BSTR* pstrOut);
  std::uint32_t GetScannerSupportedString(com::BSTR* pstrOut);
  std::uint32_t GetScannerCurrentString(com::BSTR* pstrOut);
  std::uint32_t SetScannerCurrentString(const char16_t* strIn, com::BSTR* pstrOut);
  std::uint32_t ResetScannerCounter(const char16_t* strIn, const void* pIn, std::size_t stSizeIn);
  std::uint32_t ExecControl(const char16_t* strIn, const void* pIn, std::size_t stSizeIn);
  std::uint32_t PollSensor(const char16_t* strIn, std::uint32_t* pulState);
  std::uint32_t WriteLCDProfiles(const void* pIn, std::size_t stSizeIn, const char16_t* strIn);

  // Buttons.
  std::uint32_t PollButtons(const void* pIn, std::size_t stSizeIn, com::BSTR* pstrOut);

  // Calibration.
  std::uint32_t StartCalibration(com::BSTR* pstrOut);
  std::uint32_t GetCalibrationStatus(std::uint32_t* pOut, std::size_t capacity, com::BSTR* pstrOut);

  // Scan road.
  virtual std::uint32_t PrepareScan();
  virtual std::uint32_t ReadBackground(std::uint8_t* buffer, std::uint32_t size);
  virtual bool SendWindow(const WindowDescription& window);
  bool GenerateMetaData(const WindowDescription& window, std::uint32_t dwLines, bool bEndOfImage,
                        com::BSTR* pstrMetaData, const std::u16string& documentSource);

  // Resource 120 taken apart, or null with the failure logged.
  const MetadataTemplate* LoadedMetadataTemplate();

  // What the metadata takes from the current settings for one document source
  // and side: element and text pairs in document order, and the numbers.
  struct StreamFormat {
    std::vector<std::pair<std::u16string, std::u16string>> texts;
    std::int32_t alignment = -1;
    std::int32_t depth = -1;
    std::int32_t left = -1;
    std::int32_t top = -1;
    bool gamma_applied = false;
  };
  // Read once per job; null (with the failure logged) when the settings lack it.
  const StreamFormat* StreamFormatOf(const std::u16string& documentSource, const std::u16string& side);

  // Power timers: bit 0 off limits found, bit 1 sleep limits found.
  virtual std::uint32_t ReadPowerTimeLimits();
  virtual bool SupportsPowerOff(const pw5150::ScannerAbilityEx& ability) const;
  static bool ReadDisablePowerOff();

  std::uint32_t Status() const { return m_ulStatus.load(); }
  CScannerSettings_CV_OEM& Settings() { return *m_pSettings; }

  // `Global\PW5150LLD_` + the serial segment of the path; empty when the path has none.
  std::u16string SemaphoreName() const;

 protected:
  const char* FeatureLiteral() const override { return "KEL CorVane OEM LLD"; }

  // The first-use stamp of the model's open.
  void StampFirstUse();

  // Model switches and constants (the model class sets them).
  std::u16string m_strSemaphorePrefix = u"Global\\PW5150LLD_";
  std::u16string m_strEngineFile;
  std::uint32_t m_ulProductID = 0;
  std::uint32_t m_ulVendorID = 0;
  std::uint32_t m_ulOpenWait = 5000;
  std::uint32_t m_ulThreadWait = 2000;
  std::uint32_t m_ulColorReadLimit = 0x80000;
  std::uint32_t m_ulOtherReadLimit = 0x20000;
  std::uint32_t m_ulBackgroundLines = 1;
  std::uint8_t m_byFlatbedBackground = 0;
  bool m_bReloadOnDemand = false;
  bool m_bReloadAfterResume = false;

  std::u16string m_strFirmwareVersion;
  std::u16string m_strSerialNumber;
  std::atomic<std::uint32_t> m_ulStatus{kStateClosed};
  std::uint32_t m_ulBoundary = kBoundaryEndOfJob;
  std::unique_ptr<CScannerSettings_CV_OEM> m_pSettings;

 private:
  std::uint32_t CreateDeviceSemaphore();
  std::uint32_t ReserveDeviceSemaphore(std::uint32_t milliseconds);
  void ReleaseDeviceSemaphore();
  std::uint32_t LoadEngineIfNeeded(bool reload);
  void ApplyPowerPolicy(pw5150::NVMData& nvm, std::uint32_t flags);
  std::uint32_t SendCounterReset(const pw5150::NVMData& record, CounterGroup group);
  // As the public one; `nvram_read` receives 0 when the document shows the
  // record read from the scanner just now, else why it shows the kept copy
  // (the read's code, or 0x8007 when the state allowed no read).
  std::uint32_t GetScannerInfoString(com::BSTR* pstrOut, std::uint32_t* nvram_read);
  std::u16string BuildScannerInfo(const pw5150::NVMData& nvm, const pw5150::ScannerAbilityEx& ability) const;
  std::uint32_t ReadFailed(std::uint32_t code, std::size_t* pstActualSizeOut, std::uint32_t* pdwBoundary);
  std::uint32_t EndOfSheet(const WindowDescription& window);
  void EndEngineJob();
  void CalibrationWorker();
  void CollectCalibrationThread();
  bool CalibrationStep();

  platform::sync::NamedSemaphore m_hSemaphore;
  bool m_bSemaphoreHeld = false;

  // Read path.
  std::uint32_t m_ulImageCount = 1;
  std::uint32_t m_ulPageCount = 1;
  std::uint32_t m_ulFeederSheetCount = 0;
  std::uint32_t m_ulJobSheetCount = 0;
  bool m_bBackSide = false;
  std::uint32_t m_ulFrontLines = 0;
  std::uint32_t m_ulBackLines = 0;
  bool m_bFeederLoaded = false;
  std::vector<std::uint8_t> m_pbyBackground;
  bool m_bBackgroundValid = false;
  com::Bstr m_bstrLastMetaData;
  std::map<std::u16string, StreamFormat> m_streamFormats;

  // Calibration: written by the worker, read by the status query.
  std::atomic<std::uint32_t> m_ulCalibrationState{kCalibrationNotCalibrated};
  std::atomic<std::uint32_t> m_ulCalibrationProgress{0};
  std::atomic<std::uint32_t> m_ulCalibrationError{0};
  platform::sync::NamedEvent m_hCalibrationEvent;
  std::thread m_calibrationThread;
  std::atomic<bool> m_bCalibrationDone{false};
  // Set with m_bCalibrationDone, for the waits that keep the caller's work going.
  platform::sync::NamedEvent m_hCalibrationEnded;
};

// The process-wide background line count that consecutive jobs alternate.
std::atomic<std::uint32_t>& ProcessBackgroundLines();

}  // namespace pw::lld
