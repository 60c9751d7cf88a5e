// A small object for the tests: counts its references through ComObject and says when it dies.
#pragma once

#include <atomic>

#include "platform/com/object.h"
#include "test_server_interface.h"

namespace pw::platform::com::testing {

// Another interface of its own, unrelated to the counter's.
struct IProbe : IUnknown {
  static constexpr IID kIid = GuidLiteral("{3C1F6A52-9B0E-4D7A-8E21-5A6B7C8D9E20}");
  using Base = IUnknown;
  virtual LONG Value() = 0;

 protected:
  ~IProbe() = default;
};

class Probe final : public ComObject<INamedCounter, IProbe> {
 public:
  explicit Probe(std::atomic<int>* deaths = nullptr) : deaths_(deaths) {}
  ~Probe() override {
    if (deaths_ != nullptr) deaths_->fetch_add(1);
  }

  HRESULT Add(LONG amount, LONG* total) override {
    value_ += amount;
    if (total != nullptr) *total = value_;
    return S_OK;
  }
  HRESULT GetName(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    return S_OK;
  }
  LONG Value() override { return value_; }

 private:
  std::atomic<int>* deaths_;
  LONG value_ = 0;
};

}  // namespace pw::platform::com::testing
