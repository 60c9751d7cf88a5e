// AggregatableObject and its class factory: objects that may live as the inner object of an aggregate.
#pragma once

#include <atomic>
#include <memory>
#include <new>

#include "platform/com/class_factory.h"
#include "platform/com/com_error.h"
#include "platform/com/module_lock.h"
#include "platform/com/object.h"

namespace pw::platform::com {

// Derive from AggregatableObject<IFoo> and take the outer unknown (null when
// not aggregated) in the constructor. The interfaces' IUnknown methods go to
// the controlling unknown (the outer object's, or the object's own inner one);
// InnerUnknown() answers IUnknown and the listed interfaces and owns the object.
template <typename... Interfaces>
class AggregatableObject : public Interfaces... {
 public:
  AggregatableObject(const AggregatableObject&) = delete;
  AggregatableObject& operator=(const AggregatableObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override { return controlling_->QueryInterface(iid, object); }
  ULONG AddRef() override { return controlling_->AddRef(); }
  ULONG Release() override { return controlling_->Release(); }

  IUnknown* InnerUnknown() noexcept { return &inner_; }

 protected:
  explicit AggregatableObject(IUnknown* outer) noexcept
      : inner_(this), controlling_(outer != nullptr ? outer : &inner_) {
    ModuleLock();
  }
  virtual ~AggregatableObject() { ModuleUnlock(); }

 private:
  class Inner final : public IUnknown {
   public:
    explicit Inner(AggregatableObject* self) : self_(self) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
      if (object == nullptr) return E_POINTER;
      *object = nullptr;
      if (iid == IUnknown::kIid) {
        *object = static_cast<IUnknown*>(this);
      } else if (!(self_->template TryInterface<Interfaces>(iid, object) || ...)) {
        return E_NOINTERFACE;
      }
      static_cast<IUnknown*>(*object)->AddRef();
      return S_OK;
    }
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
      const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
      if (left == 0) delete self_;  // the only place the object goes; the factory made it on the heap
      return left;
    }

   private:
    AggregatableObject* self_;
    std::atomic<ULONG> refs_{1};
  };

  template <typename I>
  bool TryInterface(REFIID iid, void** object) noexcept {
    if (!detail::AnswersIid<I>(iid)) return false;
    *object = static_cast<I*>(this);
    return true;
  }

  Inner inner_;
  IUnknown* controlling_;
};

// The class object of an aggregatable T (constructed from the outer unknown).
// Inside an aggregate only IUnknown may be asked for (CLASS_E_NOAGGREGATION
// otherwise), as COM's aggregation rules require.
template <typename T>
class AggregatableClassFactory final : public ClassObjectBase {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr && iid != IUnknown::kIid) return CLASS_E_NOAGGREGATION;
    return CatchAtBoundary([&] {
      // The inner unknown holds the object's first reference from here on.
      IUnknown* inner = (new T(outer))->InnerUnknown();  // NOLINT: owned by its inner unknown
      const HRESULT hr = inner->QueryInterface(iid, object);
      inner->Release();
      return hr;
    });
  }
};

template <typename T>
ComPtr<IClassFactory> MakeAggregatableClassFactory() {
  return ComPtr<IClassFactory>(MakeObject<AggregatableClassFactory<T>>().Get());
}

}  // namespace pw::platform::com
