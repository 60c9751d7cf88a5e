// SAFEARRAY of bytes: allocation, bounds, element access and access locks.
#include "platform/com/safearray.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace pw::platform::com {

namespace {

// The element type sits in front of the record, where Windows keeps it too.
struct ArrayBlock {
  VARTYPE vt;
  // Callers are only ever given the address of this member. BlockOf steps back from it to reach
  // vt, and to free the whole block.
  SAFEARRAY array;
};

// The two element types the creator accepts. Both are one byte wide, which is why every copy below
// moves cElements bytes.
constexpr VARTYPE kVtI1 = 16;
constexpr VARTYPE kVtUi1 = 17;

// Valid only for arrays made by SafeArrayCreate here, since it assumes the SAFEARRAY sits inside
// an ArrayBlock.
ArrayBlock* BlockOf(SAFEARRAY* array) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(array) - offsetof(ArrayBlock, array));
}

bool IsByteType(VARTYPE vt) { return vt == kVtI1 || vt == kVtUi1; }

// The offset of `index` into the data, or -1 outside the bounds.
std::int64_t OffsetOf(const SAFEARRAY* array, LONG index) {
  // Worked in 64 bits so that index minus lower bound cannot overflow a LONG. With lLbound 5 and
  // cElements 3, index 5 gives 0, index 7 gives 2, and index 8 or 4 gives -1.
  const std::int64_t offset = std::int64_t{index} - array->rgsabound[0].lLbound;
  if (offset < 0 || offset >= std::int64_t{array->rgsabound[0].cElements}) return -1;
  return offset;
}

}  // namespace

// Accepts only one-dimensional byte arrays. It returns null for another type, another dimension
// count, null bounds, an upper bound past LONG, or a failed allocation.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  if (!IsByteType(vt) || dims != 1 || bounds == nullptr) return nullptr;
  // The upper bound must be a LONG too.
  const std::int64_t upper = std::int64_t{bounds->lLbound} + bounds->cElements - 1;
  // With lLbound at the LONG maximum and cElements 2, upper is max+1 and is refused. With
  // cElements 0, upper is lLbound-1 and always passes.
  if (upper > std::numeric_limits<LONG>::max()) return nullptr;
  auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
  if (block == nullptr) return nullptr;
  // One byte at least, so that an empty array still has a data address to hand out.
  void* data = std::calloc(bounds->cElements == 0 ? 1 : bounds->cElements, 1);
  // The block was already allocated, so it is freed here to avoid leaking it.
  if (data == nullptr) {
    std::free(block);
    return nullptr;
  }
  block->vt = vt;
  block->array.cDims = 1;
  // Marks that the element type is stored in front of the record, where SafeArrayGetVartype reads
  // it.
  block->array.fFeatures = FADF_HAVEVARTYPE;
  block->array.cbElements = 1;
  block->array.cLocks = 0;
  block->array.pvData = data;
  block->array.rgsabound[0] = *bounds;
  return &block->array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count) {
  // SAFEARRAYBOUND lists the count before the lower bound.
  const SAFEARRAYBOUND bound{count, lower_bound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  // Destroying null is a no-op success, so holders can clear unconditionally.
  if (array == nullptr) return S_OK;
  // A locked array is left fully intact, data and block both, and the caller keeps ownership.
  if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  std::free(array->pvData);
  std::free(BlockOf(array));
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (copy == nullptr) return E_INVALIDARG;
  *copy = nullptr;
  // A null source gives S_OK with a null copy, not an error.
  if (array == nullptr) return S_OK;
  // Reuses the source's element type and bounds, so the copy has the same lower bound. Copying
  // cElements bytes is the whole array because elements are one byte; an empty array copies
  // nothing.
  SAFEARRAY* fresh = SafeArrayCreate(BlockOf(array)->vt, 1, &array->rgsabound[0]);
  if (fresh == nullptr) return E_OUTOFMEMORY;
  std::memcpy(fresh->pvData, array->pvData, array->rgsabound[0].cElements);
  *copy = fresh;
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  // Saturates instead of wrapping: a wrap to 0 would let SafeArrayDestroy free an array that is
  // still locked.
  if (array->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  // An unlock with no lock outstanding is refused rather than wrapping the count to the maximum.
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// Takes a lock that SafeArrayUnaccessData must release. While it is held, SafeArrayDestroy refuses
// the array. On failure *data is null.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  const HRESULT hr = SafeArrayLock(array);
  *data = SUCCEEDED(hr) ? array->pvData : nullptr;
  return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

UINT SafeArrayGetDim(SAFEARRAY* array) { return array == nullptr ? 0 : array->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array == nullptr ? 0 : array->cbElements; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (array == nullptr || vt == nullptr) return E_INVALIDARG;
  *vt = BlockOf(array)->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  // Dimensions count from 1, and only the first exists.
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  // Fits: creation refused arrays whose upper bound would not.
  *bound = static_cast<LONG>(std::int64_t{array->rgsabound[0].lLbound} +
                             array->rgsabound[0].cElements - 1);
  return S_OK;
}

// Reads exactly one byte, using only indices[0]. An index outside lLbound..upper gives
// DISP_E_BADINDEX and leaves value untouched.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value) {
  if (array == nullptr || indices == nullptr || value == nullptr) return E_INVALIDARG;
  const std::int64_t offset = OffsetOf(array, indices[0]);
  if (offset < 0) return DISP_E_BADINDEX;
  std::memcpy(value, static_cast<const char*>(array->pvData) + offset, 1);
  return S_OK;
}

// The write mirrors the read: one byte at the checked offset, and nothing written on a bad index.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value) {
  if (array == nullptr || indices == nullptr || value == nullptr) return E_INVALIDARG;
  const std::int64_t offset = OffsetOf(array, indices[0]);
  if (offset < 0) return DISP_E_BADINDEX;
  std::memcpy(static_cast<char*>(array->pvData) + offset, value, 1);
  return S_OK;
}

}  // namespace pw::platform::com
