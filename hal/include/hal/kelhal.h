// IKELHAL, the HAL interface every client and the service share, with its event interface and type-library identifiers.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace pw::hal {

using com::BSTR;
using com::DWORD;
using com::HRESULT;
using com::LONG;
using com::VARIANT;

// No type library is built: callers bind the vtable and the cross-process face
// marshals on its own, so the library identifiers are kept as constants.
inline constexpr com::GUID kLibidKelHal = com::GuidLiteral("{9BE72FD6-6CEC-4E5F-8FBF-DD11A98B9A36}");
inline constexpr com::GUID kLibidKelHalServiceLib = com::GuidLiteral("{FEAD06EF-2E68-4E62-9139-99E71764F44D}");
inline constexpr const char16_t* kKelHalTypeLibraryFile = u"KELHAL.tlb";
inline constexpr const char16_t* kKelHalServiceLibHelp = u"KELHALPW5150Service 2.0 Type Library";

// The dual interface: four methods after IUnknown's and IDispatch's.
struct IKELHAL : com::IDispatch {
  static constexpr com::IID kIid = com::GuidLiteral("{7844D642-12BB-435B-B110-636EBA93D706}");
  using Base = com::IDispatch;

  virtual HRESULT LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) = 0;
  virtual HRESULT UnlockScanner(LONG* lpStatus) = 0;
  virtual HRESULT Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut) = 0;
  virtual HRESULT Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) = 0;

 protected:
  ~IKELHAL() = default;
};

// The outgoing interface of the coclasses; nothing is ever fired on it.
struct IKELHALEvents : com::IDispatch {
  static constexpr com::IID kIid = com::GuidLiteral("{49297061-DDA0-4B33-B9AE-B39F47EF854D}");
  using Base = com::IDispatch;

 protected:
  ~IKELHALEvents() = default;
};

}  // namespace pw::hal
