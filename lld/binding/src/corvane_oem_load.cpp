// The engine binding's life cycle: loading with the open sequence and its serial retries, counts, unloading and reloads.
#include <algorithm>

#include "lld/corvane_oem.h"
#include "lld/engine_device_name.h"
#include "lld/lld_errors.h"
#include "platform/dylib/module.h"
#include "support/log/func_trace_holder.h"
#include "support/util/device_on.h"
#include "support/util/strings.h"

namespace pw::lld {
namespace {

// Falls back to "?" when the text does not convert, so log lines and the library file name always
// get some text.
std::string Narrow(std::u16string_view text) { return support::ToNarrow(text).value_or("?"); }

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return support::ToUpperCopy(a) == support::ToUpperCopy(b);
}

}  // namespace

CCorVaneOEM::CCorVaneOEM(std::filesystem::path driver_folder) : driver_folder_(std::move(driver_folder)) {}

CCorVaneOEM::~CCorVaneOEM() { engine_.Leak(); }

// A function-local static: built once, on the first call, for the folder holding the module this
// code is in.
CCorVaneOEM& g_CorVaneOEMScanner() {
  static CCorVaneOEM binding(dylib::CurrentModule().path.parent_path());
  return binding;
}

bool CCorVaneOEM::IsLoaded() const {
  std::lock_guard lock(engine_lock_);
  return engine_.IsLoaded();
}

std::int32_t CCorVaneOEM::Users() const {
  std::lock_guard lock(engine_lock_);
  return users_;
}

std::int32_t CCorVaneOEM::InitCount() const {
  std::lock_guard lock(engine_lock_);
  return init_count_;
}

void CCorVaneOEM::RequestReload() {
  std::lock_guard lock(engine_lock_);
  reload_requested_ = true;
}

void CCorVaneOEM::SetFriendlyName(std::u16string_view name) {
  std::lock_guard lock(engine_lock_);
  friendly_name_ = name;
}

bool CCorVaneOEM::LoadCorvaneDLL(const std::filesystem::path& path) {
  support::CFuncTraceHolder trace(*this, "LoadCorvaneDLL");
  engine_ = dylib::Library::Open(path);
  if (!engine_) {
    LogError("LoadLLD failed because %s could not be loaded. GetLastError returns %d", path.c_str(),
             static_cast<int>(engine_.WinError()));
    return false;
  }
  const char* missing = nullptr;
  if (!BindEngineExports(engine_, exports_, &missing)) {
    LogError("LoadLLD failed because some of the LLD functions are missing");
    engine_.Close();
    return false;
  }
  // The gate opens only once the table is fully bound, so no use can enter a half-filled table; a
  // failed bind leaves it closed.
  gate_.SetOpen(true);
  // A freshly loaded engine has no scan running, whoever else uses it.
  scan_started_ = false;
  buttons_ready_ = false;
  return true;
}

// Closes the gate first so new uses answer NotLoaded, then clears the table before the library
// goes.
void CCorVaneOEM::FreeEngine() {
  gate_.SetOpen(false);
  job_open_ = false;
  exports_ = EngineExports{};
  engine_.Close();
}

// Never goes below zero; when the last open goes, the buttons must be set up again.
void CCorVaneOEM::CountInitOff() {
  init_count_ = std::max(0, init_count_ - 1);
  if (init_count_ == 0) buttons_ready_ = false;
}

// One retry rung: the USB name is rebuilt from the given serial, then SelectDevice and
// InitializeDriver run; false when no name can be made.
bool CCorVaneOEM::RetrySerial(const std::u16string& serial, bool trim) {
  if (exports_.SelectDevice == nullptr) return false;
  const std::optional<std::string> name = UsbEngineName(vendor_id_, product_id_, serial, trim);
  if (!name) return false;
  return exports_.SelectDevice(name->c_str()) != 0 && exports_.InitializeDriver() != 0;
}

bool CCorVaneOEM::OpenSequence(const std::string& name, const std::u16string& a, const std::u16string& b) {
  // The retry rungs in order: the upper-cased serial trimmed, the serial as found trimmed, then
  // both untrimmed.
  const std::pair<const std::u16string*, bool> candidates[] = {{&a, true}, {&b, true}, {&a, false}, {&b, false}};

  if (exports_.SelectDevice(name.c_str()) == 0) {
    UpdateLastError();
    return false;
  }
  bool driver = exports_.InitializeDriver() != 0;
  // A failed InitializeDriver on the first name is retried with each rung until one succeeds.
  for (const auto& [serial, trim] : candidates) {
    if (driver) break;
    driver = RetrySerial(*serial, trim);
  }
  bool scanner = driver && exports_.InitializeScanner() != 0;
  if (driver && !scanner) {
    // Each rung retries a serial only after the rung before it failed; once a
    // retry succeeds, every later rung asks InitializeScanner again.
    for (const auto& [serial, trim] : candidates) {
      if (!scanner) {
        exports_.TerminateDriver();
        scanner = RetrySerial(*serial, trim);
      }
      if (scanner) scanner = exports_.InitializeScanner() != 0;
    }
  }
  // The status is read before the driver is ended.
  if (!scanner) {
    UpdateLastError();
    exports_.TerminateDriver();
  }
  return scanner;
}

