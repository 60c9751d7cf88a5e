// CCorVaneOEM: the process-wide binding of the engine library, its open sequence, counts, wrappers and last error.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "lld/engine_exports.h"
#include "lld/engine_use_gate.h"
#include "lld/lld_log_block.h"
#include "lld/settings/window_description.h"
#include "platform/dylib/library.h"
#include "pw5150/pw5150.h"

namespace pw::lld {

// The engine's file in the driver folder.
inline constexpr std::u16string_view kEngineFileName = u"libPW5150.so";

// The lengths of the scanner's profile-list slots: the header, then each item.
struct ProfileLayout {
  std::uint64_t header = 0;
  std::uint64_t item = 0;
};

// The scanner stores a profile list one byte per character: whether every
// character has such a byte (U+0001 to U+00FF).
bool ProfileTextFits(std::u16string_view text);
// A profile-list text as the scanner's slots hold it once written: each part
// cut to its slot, whose last byte stays NUL.
std::u16string StoredProfileText(std::u16string_view text, const ProfileLayout& layout);

// One binding serves every device object of the process: one engine session,
// one last error, one reload request. Operations answer true on success; on
// failure LastError() holds the driver code.
//
// Locks: EngineLock() (re-entrant) guards loading, unloading, the counts and
// the image and feeder reads. A caller that takes it and also holds a Use()
// takes EngineLock() first.
class CCorVaneOEM : public LldLogBlock {
 public:
  // `driver_folder` holds the engine library.
  explicit CCorVaneOEM(std::filesystem::path driver_folder);
  // Calls nothing in the engine: at process exit the engine has already been
  // finalised, so the library is left as it is.
  ~CCorVaneOEM() override;
  CCorVaneOEM(const CCorVaneOEM&) = delete;
  CCorVaneOEM& operator=(const CCorVaneOEM&) = delete;

  // Life cycle.
  bool LoadLLD(std::u16string_view device_path, std::u16string_view engine_file, std::uint32_t vendor_id,
               std::uint32_t product_id, bool reload_on_demand, bool reload);
  bool UnloadLLD(bool force);
  bool Initialize();
  void ReleaseInit();
  bool Reload(std::u16string_view device_path, std::u16string_view engine_file, std::uint32_t vendor_id,
              std::uint32_t product_id, bool reload_on_demand);
  void RequestReload();
  void SetFriendlyName(std::u16string_view name);

  // Wrappers.
  bool Inquiry(pw5150::ScannerAbilityEx* ability);
  // Always calibrated: no device I/O.
  bool IsCalibrated(bool* calibrated);
  bool ResetCalibrationData(std::uint16_t* passes);
  // One calibration pass, driven until the engine reports its end.
  bool DoCalibrationStep();
  // One NVRAM field group by its tag (the engine reads, changes only that
  // group and writes).
  bool SendNvramField(const void* buffer, std::uint32_t size, std::uint32_t tag);
  bool TuneScanLength(std::uint16_t lines, std::uint8_t portion);
  bool InitializeProfiles();
  // Ends an engine job: the page when one is open, then the job.
  void EndJob();
  bool ReleaseUnit();
  bool ReadNVRAM(pw5150::NVMData* record);
  bool SendNVRAM(const pw5150::NVMData& record);
  bool SendPowerSavingTime(std::uint16_t minutes);
  bool SendPowerOffTime(std::uint16_t minutes);
  bool LampControl(bool on);
  bool SetWindow(const WindowDescription& window);
  bool SendGammaTables(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                       std::uint32_t size);
  bool ReadBackground(std::uint8_t* buffer, std::uint32_t size);
  // The caller holds EngineLock() around the call and releases it itself.
  bool MediaCheck(std::uint8_t* status);
  bool ReadPaperSensor(std::uint8_t* paper);
  bool ReadImageData(std::uint8_t* buffer, std::uint32_t bytes_to_read, std::uint32_t* delivered,
                     std::uint32_t* lines_so_far, bool* end_of_image, bool* end_by_cancel);
  bool DrainImage(std::uint32_t size, std::uint32_t lines_so_far);
  bool InitButtons();
  // One button poll: button (-1 none), long press (0/1; left as given without
  // an event), event (the record's sequence byte). `seq` is the caller's last
  // seen sequence number, which the sequence hold compares with.
  bool PollButtons(std::int32_t* button, std::int32_t* long_press, std::int32_t* event, std::int32_t seq);
  // 0 switches the sequence hold off; a held press is dropped.
  void SetButtonMode(std::uint32_t mode);
  // Driver codes: 0, the last error, or 0x8009; WriteProfileList also 0x8006
  // for a text that ProfileTextFits refuses.
  std::uint32_t ReadProfileList(std::u16string* text, ProfileLayout* layout = nullptr);
  std::uint32_t WriteProfileList(std::u16string_view text);

