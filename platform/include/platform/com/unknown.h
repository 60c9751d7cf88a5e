// IUnknown, IClassFactory and IDispatch: the interfaces every COM object of the stack builds on.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

// Every interface carries its identifier as `kIid`, which QueryInterface, the
// object base (object.h) and ComPtr (com_ptr.h) read. An interface that extends
// another names it as `Base` so that its objects answer the base's IID too.
struct IUnknown {
  static constexpr IID kIid = GuidLiteral("{00000000-0000-0000-C000-000000000046}");

  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  // Both return the new count (for diagnostics only, as on Windows).
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Objects go away through Release, never through a pointer to an interface.
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  static constexpr IID kIid = GuidLiteral("{00000001-0000-0000-C000-000000000046}");
  using Base = IUnknown;

  // A new object answering `iid`; `outer` non-null asks for aggregation.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // Keeps the server loaded (lock true) without a live object.
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Automation: dual interfaces derive from IDispatch. Our callers bind the vtable
// directly and marshal across processes on their own, so late binding is only
// declared here; objects answer it through DispatchNotImplemented (object.h).
struct VARIANT;
struct ITypeInfo;
using DISPID = LONG;
using LCID = DWORD;
using VARIANT_BOOL = SHORT;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct DISPPARAMS {
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  USHORT wCode;
  USHORT wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  HRESULT scode;
};

struct IDispatch : IUnknown {
  static constexpr IID kIid = GuidLiteral("{00020400-0000-0000-C000-000000000046}");
  using Base = IUnknown;

  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID reserved, OLECHAR** names, UINT count, LCID locale,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID reserved, LCID locale, USHORT flags,
                         DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                         UINT* argument_error) = 0;

 protected:
  ~IDispatch() = default;
};

}  // namespace pw::platform::com
