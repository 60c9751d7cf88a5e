// The base's device identity: the device key found by HAL_CLSID, its values and the model program folder.
#include <QCoreApplication>
#include <QStandardPaths>
#include <optional>

#include "module_base.h"
#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/win_error.h"
#include "system_facts.h"

using namespace pw;
using namespace pw::configpanel;

namespace {

constexpr std::uint32_t kValueBytes = 1024;

// A string value read into a zeroed buffer of 1024 bytes, up to its first NUL;
// nullopt when it is missing or does not fit.
std::optional<std::u16string> ReadBounded(const registry::Key& key, std::u16string_view name) {
  char16_t buffer[kValueBytes / sizeof(char16_t) + 1] = {};
  std::uint32_t size = kValueBytes;
  std::uint32_t type = 0;
  if (key.QueryValue(std::u16string(name), &type, buffer, &size) != win::ERROR_SUCCESS) return std::nullopt;
  if (type != registry::REG_SZ && type != registry::REG_EXPAND_SZ) return std::nullopt;
  return std::u16string(buffer);
}

std::u16string ClassKeyPath() {
  const std::string_view path = stillimage::kClassKeyPath;
  return std::u16string(path.begin(), path.end());
}

// Calls `visit` with each subkey's name and open key until it answers true;
// stops at the first subkey that cannot be opened.
template <typename Visit>
void ForEachDeviceKey(Visit visit) {
  registry::Key classKey;
  if (classKey.Open(registry::HKEY_LOCAL_MACHINE, ClassKeyPath(), registry::KEY_READ) != win::ERROR_SUCCESS) return;
  for (std::uint32_t index = 0;; ++index) {
    std::u16string name;
    if (classKey.EnumKey(index, name) != win::ERROR_SUCCESS) return;
    if (name.size() > 255) continue;
    registry::Key device;
    if (device.Open(classKey, name, registry::KEY_READ) != win::ERROR_SUCCESS) return;
    if (visit(name, device)) return;
  }
}

// A model folder name that stays one folder below "Lumora".
bool UsableFolderName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c == u'/' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

std::u16string CLHScannerQTModuleBase::FindDeviceClassKey() const {
  std::u16string found;
  ForEachDeviceKey([&](const std::u16string& name, const registry::Key& device) {
    const auto clsid = ReadBounded(device, u"HAL_CLSID");
    if (!clsid || *clsid != serviceClassId_) return false;
    found = ClassKeyPath() + u"\\" + name;
    return true;
  });
  return found;
}

std::u16string CLHScannerQTModuleBase::ReadDeviceValue(std::u16string_view name) const {
  if (deviceKeyPath_.empty()) return {};
  registry::Key key;
  if (key.Open(registry::HKEY_LOCAL_MACHINE, deviceKeyPath_, registry::KEY_READ) != win::ERROR_SUCCESS) return {};
  return ReadBounded(key, name).value_or(std::u16string());
}

bool CLHScannerQTModuleBase::HasCombineWith() const {
  bool result = false;
  ForEachDeviceKey([&](const std::u16string&, const registry::Key& device) {
    const auto clsid = ReadBounded(device, u"HAL_CLSID");
    if (!clsid) return true;  // a key without the value ends the search
    if (*clsid != serviceClassId_) return false;
    const auto combine = ReadBounded(device, u"CombineWith");
    result = combine && !combine->empty();
    return true;
  });
  return result;
}

void CLHScannerQTModuleBase::setGuid(QString& guid) {
  serviceClassId_ = guid.toStdU16String();
  deviceKeyPath_ = FindDeviceClassKey();
  friendlyName_ = ReadDeviceValue(u"FriendlyName");
  modelFolderName_ = ReadDeviceValue(u"HAL_MODEL");
  title_ = QString::fromStdU16String(friendlyName_) + QStringLiteral(" ") +
           QCoreApplication::translate("LHScannerQTModuleConfigPanel", "Properties");
  SetModelProgramFolder();
}

void CLHScannerQTModuleBase::SetModelProgramFolder() {
  // A folder name from the registry that could leave "Lumora" gives no folder:
  // the page then behaves as with a missing file.
  if (!UsableFolderName(modelFolderName_)) {
    modelProgramFolder_.clear();
    return;
  }
  modelProgramFolder_ = ProgramFilesFolder() / "Lumora" / QString::fromStdU16String(modelFolderName_).toStdString();
}

std::filesystem::path CLHScannerQTModuleBase::PresetsFolder() const {
  if (modelProgramFolder_.empty()) return {};
  const QStringList data = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return {};
  return std::filesystem::path(data.first().toStdString()) / "Lumora" / "TWAIN" /
         QString::fromStdU16String(modelFolderName_).toStdString();
}

