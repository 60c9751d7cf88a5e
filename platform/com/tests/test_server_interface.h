// The interface and class identifiers of the small in-process server the activation tests load.
#pragma once

#include "platform/com/unknown.h"

namespace pw::platform::com::testing {

struct ICounter : IUnknown {
  static constexpr IID kIid = GuidLiteral("{3C1F6A52-9B0E-4D7A-8E21-5A6B7C8D9E01}");
  using Base = IUnknown;
  virtual HRESULT Add(LONG amount, LONG* total) = 0;

 protected:
  ~ICounter() = default;
};

// A second interface of the same object, extending the first.
struct INamedCounter : ICounter {
  static constexpr IID kIid = GuidLiteral("{3C1F6A52-9B0E-4D7A-8E21-5A6B7C8D9E02}");
  using Base = ICounter;
  // The server hands out a new BSTR that the caller frees.
  virtual HRESULT GetName(BSTR* name) = 0;

 protected:
  ~INamedCounter() = default;
};

inline constexpr CLSID kCounterClsid = GuidLiteral("{3C1F6A52-9B0E-4D7A-8E21-5A6B7C8D9E10}");
// Registered for the server library in tests, but not served by it.
inline constexpr CLSID kUnservedClsid = GuidLiteral("{3C1F6A52-9B0E-4D7A-8E21-5A6B7C8D9E11}");

}  // namespace pw::platform::com::testing
