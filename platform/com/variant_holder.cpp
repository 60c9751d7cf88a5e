// Variant: typed makers, readers and ownership of one VARIANT.
#include "platform/com/variant_holder.h"

#include <cstring>
#include <utility>

#include "platform/com/com_error.h"

namespace pw::platform::com {

// The target starts empty, so VariantCopy's clear of it frees nothing; a failed copy is reported
// through CheckHr.
Variant::Variant(const Variant& other) {
  VariantInit(&value_);
  CheckHr(VariantCopy(&value_, &other.value_), "VariantCopy");
}

// The whole VARIANT moves over, and other is left VT_EMPTY, so its destructor frees nothing.
Variant::Variant(Variant&& other) noexcept : value_(other.value_) { other.value_.vt = VT_EMPTY; }

Variant& Variant::operator=(const Variant& other) {
  // VariantCopy builds its copy before clearing value_, so a failed copy leaves the old value in
  // place.
  if (this != &other) CheckHr(VariantCopy(&value_, &other.value_), "VariantCopy");
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    // The held value is freed first; overwriting it would leak its string, array or reference.
    Clear();
    value_ = other.value_;
    other.value_.vt = VT_EMPTY;
  }
  return *this;
}

Variant::~Variant() { Clear(); }

Variant Variant::Null() noexcept {
  Variant v;
  v.value_.vt = VT_NULL;
  return v;
}

Variant Variant::I2(std::int16_t value) noexcept {
  Variant v;
  v.value_.vt = VT_I2;
  v.value_.iVal = value;
  return v;
}

Variant Variant::I4(std::int32_t value) noexcept {
  Variant v;
  v.value_.vt = VT_I4;
  v.value_.lVal = value;
  return v;
}

Variant Variant::UI4(std::uint32_t value) noexcept {
  Variant v;
  v.value_.vt = VT_UI4;
  v.value_.ulVal = value;
  return v;
}

Variant Variant::I8(std::int64_t value) noexcept {
  Variant v;
  v.value_.vt = VT_I8;
  v.value_.llVal = value;
  return v;
}

Variant Variant::UI8(std::uint64_t value) noexcept {
  Variant v;
  v.value_.vt = VT_UI8;
  v.value_.ullVal = value;
  return v;
}

Variant Variant::Bool(bool value) noexcept {
  Variant v;
  v.value_.vt = VT_BOOL;
  v.value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// The text is first copied into a Bstr, which the rvalue overload then hands over.
Variant Variant::String(std::u16string_view text) { return String(Bstr(text)); }

Variant Variant::String(Bstr&& text) noexcept {
  Variant v;
  v.value_.vt = VT_BSTR;
  // Detach moves the string's ownership into the variant, which frees it on Clear.
  v.value_.bstrVal = text.Detach();
  return v;
}

Variant Variant::Bytes(SafeArray&& array) noexcept {
  Variant v;
  v.value_.vt = VT_ARRAY | VT_UI1;
  // The array's ownership likewise moves into the variant.
  v.value_.parray = array.Detach();
  return v;
}

Variant Variant::Bytes(std::span<const std::uint8_t> bytes) {
  return Bytes(SafeArray::FromBytes(bytes));
}

Variant Variant::Unknown(IUnknown* object) noexcept {
  Variant v;
  v.value_.vt = VT_UNKNOWN;
  v.value_.punkVal = object;
  // The variant takes its own reference; the caller keeps its own.
  if (object != nullptr) object->AddRef();
  return v;
}

Variant Variant::TakeOwnership(VARIANT* value) noexcept {
  Variant v;
  if (value != nullptr) {
    v.value_ = *value;
    // The source is marked VT_EMPTY, so clearing it later frees nothing the variant now owns.
    value->vt = VT_EMPTY;
  }
  return v;
}

void Variant::Detach(VARIANT* out) noexcept {
  if (out == nullptr) return;
  *out = value_;
  value_.vt = VT_EMPTY;
}

void Variant::Clear() noexcept {
  if (FAILED(VariantClear(&value_))) {
    // A type we cannot free, or an array still locked by a reader: let go of it.
    value_.vt = VT_EMPTY;
  }
}

std::optional<std::uint32_t> Variant::As4Bytes() const noexcept {
  switch (value_.vt) {
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
      // All four types share the same 4 bytes, so each is read as unsigned: an I4 of -1 gives
      // 0xFFFFFFFF.
      return value_.ulVal;
    default:
      return std::nullopt;
  }
}

std::optional<std::int64_t> Variant::AsI8() const noexcept {
  // UI8 is read through the signed field, so values above INT64_MAX come out negative.
  if (value_.vt == VT_I8 || value_.vt == VT_UI8) return value_.llVal;
  return std::nullopt;
}

std::optional<bool> Variant::AsBool() const noexcept {
  if (value_.vt != VT_BOOL) return std::nullopt;
  // Any nonzero boolVal counts as true, not only VARIANT_TRUE.
  return value_.boolVal != VARIANT_FALSE;
}

std::optional<std::u16string_view> Variant::AsString() const noexcept {
  if (value_.vt != VT_BSTR) return std::nullopt;
  if (value_.bstrVal == nullptr) return std::u16string_view();
  // The length comes from SysStringLen, so embedded nulls are kept.
  return std::u16string_view(value_.bstrVal, SysStringLen(value_.bstrVal));
}

SAFEARRAY* Variant::AsByteArray() const noexcept {
  // Only unsigned byte arrays are returned; a VT_I1 array gives null.
  return value_.vt == (VT_ARRAY | VT_UI1) ? value_.parray : nullptr;
}

}  // namespace pw::platform::com
