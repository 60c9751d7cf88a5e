// SafeArray and SafeArrayData: owning a byte array and holding one access to its data.
#include "platform/com/safearray_holder.h"

#include <cstring>
#include <limits>
#include <utility>

#include "platform/com/com_error.h"

namespace pw::platform::com {

namespace {

// Unsigned bytes, the element type every holder-made array gets.
constexpr VARTYPE kVtUi1 = 17;

// CheckHr throws on failure, so a failed copy never yields a half-built holder. A null source
// comes back as null without throwing.
SAFEARRAY* CopyOrThrow(SAFEARRAY* array) {
  SAFEARRAY* copy = nullptr;
  CheckHr(SafeArrayCopy(array, &copy), "SafeArrayCopy");
  return copy;
}

}  // namespace

SafeArray::SafeArray(const SafeArray& other) : array_(CopyOrThrow(other.array_)) {}

SafeArray::SafeArray(SafeArray&& other) noexcept : array_(std::exchange(other.array_, nullptr)) {}

// The copy is made before anything changes, so a throw leaves this holder as it was. The old array
// leaves with `copy` and is destroyed by its destructor.
SafeArray& SafeArray::operator=(const SafeArray& other) {
  if (this != &other) {
    SafeArray copy(other);
    std::swap(array_, copy.array_);
  }
  return *this;
}

SafeArray& SafeArray::operator=(SafeArray&& other) noexcept {
  // Attach destroys the current array before taking the moved one.
  if (this != &other) Attach(std::exchange(other.array_, nullptr));
  return *this;
}

SafeArray::~SafeArray() { Clear(); }

SafeArray SafeArray::CreateBytes(std::size_t count) {
  // Checked before the narrowing cast, which would otherwise silently shrink the count.
  if (count > std::numeric_limits<ULONG>::max()) IssueError(E_INVALIDARG, {}, "SafeArrayCreate");
  SAFEARRAY* array = SafeArrayCreateVector(kVtUi1, 0, static_cast<ULONG>(count));
  if (array == nullptr) IssueError(E_OUTOFMEMORY, {}, "SafeArrayCreate");
  return TakeOwnership(array);
}

SafeArray SafeArray::FromBytes(std::span<const std::uint8_t> bytes) {
  SafeArray array = CreateBytes(bytes.size());
  // Skipped for an empty span, whose data() may be null even though the zero-length memcpy would
  // copy nothing.
  if (!bytes.empty()) std::memcpy(array.array_->pvData, bytes.data(), bytes.size());
  return array;
}

// The holder will destroy `array` when cleared, so it must not already be owned elsewhere.
SafeArray SafeArray::TakeOwnership(SAFEARRAY* array) noexcept {
  SafeArray holder;
  holder.array_ = array;
  return holder;
}

void SafeArray::Attach(SAFEARRAY* array) noexcept {
  // Without this, attaching the held pointer would destroy it and then keep the dangling address.
  if (array == array_) return;
  Clear();
  array_ = array;
}

SAFEARRAY* SafeArray::Detach() noexcept { return std::exchange(array_, nullptr); }

HRESULT SafeArray::Clear() noexcept {
  // A locked array has a reader: freeing it would pull the data from under
  // them, so the holder lets go of it instead.
  const HRESULT hr = SafeArrayDestroy(array_);
  // Reset whatever Destroy returned; the HRESULT is the only sign that a locked array was left
  // alive.
  array_ = nullptr;
  return hr;
}

// An element count, which equals the byte count for the byte arrays made here.
std::size_t SafeArray::Count() const noexcept {
  return array_ == nullptr ? 0 : array_->rgsabound[0].cElements;
}

LONG SafeArray::LowerBound() const noexcept {
  return array_ == nullptr ? 0 : array_->rgsabound[0].lLbound;
}

std::vector<std::uint8_t> SafeArray::ToVector() const {
  // Holds an access lock only while the bytes are copied; the destructor of `data` releases it on
  // return.
  SafeArrayData data(array_);
  return {data.Bytes().begin(), data.Bytes().end()};
}

SafeArrayData::SafeArrayData(SAFEARRAY* array) noexcept : array_(array), result_(E_INVALIDARG) {
  void* bytes = nullptr;
  result_ = SafeArrayAccessData(array_, &bytes);
  if (SUCCEEDED(result_)) {
    // Byte length is elements times element size, so the span is right even for wider elements.
    bytes_ = {static_cast<std::uint8_t*>(bytes),
              std::size_t{array_->rgsabound[0].cElements} * array_->cbElements};
  }
}

SafeArrayData::~SafeArrayData() {
  // Unlocks only after a successful access, so a failed access never drops a lock that belongs to
  // another holder.
  if (SUCCEEDED(result_)) SafeArrayUnaccessData(array_);
}

}  // namespace pw::platform::com
