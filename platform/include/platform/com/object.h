// ComObject: the base of objects that implement one or more interfaces, with thread-safe counting.
#pragma once

#include <atomic>
#include <concepts>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/module_lock.h"
#include "platform/com/unknown.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

namespace detail {

template <typename I>
concept HasBaseInterface = requires { typename I::Base; };

// Whether an object implementing I answers `iid`: I's own IID or that of an
// interface it extends.
template <typename I>
bool AnswersIid(REFIID iid) noexcept {
  if (iid == I::kIid) return true;
  if constexpr (HasBaseInterface<I>) {
    if constexpr (!std::is_same_v<typename I::Base, IUnknown>) {
      return AnswersIid<typename I::Base>(iid);
    }
  }
  return false;
}

template <typename First, typename... Rest>
struct FirstOf {
  using Type = First;
};

}  // namespace detail

// Derive from ComObject<IFoo, IBar> and implement the interfaces' methods;
// QueryInterface answers IUnknown, each listed interface and the interfaces they
// extend (the first listed one wins where two extend the same). Objects start with
// one reference, are made by MakeObject and go away at their last Release. Each
// live object holds a module lock (DllCanUnloadNow answers S_FALSE meanwhile).
template <typename... Interfaces>
class ComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "an object implements at least one interface");

 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IUnknown::kIid) {
      *object = UnknownThis();
    } else if (!(TryInterface<Interfaces>(iid, object) || ...)) {
      return QueryOtherInterface(iid, object);
    }
    AddRef();
    return S_OK;
  }

  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

  ULONG Release() override {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) OnFinalRelease();
    return left;
  }

  // The object's IUnknown (the first interface's), for identity comparisons.
  IUnknown* UnknownThis() noexcept {
    return static_cast<typename detail::FirstOf<Interfaces...>::Type*>(this);
  }

 protected:
  ComObject() noexcept { ModuleLock(); }
  virtual ~ComObject() { ModuleUnlock(); }

  // Interfaces not in the list (a contained object's, say): set *object with a
  // reference of its own and answer S_OK, or answer E_NOINTERFACE.
  virtual HRESULT QueryOtherInterface(REFIID /*iid*/, void** /*object*/) {
    return E_NOINTERFACE;
  }

 private:
  template <typename I>
  bool TryInterface(REFIID iid, void** object) noexcept {
    if (!detail::AnswersIid<I>(iid)) return false;
    *object = static_cast<I*>(this);
    return true;
  }

  // The only place an object is destroyed: MakeObject created it on the heap.
  void OnFinalRelease() noexcept { delete this; }

  std::atomic<ULONG> refs_{1};
};

// Creates a T (derived from ComObject) with its first reference; raises
// std::bad_alloc like any allocation, and whatever T's constructor raises.
template <typename T, typename... Args>
ComPtr<T> MakeObject(Args&&... args) {
  static_assert(std::has_virtual_destructor_v<T>, "objects are built on ComObject");
  // Owned by the ComPtr from here on; the object deletes itself at its last Release.
  return ComPtr<T>::TakeOwnership(new T(std::forward<Args>(args)...));  // NOLINT
}

// The answers of IDispatch for dual interfaces whose callers bind the vtable
// directly: no type information and no late binding.
template <typename Base>
class DispatchNotImplemented : public Base {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, USHORT, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 protected:
  ~DispatchNotImplemented() = default;
};

}  // namespace pw::platform::com
