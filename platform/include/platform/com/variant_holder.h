// Variant: the RAII owner of one VARIANT, with typed makers and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/com/bstr_holder.h"
#include "platform/com/safearray_holder.h"
#include "platform/com/variant.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

// Owns one VARIANT: clears it when destroyed, copies it deeply. Allocation
// failures raise ComError.
class Variant {
 public:
  Variant() noexcept { VariantInit(&value_); }
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant();

  static Variant Null() noexcept;
  static Variant I2(std::int16_t value) noexcept;
  static Variant I4(std::int32_t value) noexcept;
  static Variant UI4(std::uint32_t value) noexcept;
  static Variant I8(std::int64_t value) noexcept;
  static Variant UI8(std::uint64_t value) noexcept;
  static Variant Bool(bool value) noexcept;
  // VT_BSTR holding a copy of the text.
  static Variant String(std::u16string_view text);
  // VT_BSTR taking over the holder's string.
  static Variant String(Bstr&& text) noexcept;
  // VT_ARRAY | VT_UI1 taking over the array.
  static Variant Bytes(SafeArray&& array) noexcept;
  // VT_ARRAY | VT_UI1 with a copy of the bytes (lower bound 0).
  static Variant Bytes(std::span<const std::uint8_t> bytes);
  // VT_UNKNOWN holding its own reference (null stays a null VT_UNKNOWN).
  static Variant Unknown(IUnknown* object) noexcept;

  // Takes over a VARIANT (which is left VT_EMPTY), e.g. a callee's out value.
  static Variant TakeOwnership(VARIANT* value) noexcept;
  // Hands the value to `out` (not cleared first) and becomes VT_EMPTY.
  void Detach(VARIANT* out) noexcept;
  void Clear() noexcept;

  VARTYPE Type() const noexcept { return value_.vt; }
  VARIANT* Get() noexcept { return &value_; }
  const VARIANT* Get() const noexcept { return &value_; }

  // Typed reads; std::nullopt when the variant holds another type. A 4-byte
  // read accepts VT_I4, VT_UI4, VT_INT and VT_UINT (the HAL's 4-byte buffers).
  std::optional<std::uint32_t> As4Bytes() const noexcept;
  std::optional<std::int64_t> AsI8() const noexcept;
  std::optional<bool> AsBool() const noexcept;
  // The BSTR's characters (empty for a null BSTR); std::nullopt unless VT_BSTR.
  std::optional<std::u16string_view> AsString() const noexcept;
  // The array of a VT_ARRAY | VT_UI1 (not owned); null otherwise.
  SAFEARRAY* AsByteArray() const noexcept;

 private:
  VARIANT value_;
};

}  // namespace pw::platform::com
