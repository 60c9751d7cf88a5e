// The device-install tool's registry work.
#include "device_installer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>

#include "hal/inproc/module_interfaces.h"
#include "platform/com/guid.h"
#include "platform/registry/registry.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "support/util/search_path.h"

namespace pw::devinstall {

namespace {

using stillimage::Enumeration;
using stillimage::EnumerateDeviceInterfaces;
using stillimage::Which;

using platform::EqualsIgnoringCase;

// Every instance key name, usable or not: a broken key still occupies its number.
std::set<std::string> TakenInstances(const Enumeration& installed) {
  std::set<std::string> taken;
  for (const auto& device : installed.devices) taken.insert(device.instance);
  for (const auto& key : installed.skipped) taken.insert(key.instance);
  return taken;
}

// Returns the lowest zero-padded number not yet taken. For example, taken {0000, 0001} gives
// "0002". The result is empty only when all 10000 are taken, which Install reports.
std::string FreeInstance(const std::set<std::string>& taken) {
  for (int number = 0; number <= 9999; ++number) {
    char name[8];
    std::snprintf(name, sizeof name, "%04d", number);
    if (!taken.contains(name)) return name;
  }
  return {};
}

// Compares case-insensitively against usable devices only. The first free name among the default,
// "default #2", "default #3" and so on wins. For example, with the default and "#2" in use, the
// result is "#3".
std::string FreeFriendlyName(const Enumeration& installed) {
  auto used = [&](const std::string& name) {
    return std::any_of(installed.devices.begin(), installed.devices.end(),
                       [&](const auto& device) { return EqualsIgnoringCase(device.friendly_name, name); });
  };
  std::string name(kDefaultFriendlyName);
  for (int number = 2; used(name); ++number) name = std::string(kDefaultFriendlyName) + " #" + std::to_string(number);
  return name;
}

// Only `error` and `message` are set, so the instance, path and name of a failed result stay
// empty.
InstallResult Fail(std::uint32_t error, std::string message) {
  InstallResult result;
  result.error = error;
  result.message = std::move(message);
  return result;
}

// The ISIS driver runs as the user and cannot write the machine's key: its
// INI paths and the file-system test value are written here, in both views,
// since the driver is built in both widths.
std::uint32_t WriteIsisValues() {
  const std::filesystem::path folder = support::WindowsFolder() / "VEVEVEZ" / "SCANDRV" / "PW5150";
  const std::pair<std::string_view, std::string> values[] = {
      {"ISISUI", (folder / "advui.ini").string()},
      {"ISISDS", (folder / "erstring.ini").string()},
      {"TESTNTFS", "OK"},
  };
  // The same three values go into both registry views. The first failure skips the remaining
  // values and views, and that error is returned.
  for (const std::uint32_t view : {registry::KEY_WOW64_32KEY, registry::KEY_WOW64_64KEY}) {
    registry::Key key;
    std::uint32_t error = key.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\TavroData\\TWAIN",
                                     registry::KEY_READ | registry::KEY_WRITE | view);
    for (const auto& [name, value] : values) {
      if (error == win::ERROR_SUCCESS) error = key.SetString(name, value, registry::REG_EXPAND_SZ);
    }
    if (error != win::ERROR_SUCCESS) return error;
  }
  return win::ERROR_SUCCESS;
}

// A friendly name is one line of text: `list` prints it between quotes, and
// every panel shows it as it stands.
bool IsFriendlyName(std::string_view name) {
  // Bytes below 0x20 and DEL are refused, while bytes from 0x80 up pass, so UTF-8 names are
  // allowed. An empty name passes here, and Install then picks a free one.
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

// Quickpress's base scan profile of the model, which the button-scan module
// copies for every further scanner; an existing one (or a link) is left alone.
std::uint32_t WriteBaseProfile() {
  const std::filesystem::path folder =
      support::ProgramFilesFolder() / "Lumora" / "Quickpress 4.0" / "Profiles";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return win::ERROR_ACCESS_DENIED;
  const std::filesystem::path file = folder / (std::string(kDefaultFriendlyName) + ".qp");
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  // An existing file counts as success and is left as it is. Any other failure to open is reported
  // as access denied.
  if (fd < 0) return errno == EEXIST ? win::ERROR_SUCCESS : win::ERROR_ACCESS_DENIED;
  const std::string text = "[Profile]\nName=" + std::string(kDefaultFriendlyName) + "\n";
  // A short write counts as a failure. The partial file is unlinked because, with O_EXCL, a later
  // run would otherwise take it as already written.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (written) return win::ERROR_SUCCESS;
  ::unlink(file.c_str());
  return win::ERROR_ACCESS_DENIED;
}

InstallResult Install(const InstallRequest& request) {
  // Every request check runs before the registry is read, so a wrong argument never touches the
  // machine.
  if (!stillimage::IsValidSerial(request.address.serial)) {
    return Fail(win::ERROR_INVALID_PARAMETER,
                "the serial must have 1 to 63 printable ASCII characters without blanks or any of # \\ / , ? *");
  }
  if (!request.instance.empty() && !stillimage::IsInstanceName(request.instance)) {
    return Fail(win::ERROR_INVALID_PARAMETER, "the instance must be four decimal digits, e.g. 0000");
  }
  if (!IsFriendlyName(request.friendly_name)) {
    return Fail(win::ERROR_INVALID_PARAMETER, "the name must be one line of text without control characters");
  }
  const Enumeration installed = EnumerateDeviceInterfaces(Which::All);
  // A missing class key simply means nothing is installed yet.
  if (installed.error != win::ERROR_SUCCESS && installed.error != win::ERROR_FILE_NOT_FOUND) {
    return Fail(installed.error, "the device class key cannot be read");
  }
  InstallResult result;
  result.path = stillimage::BuildDevicePath(request.address);
  // The same device path under any instance is refused, compared case-insensitively.
  for (const auto& device : installed.devices) {
    if (EqualsIgnoringCase(device.path, result.path)) {
      return Fail(win::ERROR_ALREADY_EXISTS, "this device is installed already as instance " + device.instance);
    }
  }
  const std::set<std::string> taken = TakenInstances(installed);
  // A requested instance is used as given but is still checked against every key, broken ones
  // included.
  result.instance = request.instance.empty() ? FreeInstance(taken) : request.instance;
  if (result.instance.empty()) return Fail(win::ERROR_ALREADY_EXISTS, "every instance number is taken");
  if (taken.contains(result.instance)) {
    return Fail(win::ERROR_ALREADY_EXISTS, "instance " + result.instance + " is taken");
  }
  result.friendly_name = request.friendly_name.empty() ? FreeFriendlyName(installed) : request.friendly_name;
  // The profile and the program folder are made before the key, so a failure here leaves no device
  // key behind.
  if (const std::uint32_t written = WriteBaseProfile(); written != win::ERROR_SUCCESS) {
    return Fail(written, "the base scan profile cannot be written under " + support::ProgramFilesFolder().string());
  }

  // The configuration panel keeps HWProps.ini in the model's program folder.
  std::error_code folder_error;
  std::filesystem::create_directories(support::ProgramFilesFolder() / "Lumora" / "PW5150", folder_error);
  if (folder_error) {
    return Fail(win::ERROR_ACCESS_DENIED,
                "the program folder cannot be made under " + support::ProgramFilesFolder().string());
  }
  registry::Key key;
  std::uint32_t disposition = 0;
  std::uint32_t error = key.Create(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(result.instance),
                                   registry::KEY_READ | registry::KEY_WRITE, &disposition);
  // Any disposition other than a new key means the key already existed.
  if (error == win::ERROR_SUCCESS && disposition != registry::REG_CREATED_NEW_KEY) {
    // Someone made it between our look and our write: leave theirs alone.
    return Fail(win::ERROR_ALREADY_EXISTS, "instance " + result.instance + " is taken");
  }
  const std::pair<std::string_view, std::string> values[] = {
      {stillimage::kSymbolicNameValue, result.path},
      {stillimage::kDeviceInstanceIdValue, stillimage::DeviceInstanceId(request.address)},
      {stillimage::kFriendlyNameValue, result.friendly_name},
      {stillimage::kBackendValue, std::string(stillimage::BackendName(request.backend))},
      {stillimage::kHalModelValue, request.model_folder},
      {stillimage::kTwainDsPathValue, request.twain_ds_path},
      {stillimage::kTwain64PathValue, request.twain_64_path},
      {"CONFIG_UI", "libPW5150ZR.so"},
      {"INPROC_CLSID", com::FormatGuid(hal::kClsidKelHalInProc)},
  };
  for (const auto& [name, value] : values) {
    // Empty values, such as a data-source path that was not given, are not written at all. Once
    // one write fails, the later values are skipped.
    if (error == win::ERROR_SUCCESS && !value.empty()) error = key.SetString(name, value);
  }
  if (error == win::ERROR_SUCCESS) error = key.SetDword(stillimage::kUninstalledValue, 0);
  // The ISIS values are written last, and a failure there also removes the new device key.
  if (error == win::ERROR_SUCCESS) error = WriteIsisValues();
  if (error != win::ERROR_SUCCESS) {
    // Half a key would be enumerated as a broken device: take it away again.
    if (key.is_open()) {
      key.Close();
      registry::Key parent;
      if (parent.Open(registry::HKEY_LOCAL_MACHINE, stillimage::kClassKeyPath, registry::KEY_ALL_ACCESS) ==
          win::ERROR_SUCCESS) {
        // The result of the delete is ignored, and Fail reports the write's own error.
        parent.DeleteTree(result.instance);
      }
    }
    return Fail(error, "the device's key cannot be written");
  }
  return result;
}

RemoveResult FindRemoval(const RemoveRequest& request) {
  RemoveResult result;
  const Enumeration installed = EnumerateDeviceInterfaces(Which::All);
  std::vector<std::string> matches;
  // A lookup by instance checks every key, broken ones included. A lookup by path
  // (case-insensitive) or by serial (exact) checks usable devices only, and each test applies only
  // when its field is not empty.
  if (!request.instance.empty()) {
    if (!stillimage::IsInstanceName(request.instance)) {
      result.error = win::ERROR_INVALID_PARAMETER;
      result.message = "the instance must be four decimal digits, e.g. 0000";
      return result;
    }
    // A broken key may be removed by its number too.
    if (TakenInstances(installed).contains(request.instance)) matches.push_back(request.instance);
  } else {
    for (const auto& device : installed.devices) {
      if ((!request.path.empty() && EqualsIgnoringCase(device.path, request.path)) ||
          (!request.serial.empty() && device.address.serial == request.serial)) {
        matches.push_back(device.instance);
      }
    }
  }
  if (matches.empty()) {
    result.error = win::ERROR_FILE_NOT_FOUND;
    result.message = "no installed device matches";
    return result;
  }
  // Several devices can match, for example two devices with the same serial, and then nothing is
  // chosen.
  if (matches.size() > 1) {
    result.error = win::ERROR_INVALID_PARAMETER;
    result.message = "several installed devices match; name one by its instance";
    return result;
  }
  // On success `removed` holds exactly one instance.
  result.removed = matches;
  return result;
}

RemoveResult Remove(const RemoveRequest& request) {
  RemoveResult result = FindRemoval(request);
  if (result.error != win::ERROR_SUCCESS) return result;
  registry::Key parent;
  result.error = parent.Open(registry::HKEY_LOCAL_MACHINE, stillimage::kClassKeyPath, registry::KEY_ALL_ACCESS);
  if (result.error == win::ERROR_SUCCESS) result.error = parent.DeleteTree(result.removed.front());
  // On failure `removed` is emptied, so callers print nothing as removed.
  if (result.error != win::ERROR_SUCCESS) {
    result.message = "the device's key cannot be deleted";
    result.removed.clear();
  }
  return result;
}

}  // namespace pw::devinstall
