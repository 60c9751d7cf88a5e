// Registration of the in-process HAL: scripts 101 (AppID) and 104 (ProgIDs, class key, category) and the type-library key.
#include "registration.h"

#include <atomic>
#include <string>

#include "module_constants.h"
#include "platform/dylib/module.h"
#include "platform/registry/registry.h"

namespace pw::hal::inproc {

namespace {

namespace registry = pw::registry;

std::atomic<bool> g_per_user{false};

const std::string kClassName = std::string("KELHAL") + kShortName + "InProc";
const std::string kProgId = kClassName + "." + kClassName;
const std::string kVersionedProgId = kProgId + ".1";
const std::string kClassDescription = kClassName + " Class";
const std::string kClassKey = std::string("CLSID\\") + kHalClsid;
const std::string kAppIdKey = std::string("AppID\\") + kAppId;
const std::string kAppIdFileKey = std::string("AppID\\") + kInprocName + ".DLL";
const std::string kTypeLibKey = std::string("TypeLib\\") + kTlbId;

// The machine's classes are written directly, not through the merged
// HKEY_CLASSES_ROOT, which would put a new key under the user's classes
// wherever the user's tree already holds its parent (a kept CLSID key).
registry::Key ClassesRoot() {
  registry::Key root;
  root.Create(g_per_user.load() ? registry::HKEY_CURRENT_USER : registry::HKEY_LOCAL_MACHINE, "Software\\Classes",
              registry::KEY_ALL_ACCESS);
  return root;
}

// One key with its default value (none when `value` is null) and one named value.
bool Write(const registry::Key& root, const std::string& path, const char* value, const char* name = nullptr,
           const std::string& named_value = {}) {
  registry::Key key;
  if (key.Create(root, path) != 0) return false;
  if (value != nullptr && key.SetString("", value) != 0) return false;
  return name == nullptr || key.SetString(name, named_value) == 0;
}

}  // namespace

void SetPerUserRegistration(bool per_user) { g_per_user.store(per_user); }

com::HRESULT RegisterModule() {
  registry::Key root = ClassesRoot();
  if (!root.is_open()) return com::SELFREG_E_CLASS;
  const std::string module = dylib::CurrentModule().path.string();
  // Script 101.
  if (!Write(root, kAppIdKey, kInprocName) || !Write(root, kAppIdFileKey, nullptr, "AppID", kAppId)) {
    return com::SELFREG_E_CLASS;
  }
  // Script 104: the class key is removed and written anew, and so is Programmable.
  root.DeleteTree(kClassKey);
  const bool written =
      Write(root, kVersionedProgId, kClassDescription.c_str()) &&
      Write(root, kVersionedProgId + "\\CLSID", kHalClsid) && Write(root, kProgId, kClassDescription.c_str()) &&
      Write(root, kProgId + "\\CLSID", kHalClsid) && Write(root, kProgId + "\\CurVer", kVersionedProgId.c_str()) &&
      Write(root, kClassKey, kClassDescription.c_str()) &&
      Write(root, kClassKey + "\\ProgID", kVersionedProgId.c_str()) &&
      Write(root, kClassKey + "\\VersionIndependentProgID", kProgId.c_str()) &&
      Write(root, kClassKey + "\\Programmable", nullptr) &&
      Write(root, kClassKey + "\\InprocServer32", module.c_str(), "ThreadingModel", "Both") &&
      Write(root, kClassKey + "\\TypeLib", kTlbId) &&
      Write(root, kClassKey + "\\Implemented Categories\\" + kModuleCategoryId, nullptr);
  if (!written) return com::SELFREG_E_CLASS;
  // No type library is built (callers bind the vtables); its key names the module.
  if (!Write(root, kTypeLibKey + "\\1.0", kTypeLibraryHelp) || !Write(root, kTypeLibKey + "\\1.0\\0\\linux64", module.c_str())) {
    return com::SELFREG_E_TYPELIB;
  }
  return com::S_OK;
}

com::HRESULT UnregisterModule() {
  registry::Key root = ClassesRoot();
  if (!root.is_open()) return com::SELFREG_E_CLASS;
  // Keys that are already gone count as removed.
  for (const std::string& key : {kTypeLibKey, kClassKey, kProgId, kVersionedProgId, kAppIdFileKey, kAppIdKey}) {
    const std::uint32_t error = root.DeleteTree(key);
    if (error != 0 && error != 2) return com::SELFREG_E_CLASS;
  }
  return com::S_OK;
}

}  // namespace pw::hal::inproc
