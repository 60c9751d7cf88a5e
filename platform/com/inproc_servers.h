// The in-process server libraries this module loaded for activation, found through InprocServer32.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/server_exports.h"
#include "platform/dylib/library.h"

namespace pw::platform::com {

class InprocServers {
 public:
  static InprocServers& Instance();
  ~InprocServers();

  // The class object of `clsid` from the library that the registry names for it.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
  // Unloads the libraries whose DllCanUnloadNow answers S_OK.
  void FreeUnused();

 private:
  struct Server {
    dylib::Library library;
    DllGetClassObjectFunction get_class_object = nullptr;
    DllCanUnloadNowFunction can_unload_now = nullptr;  // null: kept for good
  };

  // The loaded server at `path`, loading it when needed.
  HRESULT Load(const std::string& path, Server** server);

  // Recursive: a server's DllGetClassObject runs under the lock (so that the
  // library cannot be unloaded meanwhile) and may activate further classes.
  std::recursive_mutex mutex_;
  std::map<std::string, std::unique_ptr<Server>> servers_;
};

// HKCR\CLSID\{clsid}\InprocServer32's default value when it is an absolute path;
// REGDB_E_CLASSNOTREG when the key or value is missing, empty or relative.
HRESULT ReadInprocServerPath(REFCLSID clsid, std::string* path);

}  // namespace pw::platform::com
