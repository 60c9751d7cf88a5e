// VARIANT life cycle: what each type owns, how it is freed and how it is copied.
#include "platform/com/variant.h"

#include "platform/com/safearray.h"

namespace pw::platform::com {

namespace {

bool IsPlainValue(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_I2: case VT_I4: case VT_I8:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_INT: case VT_UINT:
    case VT_R4: case VT_R8: case VT_BOOL: case VT_ERROR:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsKnownVarType(VARTYPE vt) {
  if ((vt & VT_BYREF) != 0) {
    const VARTYPE base = vt & ~VT_BYREF & ~VT_ARRAY;
    return base != VT_EMPTY && base != VT_NULL &&
           (IsPlainValue(base) || base == VT_BSTR || base == VT_UNKNOWN ||
            base == VT_DISPATCH || base == VT_VARIANT);
  }
  if ((vt & VT_ARRAY) != 0) {
    const VARTYPE element = vt & ~VT_ARRAY;
    return element == VT_UI1 || element == VT_I1;
  }
  return IsPlainValue(vt) || vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

void VariantInit(VARIANT* value) {
  if (value != nullptr) value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (!IsKnownVarType(value->vt)) return DISP_E_BADVARTYPE;
  if ((value->vt & VT_BYREF) != 0) {
    // The caller's storage: nothing here is ours to free.
  } else if ((value->vt & VT_ARRAY) != 0) {
    const HRESULT hr = SafeArrayDestroy(value->parray);
    if (FAILED(hr)) return hr;
  } else if (value->vt == VT_BSTR) {
    SysFreeString(value->bstrVal);
  } else if (value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) {
    // Released last: the object may reach back into this variant's owner.
    IUnknown* object = value->vt == VT_DISPATCH ? value->pdispVal : value->punkVal;
    value->vt = VT_EMPTY;
    if (object != nullptr) object->Release();
    return S_OK;
  }
  value->vt = VT_EMPTY;
  return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
  if (target == nullptr || source == nullptr) return E_INVALIDARG;
  if (target == source) return S_OK;
  if (!IsKnownVarType(source->vt)) return DISP_E_BADVARTYPE;

  // The copy is made before the target is cleared: the source may be owned by it.
  VARIANT copy = *source;
  if ((source->vt & VT_BYREF) != 0) {
    // Shallow by definition.
  } else if ((source->vt & VT_ARRAY) != 0) {
    const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
    if (FAILED(hr)) return hr;
  } else if (source->vt == VT_BSTR) {
    if (source->bstrVal != nullptr) {
      copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
      if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
    }
  } else if (source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) {
    IUnknown* object = source->vt == VT_DISPATCH ? source->pdispVal : source->punkVal;
    if (object != nullptr) object->AddRef();
  }

  const HRESULT hr = VariantClear(target);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *target = copy;
  return S_OK;
}

}  // namespace pw::platform::com
