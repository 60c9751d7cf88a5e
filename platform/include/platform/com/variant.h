// VARIANT: the tagged value of COM calls (numbers, BSTRs, byte arrays, interfaces), in the Windows layout.
#pragma once

#include <cstddef>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"
#include "platform/com/safearray.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

// The Windows record: 16 bytes in the 32-bit build, 24 in the 64-bit one, the
// value at offset 8. Which member is valid is said by `vt`.
struct VARIANT {
  VARTYPE vt;
  USHORT wReserved1;
  USHORT wReserved2;
  USHORT wReserved3;
  union {
    LONGLONG llVal;       // VT_I8
    ULONGLONG ullVal;     // VT_UI8
    LONG lVal;            // VT_I4
    ULONG ulVal;          // VT_UI4
    SHORT iVal;           // VT_I2
    USHORT uiVal;         // VT_UI2
    signed char cVal;     // VT_I1
    BYTE bVal;            // VT_UI1
    std::int32_t intVal;  // VT_INT
    UINT uintVal;         // VT_UINT
    float fltVal;         // VT_R4
    double dblVal;        // VT_R8
    VARIANT_BOOL boolVal; // VT_BOOL
    HRESULT scode;        // VT_ERROR
    BSTR bstrVal;         // VT_BSTR (owned)
    IUnknown* punkVal;    // VT_UNKNOWN (one reference owned)
    IDispatch* pdispVal;  // VT_DISPATCH (one reference owned)
    SAFEARRAY* parray;    // VT_ARRAY | element type (owned)
    void* byref;          // VT_BYREF | type: the caller's storage, never owned
    LONG* plVal;          // VT_BYREF | VT_I4
    ULONG* pulVal;        // VT_BYREF | VT_UI4
    BSTR* pbstrVal;       // VT_BYREF | VT_BSTR
    VARIANT* pvarVal;     // VT_BYREF | VT_VARIANT
    struct {
      void* pvRecord;
      void* pRecInfo;
    } brecord;            // sizes the union as Windows does
  };
};
static_assert(offsetof(VARIANT, llVal) == 8);
static_assert(sizeof(VARIANT) == (sizeof(void*) == 8 ? 24 : 16));

// Sets `vt` to VT_EMPTY (the value bytes are left as they are).
void VariantInit(VARIANT* value);
// Frees what the variant owns (BSTR, array, interface reference) and leaves it
// VT_EMPTY; DISP_E_BADVARTYPE (variant unchanged) for a type this layer does
// not know; E_INVALIDARG for null.
HRESULT VariantClear(VARIANT* value);
// Makes *target a deep copy of *source (a new BSTR, a copied array, one more
// interface reference; VT_BYREF values are copied as pointers), clearing what
// *target held. On failure *target is left as it was. Copying a variant onto
// itself is a no-op.
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);

// Whether the type is one VariantClear/VariantCopy handle.
bool IsKnownVarType(VARTYPE vt);

}  // namespace pw::platform::com
