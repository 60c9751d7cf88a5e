// The scanner object's small registry, event and timer operations, and creation in the console session.
#include <chrono>
#include <map>
#include <mutex>

#include "kel_hal_scanner_base.h"
#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "platform/sync/named_event.h"
#include "platform/sync/wait.h"

namespace pw::hal {

namespace {

// Each per-model lookup below opens this key, or its SleepTime subkey, read-only in the 32-bit
// view.
std::u16string ModelKey(const std::u16string& model) { return u"Software\\Lumora\\" + model; }

// A DWORD read as its 4 bytes, whatever type the value was written with.
bool ReadFourBytes(const registry::Key& key, const char16_t* name, DWORD* value) {
  std::uint32_t type = 0;
  std::uint32_t size = sizeof(*value);
  DWORD read = 0;
  // A value whose size is not exactly four bytes is rejected even when the query succeeds; the
  // type is read and then ignored.
  if (key.QueryValue(std::u16string_view(name), &type, &read, &size) != 0 || size != sizeof(read)) return false;
  *value = read;
  return true;
}

struct PeriodTimer {
  std::chrono::steady_clock::time_point first;
  std::chrono::steady_clock::time_point last_due;
};
std::mutex g_period_mutex;
std::map<std::u16string, PeriodTimer> g_periods;

}  // namespace

// The console session's class object is the process's local-server class:
// there is one session per service here, so the moniker's session part falls away.
HRESULT CKELHALScannerBase::CreateInConsoleSession(const com::CLSID& clsid, const com::IID& iid, void** object) {
  return com::CoCreateInstance(clsid, nullptr, com::CLSCTX_LOCAL_SERVER, iid, object);
}

DWORD CKELHALScannerBase::ReadDisableButtons(const std::u16string& model) {
  registry::Key key;
  if (key.Open(registry::HKEY_LOCAL_MACHINE, ModelKey(model), registry::KEY_QUERY_VALUE | registry::KEY_WOW64_32KEY) != 0) {
    // A model with no key has no buttons disabled, so 0 is returned.
    return 0;
  }
  DWORD value = 0;
  return ReadFourBytes(key, u"DisableButtons", &value) ? value : 0;
}

bool CKELHALScannerBase::ReadExtendedSleepTime(const std::u16string& model, DWORD* max, DWORD* min) {
  registry::Key key;
  if (key.Open(registry::HKEY_LOCAL_MACHINE, ModelKey(model) + u"\\SleepTime",
               registry::KEY_QUERY_VALUE | registry::KEY_WOW64_32KEY) != 0) {
    return false;
  }
  DWORD extended = 0;
  DWORD high = 0;
  DWORD low = 0;
  const bool set = ReadFourBytes(key, u"ExtendedSleepTime", &extended) && extended != 0;
  const bool have_max = ReadFourBytes(key, u"Max", &high);
  const bool have_min = ReadFourBytes(key, u"Min", &low);
  if (max != nullptr && have_max) *max = high;
  if (min != nullptr && have_min) *min = low;
  // This is true only when extended sleep is on and Max equals Min. Each output is still filled
  // whenever its value was read, so Max 30 and Min 10 fill both outputs and return false.
  return set && have_max && have_min && high == low;
}

bool CKELHALScannerBase::IsPeriodDue(const std::u16string& event_name, DWORD total_minutes, DWORD period_minutes) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  std::lock_guard lock(g_period_mutex);
  // A name's first call only starts its timer and is never due. Later calls are due once per
  // period, and only within total_minutes of that first call. The entry is never removed, so once
  // the total has passed, that name is never due again in this process.
  auto [it, added] = g_periods.try_emplace(event_name, PeriodTimer{now, now});
  if (added) return false;
  if (now - it->second.first > std::chrono::minutes(total_minutes)) return false;
  if (now - it->second.last_due < std::chrono::minutes(period_minutes)) return false;
  it->second.last_due = now;
  return true;
}

bool CKELHALScannerBase::ConsumeNamedEvent(const std::u16string& event_name) {
  platform::sync::NamedEvent event = platform::sync::NamedEvent::Open(event_name, platform::sync::Access::Synchronize);
  // A zero-timeout wait takes a pending signal without blocking; true is returned whether or not
  // the event could be opened.
  if (event) platform::sync::WaitForSingleObject(event, 0);
  return true;
}

bool CKELHALScannerBase::SignalNamedEvent(const std::u16string& event_name) {
  platform::sync::NamedEvent event = platform::sync::NamedEvent::Open(event_name, platform::sync::Access::ModifyState);
  // Also true when the event could not be opened.
  if (event) event.Set();
  return true;
}

}  // namespace pw::hal
