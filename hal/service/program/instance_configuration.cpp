// Loading the program-copy configuration and reading and writing the device key.
#include "instance_configuration.h"

#include <filesystem>
#include <system_error>

#include "platform/registry/registry.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "support/util/search_path.h"

namespace pw::hal::service {

using namespace registry;  // NOLINT: the key rights
using namespace win;       // NOLINT: the error codes

namespace {

// The module path is kept to the length the registry and the activation file take.
constexpr std::size_t kMaxModulePath = 260;

}  // namespace

// Reads the /proc/self/exe link. Any read error, or a path that does not convert to UTF-16, gives
// an empty string, and LoadInstanceConfiguration then refuses it with -1.
std::u16string OwnModulePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return platform::Utf8ToUtf16(path.string()).value_or(std::u16string());
}

int LoadInstanceConfiguration(const std::u16string& module_path, InstanceConfiguration& configuration) {
  support::SetupCommonFilesPath("Lumora2010_32");
  // A 259-character path is accepted and a 260-character one is refused; either refusal returns
  // before ParseProgramCopy runs.
  if (module_path.empty() || module_path.size() >= kMaxModulePath) return -1;
  auto copy = ParseProgramCopy(module_path);
  if (!copy) return -1;
  configuration.copy = std::move(*copy);
  // The result is ignored: firmware_updater and device_instance_id keep their earlier values
  // (empty in a fresh configuration) when the key or value cannot be read.
  ReadDeviceKeyString(configuration.copy, u"FIRMWARE_UPDATER", configuration.firmware_updater);
  std::u16string text;
  // The value goes through a local string so that the guarded name is assigned only on success; a
  // failed read leaves its current text untouched.
  if (ReadDeviceKeyString(configuration.copy, u"FriendlyName", text) == com::S_OK) configuration.friendly_name = text;
  text.clear();
  if (ReadDeviceKeyString(configuration.copy, u"SymbolicName", text) == com::S_OK) configuration.symbolic_name = text;
  ReadDeviceKeyString(configuration.copy, u"DeviceInstanceID", configuration.device_instance_id);
  // The result is 0 even when no device key could be read: only the name parse decides between 0
  // and -1.
  return 0;
}

// Opens the key afresh on each call. A value of 260 characters or more counts as a failure, just
// like a missing one.
com::HRESULT ReadDeviceKeyString(const ProgramCopy& copy, const char16_t* name, std::u16string& value) {
  if (copy.device_key_path.empty()) return com::E_FAIL;
  registry::Key key;
  if (key.Open(registry::HKEY_LOCAL_MACHINE, copy.device_key_path, KEY_READ) != ERROR_SUCCESS) return com::E_FAIL;
  std::u16string read;
  if (key.GetString(name, read) != ERROR_SUCCESS || read.size() >= 260) return com::E_FAIL;
  value = std::move(read);
  return com::S_OK;
}

// A null text or an empty key path fails before any key is opened; otherwise the result of
// SetString maps onto S_OK or E_FAIL.
com::HRESULT WriteDeviceKeyString(const ProgramCopy& copy, const char16_t* name, const char16_t* text) {
  if (copy.device_key_path.empty() || text == nullptr) return com::E_FAIL;
  registry::Key key;
  if (key.Open(registry::HKEY_LOCAL_MACHINE, copy.device_key_path, KEY_WRITE) != ERROR_SUCCESS) return com::E_FAIL;
  return key.SetString(name, text) == ERROR_SUCCESS ? com::S_OK : com::E_FAIL;
}

}  // namespace pw::hal::service
