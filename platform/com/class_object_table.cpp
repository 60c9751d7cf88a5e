// The class objects this process registered: registration, revocation, lookup.
#include "class_object_table.h"

#include <algorithm>

#include "platform/com/activation.h"

namespace pw::platform::com {

ClassObjectTable& ClassObjectTable::Instance() {
  static ClassObjectTable table;
  return table;
}

// Cookies start at 1 and grow by one per registration, so the zero written on failure never names
// an entry. A registration flagged REGCLS_SUSPENDED stays invisible to Find until Resume is
// called.
HRESULT ClassObjectTable::Register(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags,
                                   DWORD* cookie) {
  if (factory == nullptr || cookie == nullptr) return E_INVALIDARG;
  *cookie = 0;
  if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)) == 0) return E_INVALIDARG;
  std::lock_guard lock(mutex_);
  const DWORD id = next_cookie_++;
  entries_.push_back(Entry{clsid, ComPtr<IUnknown>(factory), context, flags, id,
                           (flags & REGCLS_SUSPENDED) != 0, false});
  *cookie = id;
  return S_OK;
}

HRESULT ClassObjectTable::Revoke(DWORD cookie) {
  // This variable is declared before the lock_guard, so it is destroyed after the guard. The
  // factory's last Release therefore runs with the mutex already unlocked.
  ComPtr<IUnknown> released;  // released after the lock: its Release may call back
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [cookie](const Entry& entry) { return entry.cookie == cookie; });
  if (it == entries_.end()) return E_INVALIDARG;
  released = std::move(it->factory);
  entries_.erase(it);
  return S_OK;
}

// Every entry is resumed at once; there is no resuming of a single cookie.
HRESULT ClassObjectTable::Resume() {
  std::lock_guard lock(mutex_);
  for (Entry& entry : entries_) entry.suspended = false;
  return S_OK;
}

// The search runs in registration order and the first visible match wins. An entry registered with
// neither REGCLS_MULTIPLEUSE nor REGCLS_MULTI_SEPARATE is single-use. Because it is marked used
// under the lock, only one caller ever receives it, even when lookups run concurrently.
ComPtr<IUnknown> ClassObjectTable::Find(REFCLSID clsid, DWORD context) {
  std::lock_guard lock(mutex_);
  for (Entry& entry : entries_) {
    if (entry.clsid != clsid || (entry.context & context) == 0 || entry.suspended) continue;
    const bool single_use = (entry.flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE)) == 0;
    if (single_use) {
      if (entry.used) continue;
      entry.used = true;
    }
    return entry.factory;
  }
  return nullptr;
}

}  // namespace pw::platform::com
