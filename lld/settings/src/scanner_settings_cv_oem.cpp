// CScannerSettings_CV_OEM: construction, Init and the accessors of the device data.
#include "lld/settings/scanner_settings_cv_oem.h"

#include <cstring>

#include "support/log/func_trace_holder.h"

namespace pw::lld {

CScannerSettings_CV_OEM::CScannerSettings_CV_OEM() = default;

CScannerSettings_CV_OEM::~CScannerSettings_CV_OEM() = default;

// The version strings and device data are stored before Reset runs. The initialized mark is set
// only when Reset succeeds; on failure the stored data remains, but this call does not mark it
// initialized.
bool CScannerSettings_CV_OEM::Init(const pw5150::ScannerAbilityEx& ability, const pw5150::NVMData& nvm,
                                   const NetworkBlock& network, std::u16string_view twainDsVersion,
                                   std::u16string_view driverVersion) {
  support::CFuncTraceHolder trace(*this, "Init");
  if (trace) {
    trace->TraceMsg("ScannerCapability = 0x%X, BornDay = %u", static_cast<unsigned>(ability.ScannerCapability),
                    static_cast<unsigned>(nvm.BornDay));
  }
  m_strTwainDsVersion = twainDsVersion;
  m_strDriverVersion = driverVersion;
  DeviceData::Instance().Store(ability, nvm, network);
  if (!Reset()) {
    LogError("Init failed because Reset() failed");
    return false;
  }
  DeviceData::Instance().SetInitialized();
  return true;
}

// These accessors read and write the shared DeviceData instance, not members of this object, so
// every instance sees the same values.
void CScannerSettings_CV_OEM::SetNvData(const pw5150::NVMData& nvm) { DeviceData::Instance().SetNvm(nvm); }

pw5150::NVMData CScannerSettings_CV_OEM::GetNvData() { return DeviceData::Instance().Nvm(); }

void CScannerSettings_CV_OEM::SetNetworkBlock(const NetworkBlock& network) {
  DeviceData::Instance().SetNetwork(network);
}

NetworkBlock CScannerSettings_CV_OEM::GetNetworkBlock() { return DeviceData::Instance().Network(); }

pw5150::ScannerAbilityEx CScannerSettings_CV_OEM::GetAbility() { return DeviceData::Instance().Ability(); }

bool CScannerSettings_CV_OEM::IsInitialized() { return DeviceData::Instance().Initialized(); }

void CScannerSettings_CV_OEM::SetSleepTimeout(int minutes) {
  // The cast keeps the low 16 bits, so 65536 becomes 0 and -1 becomes 65535.
  DeviceData::Instance().SetPowerSavingTime(static_cast<std::uint16_t>(minutes));
}

void CScannerSettings_CV_OEM::SetOffTimeout(int minutes) {
  DeviceData::Instance().SetPowerOffTime(static_cast<std::uint16_t>(minutes));
}

int CScannerSettings_CV_OEM::GetOffTimeout() { return DeviceData::Instance().Nvm().PowerOffTime; }

WindowDescription* CScannerSettings_CV_OEM::GetWindowDescription() {
  support::CFuncTraceHolder trace(*this, "GetWindowDescription");
  return m_bUseSecondWindow ? &m_windowDescription2 : &m_windowDescription1;
}

// Copies the whole struct byte for byte into whichever description m_bUseSecondWindow selects.
void CScannerSettings_CV_OEM::SetWindowDescription(const WindowDescription& window) {
  support::CFuncTraceHolder trace(*this, "SetWindowDescription");
  WindowDescription* target = m_bUseSecondWindow ? &m_windowDescription2 : &m_windowDescription1;
  std::memcpy(target, &window, sizeof(WindowDescription));
}

int CScannerSettings_CV_OEM::IsNotContinuous() {
  // Reads the first window's flags whatever m_bUseSecondWindow says, returning 1 when the
  // continuous flag is clear and 0 when it is set.
  return (m_windowDescription1.WindowFlags & kWindowContinuous) == 0 ? 1 : 0;
}

}  // namespace pw::lld