  // After an engine call that answered zero: reads the engine's status and maps it.
  bool UpdateLastError();

  // For the direct calls (TuneScanLength, ResetCalibrationData, ...): hold a
  // Use() for as long as the entry table is used.
  EngineUse Use() { return EngineUse(gate_); }
  const EngineUseGate& Gate() const { return gate_; }
  const EngineExports& Exports() const { return exports_; }
  std::recursive_mutex& EngineLock() { return engine_lock_; }

  bool IsLoaded() const;
  std::int32_t Users() const;
  std::int32_t InitCount() const;
  std::uint32_t LastError() const { return last_error_; }
  void SetLastError(std::uint32_t code) { last_error_ = code; }
  std::int32_t LastEngineError() const { return last_engine_error_; }
  void SetLastEngineError(std::int32_t number) { last_engine_error_ = number; }
  bool ReloadRequested() const { return reload_requested_; }
  bool ScanStarted() const { return scan_started_; }
  bool ButtonsReady() const { return buttons_ready_; }
  const std::u16string& LastDevicePath() const { return last_device_path_; }
  const std::u16string& Serial() const { return serial_; }
  const std::u16string& FriendlyName() const { return friendly_name_; }
  const pw5150::ScannerAbilityEx& AbilityCopy() const { return ability_; }
  const WindowDescription& WindowCopy() const { return window_; }

 protected:
  const char* FeatureLiteral() const override { return "CorVane OEM LLD"; }

 private:
  bool LoadCorvaneDLL(const std::filesystem::path& path);
  bool OpenSequence(const std::string& name, const std::u16string& candidate_a, const std::u16string& candidate_b);
  bool RetrySerial(const std::u16string& serial, bool trim);
  void FreeEngine();
  void CountInitOff();
  // A failed engine call: the mapped status, never 0 (a status that maps to
  // success is still a failure of this call).
  bool Fail();
  // The wrapper's export is missing and it has no fallback.
  bool Missing();
  // Every wrapper holds a use of the engine for its whole call; without an
  // engine it answers 0x8000.
  bool NotLoaded();
  // A failure as the driver code it left.
  std::uint32_t Coded(bool ok) const { return ok ? 0u : last_error_.load(); }

  const std::filesystem::path driver_folder_;
  mutable std::recursive_mutex engine_lock_;
  EngineUseGate gate_;
  dylib::Library engine_;
  EngineExports exports_;

  std::int32_t users_ = 0;
  std::int32_t init_count_ = 0;
  // Shared by every device object of the process and read by wrappers that
  // run without the engine lock.
  std::atomic<bool> reload_requested_{false};
  std::atomic<bool> scan_started_{false};
  std::atomic<bool> buttons_ready_{false};
  // From a window the engine took to the end of that job.
  std::atomic<bool> job_open_{false};
  // While a calibration pass runs.
  std::atomic<bool> calibrating_{false};
  std::atomic<std::int32_t> last_engine_error_{0};
  std::atomic<std::uint32_t> last_error_{0};

  std::u16string engine_file_;
  std::uint32_t vendor_id_ = 0;
  std::uint32_t product_id_ = 0;
  bool reload_on_demand_ = false;
  std::u16string last_device_path_;
  std::u16string serial_;
  std::u16string friendly_name_;

  // The sequence hold of the button polls.
  struct HeldButton {
    bool pending = false;
    std::int32_t button = -1;
    std::int32_t long_press = -1;
    std::int32_t event = -1;
  };
  std::mutex button_lock_;
  std::uint32_t button_mode_ = 0;
  HeldButton held_;

  WindowDescription window_{};
  bool window_set_ = false;
  pw5150::ScannerAbilityEx ability_{};
  std::uint32_t lines_read_ = 0;
};

// The process's binding; its driver folder is the folder of this library's file.
CCorVaneOEM& g_CorVaneOEMScanner();

}  // namespace pw::lld
