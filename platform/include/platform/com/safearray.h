// SAFEARRAY: one-dimensional arrays of bytes with bounds and access locks, in the Windows layout.
#pragma once

#include <cstddef>

#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

using VARTYPE = USHORT;

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
static_assert(sizeof(SAFEARRAYBOUND) == 8);

// The Windows record; only one dimension is ever allocated.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};
static_assert(offsetof(SAFEARRAY, cbElements) == 4 && offsetof(SAFEARRAY, cLocks) == 8);
static_assert(sizeof(void*) == 8 ? (offsetof(SAFEARRAY, pvData) == 16 && sizeof(SAFEARRAY) == 32)
                                 : (offsetof(SAFEARRAY, pvData) == 12 && sizeof(SAFEARRAY) == 24));

inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;

// Creates an array of one dimension whose elements are bytes (VT_UI1 or VT_I1),
// zero-filled; other element types, other dimension counts and a null `bounds`
// give null, as does a lack of memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count);
// Frees the array and its data; S_OK for null, DISP_E_ARRAYISLOCKED while the
// data is accessed (the array then stays).
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// A deep copy (*copy null for a null array); E_INVALIDARG for a null `copy`.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

// Locks the data in place and hands out its address; pair with SafeArrayUnaccessData.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
// E_UNEXPECTED when the array is not locked.
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);

UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// Bounds of dimension `dim` (1 is the only one); DISP_E_BADINDEX for any other.
// The upper bound of an empty array is its lower bound minus one.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
// One element by index (within the bounds, else DISP_E_BADINDEX).
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value);
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value);

}  // namespace pw::platform::com
