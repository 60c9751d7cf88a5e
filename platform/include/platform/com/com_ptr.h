// ComPtr: a counted interface pointer that queries on assignment and creates by class identifier.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/com/activation.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

// Holds one reference to a T (an interface with `kIid`, or a class built on
// ComObject). Assigning a pointer of another interface queries it for T, as the
// Windows smart pointer does; a failed query leaves it null.
template <typename T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}  // NOLINT: null converts implicitly
  // Takes a new reference of its own.
  explicit ComPtr(T* object) noexcept : object_(object) { AddRefIf(); }
  ComPtr(const ComPtr& other) noexcept : object_(other.object_) { AddRefIf(); }
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  // Queries `other` for T.
  template <typename U>
  ComPtr(const ComPtr<U>& other) noexcept {  // NOLINT: queries like the Windows smart pointer
    QueryFrom(other.Get());
  }
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& other) noexcept {
    ComPtr copy(other);
    Swap(copy);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr moved(std::move(other));
    Swap(moved);
    return *this;
  }
  template <typename U>
  ComPtr& operator=(const ComPtr<U>& other) noexcept {
    QueryFrom(other.Get());
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  // Adopts a reference the caller already owns (no AddRef).
  static ComPtr TakeOwnership(T* object) noexcept {
    ComPtr holder;
    holder.object_ = object;
    return holder;
  }

  // Releases the current pointer and queries `source` (any interface) for T;
  // returns the query's HRESULT (E_POINTER for a null source).
  template <typename U>
  HRESULT QueryFrom(U* source) noexcept {
    // Queried before the old pointer goes: `source` may live only through it.
    T* queried = nullptr;
    const HRESULT hr = source == nullptr
                           ? E_POINTER
                           : source->QueryInterface(T::kIid, reinterpret_cast<void**>(&queried));
    if (FAILED(hr)) queried = nullptr;
    ComPtr fresh = TakeOwnership(queried);
    Swap(fresh);
    return hr;
  }

  // Creates an instance of `clsid` answering T (CoCreateInstance).
  HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr,
                         DWORD context = CLSCTX_ALL) noexcept {
    Reset();
    return CoCreateInstance(clsid, outer, context, T::kIid, reinterpret_cast<void**>(&object_));
  }

  T* Get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

  // Releases the current pointer and hands out the slot for an out-argument.
  [[nodiscard]] T** Put() noexcept {
    Reset();
    return &object_;
  }
  [[nodiscard]] void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }
  // Gives the reference up to the caller.
  [[nodiscard]] T* Detach() noexcept { return std::exchange(object_, nullptr); }
  // Hands out a new reference (the callee's side of an out-argument).
  HRESULT CopyTo(T** out) const noexcept {
    if (out == nullptr) return E_POINTER;
    *out = object_;
    AddRefIf();
    return S_OK;
  }
  void Reset() noexcept {
    if (T* old = std::exchange(object_, nullptr)) old->Release();
  }
  void Swap(ComPtr& other) noexcept { std::swap(object_, other.object_); }

  friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.object_ == b.object_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.object_ == nullptr; }

 private:
  void AddRefIf() const noexcept {
    if (object_ != nullptr) object_->AddRef();
  }

  T* object_ = nullptr;
};

}  // namespace pw::platform::com
