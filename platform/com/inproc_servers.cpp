// In-process servers: the registry's InprocServer32 path, loading, binding and unloading.
#include "inproc_servers.h"

#include <filesystem>

#include "platform/registry/registry.h"

namespace pw::platform::com {

HRESULT ReadInprocServerPath(REFCLSID clsid, std::string* path) {
  path->clear();
  // Starts as the root (not as a closed key) only because the key's default
  // constructor cannot be used outside the registry layer yet.
  registry::Key key(registry::HKEY_CLASSES_ROOT);
  const std::string subkey = "CLSID\\" + FormatGuid(clsid) + "\\InprocServer32";
  if (key.Open(registry::HKEY_CLASSES_ROOT, subkey, registry::KEY_READ) != 0) {
    return REGDB_E_CLASSNOTREG;
  }
  std::string value;
  if (key.GetString("", value) != 0 || value.empty()) return REGDB_E_CLASSNOTREG;
  // A bare or relative name would be looked up in folders an attacker may
  // control (the current one above all): only a full path is ever loaded.
  if (!std::filesystem::path(value).is_absolute()) return REGDB_E_CLASSNOTREG;
  *path = std::move(value);
  return S_OK;
}

InprocServers& InprocServers::Instance() {
  static InprocServers servers;
  return servers;
}

InprocServers::~InprocServers() {
  // At process exit objects of these libraries may still be alive (held by
  // other statics); the loader unmaps everything after them anyway.
  for (auto& [path, server] : servers_) server->library.Leak();
}

HRESULT InprocServers::Load(const std::string& path, Server** server) {
  auto found = servers_.find(path);
  if (found != servers_.end()) {
    *server = found->second.get();
    return S_OK;
  }
  auto fresh = std::make_unique<Server>();
  fresh->library = dylib::Library::Open(path);
  if (!fresh->library.IsLoaded()) return CO_E_DLLNOTFOUND;
  fresh->get_class_object =
      fresh->library.Function<DllGetClassObjectFunction>(kDllGetClassObjectName);
  if (fresh->get_class_object == nullptr) return CO_E_ERRORINDLL;
  fresh->can_unload_now = fresh->library.Function<DllCanUnloadNowFunction>(kDllCanUnloadNowName);
  *server = fresh.get();
  servers_.emplace(path, std::move(fresh));
  return S_OK;
}

HRESULT InprocServers::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  std::string path;
  HRESULT hr = ReadInprocServerPath(clsid, &path);
  if (FAILED(hr)) return hr;
  std::lock_guard lock(mutex_);
  Server* server = nullptr;
  hr = Load(path, &server);
  if (FAILED(hr)) return hr;
  hr = server->get_class_object(clsid, iid, object);
  if (FAILED(hr) && object != nullptr) *object = nullptr;
  return hr;
}

void InprocServers::FreeUnused() {
  std::lock_guard lock(mutex_);
  for (auto it = servers_.begin(); it != servers_.end();) {
    Server& server = *it->second;
    if (server.can_unload_now != nullptr && server.can_unload_now() == S_OK) {
      it = servers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace pw::platform::com