bool CCorVaneOEM::LoadLLD(std::u16string_view device_path, std::u16string_view engine_file, std::uint32_t vendor_id,
                          std::uint32_t product_id, bool reload_on_demand, bool reload) {
  std::lock_guard lock(engine_lock_);
  support::CFuncTraceHolder trace(*this, "LoadLLD");
  if (trace) trace->TraceMsg("strUniqueScannerName = %s", Narrow(device_path).c_str());
  // With `reload`, every exit restores this count, so a reload's load never adds a user.
  const std::int32_t users_before = users_;
  bool ok = false;

  // One engine session drives one scanner: a second device must never reach
  // the first one's session.
  if ((engine_.IsLoaded() || users_ > 0) && !last_device_path_.empty() &&
      !EqualIgnoringCase(device_path, last_device_path_)) {
    LogError("LoadLLD failed because the engine is bound to %s", Narrow(last_device_path_).c_str());
    last_error_ = LLD_E_CANNOT_CONNECT;
    if (reload) users_ = users_before;
    return false;
  }

  // The registry is read before any field changes; serial_ keeps the path's serial even when the
  // registry has another.
  const std::optional<std::u16string> registry_serial = RegistrySerial(device_path);
  engine_file_ = engine_file;
  vendor_id_ = vendor_id;
  product_id_ = product_id;
  reload_on_demand_ = reload_on_demand;
  last_device_path_ = device_path;
  serial_ = support::ToUpperCopy(PathSerial(device_path));

  // A pending reload first drops the loaded engine, waiting under the exclusive gate until no
  // thread is inside it, so the branch below loads a fresh one.
  if (engine_.IsLoaded() && reload_requested_) {
    EngineUseGate::Exclusive exclusive(gate_);
    CountInitOff();
    exports_.TerminateDriver();
    FreeEngine();
    reload_requested_ = false;
  }

  // A loaded engine is shared: only the user count grows, and the open sequence does not run
  // again.
  if (engine_.IsLoaded()) {
    ++users_;
    ok = true;
  } else if (!support::IsDeviceOn(device_path)) {
    last_error_ = LLD_E_CANNOT_CONNECT;
  } else {
    // The registry's serial wins over the path's; the upper-cased copy is named first, and the
    // found text is the second rung of the retries.
    const std::u16string found = registry_serial.value_or(PathSerial(device_path));
    const std::u16string candidate_a = support::ToUpperCopy(found);
    const std::optional<std::string> name = IsNetworkDevicePath(device_path)
                                                ? NetworkEngineName(NetworkAddress(device_path))
                                                : UsbEngineName(vendor_id, product_id, candidate_a);
    if (!name) {
      LogError("LoadLLD failed because no engine device name can be made for %s", Narrow(device_path).c_str());
      last_error_ = LLD_E_CANNOT_CONNECT;
    } else if (LoadCorvaneDLL(driver_folder_ / std::filesystem::path(Narrow(engine_file)))) {
      if (OpenSequence(*name, candidate_a, found)) {
        ok = true;
        ++users_;
      } else {
        LogError("LoadLLD failed because some of the LLD functions are missing");
        // The library goes so the next load starts afresh; LastError keeps what OpenSequence
        // recorded.
        FreeEngine();
      }
    } else {
      last_error_ = LLD_E_CANNOT_CONNECT;
    }
  }

  if (reload) users_ = users_before;
  return ok;
}

// Always answers true. Two users without force leaves one user and the engine loaded; one user
// drops to zero and frees it; force frees it and keeps the count.
bool CCorVaneOEM::UnloadLLD(bool force) {
  std::lock_guard lock(engine_lock_);
  if (engine_.IsLoaded()) {
    CountInitOff();
    const std::int32_t before = users_;
    users_ = force ? before : std::max(0, users_ - 1);
    if (before <= 1 || force) {
      // Only the unload waits for the threads inside the engine: a user that
      // merely goes leaves another object's calibration pass or read alone.
      EngineUseGate::Exclusive exclusive(gate_);
      exports_.TerminateDriver();
      FreeEngine();
    }
  } else {
    users_ = std::max(0, users_ - 1);
  }
  // The bound path is forgotten only when no user and no engine remain, after which another device
  // may load.
  if (users_ == 0 && !engine_.IsLoaded()) last_device_path_.clear();
  return true;
}

bool CCorVaneOEM::Initialize() {
  std::lock_guard lock(engine_lock_);
  support::CFuncTraceHolder trace(*this, "Initialize");
  if (!engine_.IsLoaded()) {
    last_error_ = LLD_E_CANNOT_CONNECT;
    return false;
  }
  // Only the first open resets the shared flags; later opens just count.
  if (init_count_ == 0) {
    // Every device object of the process shares this one engine session: a
    // scan another one has running goes on under this open, which must not
    // make its next read start the engine's scan again mid-page.
    if (users_ <= 1) scan_started_ = false;
    buttons_ready_ = false;
  }
  ++init_count_;
  return true;
}

void CCorVaneOEM::ReleaseInit() {
  std::lock_guard lock(engine_lock_);
  if (engine_.IsLoaded()) {
    CountInitOff();
  } else {
    last_error_ = LLD_E_CANNOT_CONNECT;
  }
}

// Does nothing without an engine and always answers true; a failed load shows only in LastError.
// With three users, the count is set to one so the unload frees the engine, then the load and
// Initialize open it again, and the three come back.
bool CCorVaneOEM::Reload(std::u16string_view device_path, std::u16string_view engine_file, std::uint32_t vendor_id,
                         std::uint32_t product_id, bool reload_on_demand) {
  std::lock_guard lock(engine_lock_);
  if (!engine_.IsLoaded()) return true;
  const std::int32_t users = users_;
  // A copy, since the unload clears last_device_path_ and device_path may view it.
  const std::u16string path(device_path);
  users_ = 1;
  UnloadLLD(false);
  LoadLLD(path, engine_file, vendor_id, product_id, reload_on_demand, false);
  Initialize();
  users_ = users;
  // Cleared so the next LoadLLD does not drop the engine just opened.
  reload_requested_ = false;
  return true;
}

}  // namespace pw::lld
