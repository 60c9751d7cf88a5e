// SafeArray and SafeArrayData: RAII owners of a byte SAFEARRAY and of one access to its data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/safearray.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

// Owns one SAFEARRAY of bytes (or null). Creation failures raise ComError.
class SafeArray {
 public:
  SafeArray() noexcept = default;
  SafeArray(const SafeArray& other);
  SafeArray(SafeArray&& other) noexcept;
  SafeArray& operator=(const SafeArray& other);
  SafeArray& operator=(SafeArray&& other) noexcept;
  ~SafeArray();

  // `count` zero bytes, lower bound 0 (the form the HAL's byte buffers take);
  // ComError(E_INVALIDARG) above 32-bit counts, ComError(E_OUTOFMEMORY) without memory.
  static SafeArray CreateBytes(std::size_t count);
  static SafeArray FromBytes(std::span<const std::uint8_t> bytes);
  static SafeArray TakeOwnership(SAFEARRAY* array) noexcept;

  void Attach(SAFEARRAY* array) noexcept;
  [[nodiscard]] SAFEARRAY* Detach() noexcept;
  // Destroys the array; a locked array cannot be destroyed and is let go of
  // (never freed under a reader): the result says which.
  HRESULT Clear() noexcept;

  SAFEARRAY* Get() const noexcept { return array_; }
  bool IsNull() const noexcept { return array_ == nullptr; }
  std::size_t Count() const noexcept;
  LONG LowerBound() const noexcept;
  // A copy of the bytes (empty for a null array).
  std::vector<std::uint8_t> ToVector() const;

 private:
  SAFEARRAY* array_ = nullptr;
};

// One access to an array's data (SafeArrayAccessData ... SafeArrayUnaccessData).
class SafeArrayData {
 public:
  explicit SafeArrayData(SAFEARRAY* array) noexcept;
  SafeArrayData(const SafeArrayData&) = delete;
  SafeArrayData& operator=(const SafeArrayData&) = delete;
  ~SafeArrayData();

  // The access's HRESULT; Bytes() is empty unless it succeeded.
  HRESULT Result() const noexcept { return result_; }
  bool Ok() const noexcept { return SUCCEEDED(result_); }
  std::span<std::uint8_t> Bytes() const noexcept { return bytes_; }

 private:
  SAFEARRAY* array_;
  HRESULT result_;
  std::span<std::uint8_t> bytes_;
};

}  // namespace pw::platform::com
