// The class objects this process registered with CoRegisterClassObject.
#pragma once

#include <mutex>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"

namespace pw::platform::com {

class ClassObjectTable {
 public:
  static ClassObjectTable& Instance();

  HRESULT Register(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie);
  HRESULT Revoke(DWORD cookie);
  HRESULT Resume();
  // The visible class object of `clsid` for any of the contexts (null when none);
  // a single-use registration is hidden once it has been handed out.
  ComPtr<IUnknown> Find(REFCLSID clsid, DWORD context);

 private:
  struct Entry {
    CLSID clsid;
    ComPtr<IUnknown> factory;
    DWORD context;
    DWORD flags;
    DWORD cookie;
    bool suspended;
    bool used;
  };

  std::mutex mutex_;
  std::vector<Entry> entries_;
  DWORD next_cookie_ = 1;
};

}  // namespace pw::platform::com
