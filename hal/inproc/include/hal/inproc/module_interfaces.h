// The module framework's interfaces the in-process HAL answers (IKELMemMgr, IKELModule, IKELUIModule) and the host's IModuleConsumer.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::hal {

using com::BSTR;
using com::HRESULT;
using com::LONG;
using com::VARIANT;

// Asks the HAL service to open or close one of the client's virtual buffers.
struct IKELMemMgr : com::IDispatch {
  static constexpr com::IID kIid = com::GuidLiteral("{DD4462D5-8845-4260-AD64-3F6F4D726759}");
  using Base = com::IDispatch;
  virtual HRESULT CreateMMFile(BSTR strName, LONG lReqSize) = 0;
  virtual HRESULT ReleaseMMFile(BSTR strName) = 0;

 protected:
  ~IKELMemMgr() = default;
};

// A source module of a host's processing chain: configured once, then one sheet per Produce.
struct IKELModule : com::IDispatch {
  static constexpr com::IID kIid = com::GuidLiteral("{699829B9-C68F-4EC1-8F14-63AA81244094}");
  using Base = com::IDispatch;
  virtual HRESULT Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut) = 0;
  // The first and third arguments are not used.
  virtual HRESULT Configure(com::IUnknown* reserved1, com::IUnknown* modPrecursor, com::IUnknown* reserved3,
                            com::IUnknown* host, BSTR strSettings) = 0;
  virtual HRESULT Produce(com::IUnknown* plData) = 0;

 protected:
  ~IKELModule() = default;
};

// Names the configuration panel's file.
struct IKELUIModule : com::IDispatch {
  static constexpr com::IID kIid = com::GuidLiteral("{2A03A99C-C197-40AF-8B87-78F308E56CED}");
  using Base = com::IDispatch;
  virtual HRESULT DLLPath(BSTR* strDLLPath) = 0;

 protected:
  ~IKELUIModule() = default;
};

// The host side of a module: whether the host asks the module to stop.
struct IModuleConsumer : com::IDispatch {
  static constexpr com::IID kIid = com::GuidLiteral("{B3B5978A-710C-4353-88EF-89A74F41700A}");
  using Base = com::IDispatch;
  // The host's other methods, which modules do not call.
  PW_UNCALLED_METHOD(1)
  PW_UNCALLED_METHOD(2)
  PW_UNCALLED_METHOD(3)
  PW_UNCALLED_METHOD(4)
  PW_UNCALLED_METHOD(5)
  PW_UNCALLED_METHOD(6)
  virtual HRESULT GetAbortFlag(com::VARIANT_BOOL* abort) = 0;

 protected:
  ~IModuleConsumer() = default;
};

// The in-process HAL's coclass KELHALPW5150InProc, written as INPROC_CLSID into the device key.
inline constexpr com::CLSID kClsidKelHalInProc = com::GuidLiteral("{0EAC82D6-929F-44A7-9605-ACF422102D9C}");

// Type libraries of the module framework's interfaces, kept as identifiers (no type library is built).
inline constexpr com::GUID kLibidKelModule = com::GuidLiteral("{47282BA4-C2FA-45B6-90FC-07695E85D460}");
inline constexpr com::GUID kLibidKelMemMgr = com::GuidLiteral("{A703AD27-932C-4944-A749-D19AE58D6EBA}");
inline constexpr com::GUID kLibidKelUIModule = com::GuidLiteral("{C572629D-CF30-4457-ADB2-89FC8257F39E}");

}  // namespace pw::hal
