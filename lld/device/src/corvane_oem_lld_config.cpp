// CKELCorVaneOEMLLD: the scanner configuration read at open and lock, the power policy and the first-use stamp.
#include <algorithm>
#include <ctime>

#include "lld/corvane_oem.h"
#include "lld/engine_device_name.h"
#include "lld/kel_corvane_oem_lld.h"
#include "lld/lld_errors.h"
#include "lld/xml_text.h"
#include "support/log/func_trace_holder.h"
#include "support/util/wait_with_messages.h"

namespace pw::lld {

// Applies the power policy to the caller's NVRAM copy. Bit value 2 of flags clamps the sleep timer
// into the device's sleep range. Bit value 1 clamps the power-off timer into its range. Each new
// value goes into nvm only if the scanner accepted it, so nvm never shows a timer the device
// refused. The power-off steps run only for an initialized device whose ability reports power-off
// support.
void CKELCorVaneOEMLLD::ApplyPowerPolicy(pw5150::NVMData& nvm, std::uint32_t flags) {
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  DeviceData& data = DeviceData::Instance();
  if ((flags & 2) != 0) {
    const TimeoutRange sleep = data.SleepRange();
    if (nvm.PowerSavingTime > sleep.maximum && engine.SendPowerSavingTime(sleep.maximum)) {
      nvm.PowerSavingTime = sleep.maximum;
    }
    if (nvm.PowerSavingTime < sleep.minimum && engine.SendPowerSavingTime(sleep.minimum)) {
      nvm.PowerSavingTime = sleep.minimum;
    }
  }
  if (!data.Initialized() || !SupportsPowerOff(data.Ability())) return;
  // Disabling power-off takes precedence over both flags: the timer is driven to 0 and no clamping
  // follows.
  if (ReadDisablePowerOff()) {
    if (nvm.PowerOffTime != 0 && engine.SendPowerOffTime(0)) nvm.PowerOffTime = 0;
    return;
  }
  if ((flags & 1) == 0) return;
  const TimeoutRange off = data.OffRange();
  const std::uint16_t current = nvm.PowerOffTime;
  // Clamps into [minimum, maximum]. With range 5..240: 300 becomes 240 and 0 becomes 5. With range
  // 0..240, a current 0 stays 0.
  std::uint16_t target = current > off.maximum ? off.maximum : std::max(current, off.minimum);
  // A non-zero power-off timer is raised to at least the sleep timer when sleep clamping is on.
  // Example: target 10 with sleep 15 becomes 15. A zero target is left at zero.
  if (target != 0 && (flags & 2) != 0) target = std::max(target, static_cast<std::uint16_t>(nvm.PowerSavingTime));
  if (target != current && engine.SendPowerOffTime(target)) nvm.PowerOffTime = target;
}

// Fills m_pSettings from the scanner or from the cached records. With read, it runs Inquiry and
// ReadNVRAM and then applies the power policy. If ReadNVRAM fails, an initialized DeviceData
// supplies the NVRAM instead. Without read, both the ability and the NVRAM come from DeviceData.
// OpenScanner passes read only when it holds the device semaphore.
std::uint32_t CKELCorVaneOEMLLD::GetScannerCfg(bool read) {
  support::CFuncTraceHolder trace(*this, "GetScannerCfg");
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  DeviceData& data = DeviceData::Instance();
  pw5150::ScannerAbilityEx ability{};
  pw5150::NVMData nvm{};
  if (read) {
    if (!engine.IsLoaded() || !engine.Inquiry(&ability)) {
      LogError("GetScannerCfg failed because g_CorVaneOEMScanner.Inquiry faild");
      return engine.LastError();
    }
    if (!engine.ReadNVRAM(&nvm)) {
      if (!data.Initialized()) {
        LogError("GetScannerCfg failed because g_CorVaneOEMScanner.ReadNVRAM faild");
        return engine.LastError();
      }
      nvm = data.Nvm();
    }
    ApplyPowerPolicy(nvm, ReadPowerTimeLimits());
  } else {
    ability = data.Ability();
    nvm = data.Nvm();
  }
  NetworkBlock network = data.Network();
  // The network flag is recomputed from this handle's path even when the rest of the block is
  // cached.
  network[0] = IsNetworkDevicePath(m_strDevicePath) ? 1 : 0;
  if (!m_pSettings->Init(ability, nvm, network, m_strDataSourceVersion, m_strLLDVersion)) {
    LogError("GetScannerCfg failed because m_pSettings->Init() failed");
    return LLD_E_UNEXPECTED;
  }
  // The serial and firmware texts are taken only after Init succeeds, so a failed call leaves the
  // previous texts in place.
  m_strSerialNumber = DeviceText(nvm.SN, sizeof nvm.SN);
  m_strFirmwareVersion = DeviceText(ability.FirmwareVersion, sizeof ability.FirmwareVersion);
  return LLD_OK;
}

// The first scan's date is written alone (its own tag) on a fresh read while the
// semaphore is held, so no counter or timer is ever written back from a copy.
void CKELCorVaneOEMLLD::StampFirstUse() {
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  if (!engine.IsLoaded()) {
    engine.SetLastError(LLD_E_CANNOT_CONNECT);
    return;
  }
  // The cached record only short-cuts an already stamped device; the decision to write is made on
  // the fresh read below.
  if (DeviceData::Instance().Nvm().FirstScanYear != 0) return;
  // Only while no other handle holds the device: a busy device is stamped at a
  // later open.
  if (!m_hSemaphore && CreateDeviceSemaphore() != LLD_OK) return;
  // A zero timeout means any result other than an immediate acquire returns without stamping.
  if (support::WaitWithMessages(m_hSemaphore, 0) != 0) return;
  m_bSemaphoreHeld = true;
  pw5150::NVMData fresh{};
  // A re-read under the semaphore guards against another handle having stamped the device since
  // the cached copy was taken.
  if (engine.ReadNVRAM(&fresh) && fresh.FirstScanYear == 0) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // Three 16-bit fields sent as one 6-byte block. tm_mon counts from 0 and tm_year from 1900, so
    // tm_mon 2 is sent as month 3.
    struct {
      std::uint16_t month, day, year;
    } date{static_cast<std::uint16_t>(utc.tm_mon + 1), static_cast<std::uint16_t>(utc.tm_mday),
           static_cast<std::uint16_t>(utc.tm_year + 1900)};
    static_assert(sizeof date == 6);
    // The record takes the date only once the scanner has accepted it.
    if (engine.SendNvramField(&date, sizeof date, pw5150::kNvramTagFirstScanDate)) {
      fresh.FirstScanMonth = date.month;
      fresh.FirstScanDay = date.day;
      fresh.FirstScanYear = date.year;
    }
  }
  // A record that was already stamped on the scanner is also passed on. A failed read leaves fresh
  // zeroed, so nothing is stored.
  if (fresh.FirstScanYear != 0) m_pSettings->SetNvData(fresh);
  // The semaphore is released whether or not anything was written.
  ReleaseDeviceSemaphore();
}

}  // namespace pw::lld
