// Message 1312: engine (re)binding with the warm-up wait, model check, feeder values, tags, tone buffers, first-scan date, power saving.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "devices/model_names.h"
#include "dialogs/modal_dialog.h"
#include "dialogs/wait_dialog.h"
#include "driver/default_settings.h"
#include "driver/driver_messages.h"
#include "driver/pixmain.h"
#include "engine/engine_binding.h"
#include "engine/engine_calls.h"
#include "host/host_calls.h"
#include "isishost/messages.h"
#include "settings/ini_files.h"
#include "settings/trace_file.h"
#include "settings/twain_values.h"
#include "state/driver_state.h"
#include "state/error_map.h"
#include "state/status_codes.h"
#include "support/util/c_locale.h"
#include "tags/register_tags.h"

namespace pw::isis {
namespace {

constexpr std::uint32_t kFirstTagId = 4;
// Caps the feeder's hard maximum length after the 65535 clamp in ReadFeederValues.
constexpr std::uint32_t kMaxHardLength = 16200;  // 54 inches at 300 dpi

// Only these engine status codes keep RestartEngine's warm-up retry loop going.
bool WarmingUp(std::uint32_t error) { return error == 164 || error == 2009; }

// Binds and starts the engine again after an end of driver unloaded it.
// nullopt: go on; else the answer.
std::optional<std::int32_t> RestartEngine(HostRecord* host) {
  DriverState& state = State();
  // A failed library load is answered at once, before any engine call; ScannerFound is cleared
  // only once the load succeeds.
  if (LoadDrvDll(host) == 0) return HostError(kIsisEngineNotLoadable);
  state.ScannerFound = 0;
  // A failed driver init gets the same mapped error that DriverStart gives a start with no
  // scanner.
  if (eng::InitializeDriver() == 0) return HostError(MapEngineError(0));
  // A scanner that initialises on the first try skips the warm-up wait entirely.
  if (eng::InitializeScanner() != 0) {
    state.ScannerFound = 1;
    return std::nullopt;
  }
  std::uint32_t error = 0;
  // The status read after the failed init decides whether waiting is worth it: a code other than
  // the warm-up ones ends the loop before its first pass, and the start fails as not ready.
  eng::GetScannerStatusEx(&error);
  // The retry count comes from the DS section's WARMUPTIMES key, in the error-string file or, when
  // none is set, in the file named by the ISISDS text value; it defaults to 1.
  const std::uint32_t tries =
      IniInt(state.Settings.ErrStringPath.empty() ? ReadTwainText("ISISDS", 260) : state.Settings.ErrStringPath, "DS",
             "WARMUPTIMES", 1);
  bool ready = false;
  // Each pass shows the wait dialog, then tries init again, ending on success, a non-warm-up
  // status or after tries passes; e.g. tries 3 with the scanner warming throughout gives three
  // waits, three failed inits, then kIsisNotReady, and tries 0 gives no wait at all.
  for (std::uint32_t i = 0; i < tries && !ready && WarmingUp(error); ++i) {
    ShowWaitDialog(0);
    if (eng::InitializeScanner() != 0) {
      ready = true;
    } else {
      eng::GetScannerStatusEx(&error);
    }
  }
  // A scanner that became ready during the wait is used.
  if (!ready) return HostError(kIsisNotReady);
  state.ScannerFound = 1;
  return std::nullopt;
}

bool ModelAccepted() {
  const DriverState& state = State();
  // Simulation with no scanner bypasses the model check.
  if (state.Simulate != 0 && state.ScannerFound == 0) return true;
  // The name comes from the alternative interface's record when it is bound; strnlen bounds it by
  // the field size, since the fields need not be terminated.
  const char* model = state.Engine.CvInterface != 0 ? state.CvAbility.ModelName : state.Ability.Model;
  const std::size_t size = state.Engine.CvInterface != 0 ? sizeof state.CvAbility.ModelName : sizeof state.Ability.Model;
  return MatchesModelName(std::string(model, strnlen(model, size)), ModelNames());
}

void ReadFeederValues() {
  DriverState& state = State();
  // Zeroed before the read and again on a failed read, so a partial engine write never survives.
  state.AdfAlignment = 0;
  if (eng::GeneralOperation(pw5150::kGeneralRead, pw5150::kTagAdfAlignment, pw5150::kDataTypeByte, 1,
                            &state.AdfAlignment) == 0) {
    state.AdfAlignment = 0;
  }
  TraceNumber(2, "  ", 1, "ADF Alignment", state.AdfAlignment);
  // The hard length is read only when a ScanMethod bit in 0x74 is set and the second length is
  // enabled.
  if ((state.Ability.ScanMethod & 0x74) == 0 || state.Enable2ndLength == 0) return;
  std::uint32_t hard = 0;
  if (state.Engine.CvInterface != 0) {
    // The alternative interface already gave the long-page length in its ability record, which
    // ReadCvAbility scaled to 300 dpi, so no engine read is made.
    hard = state.CvAbility.LongPageLength;
  } else {
    if (eng::GeneralOperation(pw5150::kGeneralRead, pw5150::kTagAdfHardMaxLength, pw5150::kDataTypeDword, 1, &hard) ==
        0) {
      hard = 0;
    }
    TraceNumber(2, "  ", 1, "ADF Hard Max Length", static_cast<std::int32_t>(hard));
  }
  // Only a hard length longer than the current ADF maximum raises the limit.
  if (hard == 0 || hard <= state.Ability.ADFMaxLength) return;
  // E.g. ADFMaxLength 4200 and hard 20000 give min(20000, 65535, 16200) = 16200, stored in both
  // ability records and Settings.MaxLength.
  hard = std::min<std::uint32_t>(std::min<std::uint32_t>(hard, 65535), kMaxHardLength);
  state.Ability.ADFMaxLength = static_cast<std::uint16_t>(hard);
  state.CvAbility.ADFMaxLength = static_cast<std::uint16_t>(hard);
  state.Settings.MaxLength = hard;
}

bool AllocateToneBuffers() {
  auto& buffers = State().Settings.GammaBuffers;
  // Buffers already allocated are kept as they are across starts.
  if (std::all_of(buffers.begin(), buffers.end(), [](const auto& b) { return b != nullptr; })) return true;
  // Allocation is all or nothing: if any table fails, every buffer is released and the start fails
  // with kIsisNoMemory.
  try {
    for (auto& b : buffers) b = std::make_unique<ToneTable>();
  } catch (const std::bad_alloc&) {
    for (auto& b : buffers) b.reset();
    return false;
  }
  return true;
}

void SetFirstScanDate() {
  DriverState& state = State();
  // Nothing happens when the NVM record can't be read; a stored month of 1 to 12 means the date is
  // already set, so only a blank or out-of-range month gets stamped.
  if (eng::ReadNVMData(&state.Nvm) == 0) return;
  if (state.Nvm.FirstScanMonth != 0 && state.Nvm.FirstScanMonth <= 12) return;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // The date is UTC, with a 1-based month and a four-digit year.
  gmtime_r(&now, &utc);
  const int month = utc.tm_mon + 1, day = utc.tm_mday, year = utc.tm_year + 1900;
  state.Nvm.FirstScanMonth = static_cast<std::uint16_t>(month);
  state.Nvm.FirstScanDay = static_cast<std::uint16_t>(day);
  state.Nvm.FirstScanYear = static_cast<std::uint16_t>(year);
  const std::string today = support::FormatStringC("%d%d%d", month, day, year);
  // When the stored LOGTIME text differs from today's, the trace file is deleted, any delete error
  // ignored, and today's text stored.
  if (ReadTwainText("LOGTIME", 144) != today) {
    std::error_code ignored;
    std::filesystem::remove(SavePathFile(kTraceFileName), ignored);
    WriteTwainValue("LOGTIME", today.c_str(), kValueText, static_cast<std::uint32_t>(today.size() + 1));
  }
  TraceLine(1, "  ", 1,
            support::FormatStringC("============================%d/%d/%d   %d:%d:%d", month, day, year, utc.tm_hour,
                                   utc.tm_min, utc.tm_sec)
                .c_str());
  // The date goes to NVRAM as three 16-bit words, and the NVM record is written back only when the
  // engine accepts that value.
  std::uint16_t date[3] = {state.Nvm.FirstScanMonth, state.Nvm.FirstScanDay, state.Nvm.FirstScanYear};
  if (eng::SetNVRAMValue(date, sizeof date, pw5150::kNvramTagFirstScanDate) == 0) eng::WriteNVMData(&state.Nvm);
}

}  // namespace

std::int32_t DriverStart(HostRecord* host) {
  DriverState& state = State();
  TraceLine(1, "  ", 1, MessageLogName(kMsgStartDriver));
  // Cleared first so a cancel left from an earlier session cannot affect this start.
  state.CancelRequested = 0;
  WriteTwainValue("TESTNTFS", "OK", kValueText, 3);
  // A zero EngineLoads sends the start through RestartEngine; any answer it returns is an error
  // passed to the host as is.
  if (state.Engine.EngineLoads == 0) {
    if (auto answer = RestartEngine(host)) return *answer;
  }
  // Without a found scanner the start goes on only in simulate mode.
  if (state.ScannerFound == 0 && state.Simulate == 0) return HostError(MapEngineError(0));

  // Defaults are built from the ability record held before the fresh read below.
  SetDefaultSettings(state.Settings, state.Ability);
  const std::uint32_t filter = IniInt(WindowsSetscanIni(), FetchStringOr(129), "COLORFILTER", 2);
  // COLORFILTER comes from the setscan ini with default 2 and is clamped to at most 3.
  state.Settings.ColorFilter = static_cast<std::uint8_t>(std::min<std::uint32_t>(filter, 3));
  if (eng::GetScannerAbilityEx(&state.Ability) == 0) return HostError(kIsisAbilityUnreadable);
  if (!ModelAccepted()) return HostError(kIsisNotReady);

  const std::string port(state.Ability.PortType, strnlen(state.Ability.PortType, sizeof state.Ability.PortType));
  // The lamp is queried only on ports other than SCSI and IF01 on the standard interface, and
  // switched on only when the query succeeds and reports it off.
  if (port != "SCSI" && port != "IF01" && state.Engine.CvInterface == 0) {
    std::uint8_t lamp = 1;
    if (eng::GetLightStatus(&lamp) != 0 && lamp == 0) eng::LampOn();
  }
  ReadFeederValues();
  RegisterTags(host, kFirstTagId);
  if (!AllocateToneBuffers()) return HostError(kIsisNoMemory);
  SetFirstScanDate();

  // The page counter restarts at 0 here; the owner-window message in DispatchMessage reads its
  // parity.
  state.PreviousParameter = state.CurrentParameter;
  state.Settings.PageCounter = 0;
  state.SavedWidth = 0;
  const char* model = state.Engine.CvInterface != 0 ? state.CvAbility.ModelName : state.Ability.Model;
  // ModelKey keeps at most 20 characters of the model name.
  state.Settings.ModelKey.assign(model, strnlen(model, 20));
  eng::SetPowerSaveTime(0);

  // The calibration dialog runs only for scanners with capability bit 0x40000000 whose engine
  // answers the file query and reports no calibration data file.
  if ((state.Ability.ScannerCapability2 & 0x40000000u) != 0) {
    std::uint8_t exists = 1;
    if (eng::IsCalibrationDataFileExist(&exists) != 0 && exists == 0) {
      // The library carries no calibration template: the request returns at once.
      class NoCalibration : public DialogProc {
        void OnInit(DialogHost&) override {}
        void OnCommand(DialogHost&, int) override {}
        void OnDestroy(DialogHost&) override {}
      } proc;
      RunModalDialog("CALIBRATIONDIALOG", 0, proc);
      // The flag is cleared before answering so the next start does not see it.
      if (state.Dialogs.CalibrationFailed != 0) {
        state.Dialogs.CalibrationFailed = 0;
        return HostError(kIsisAbilityUnreadable);
      }
    }
  }
  return 0;
}

}  // namespace pw::isis
