// Bstr: the RAII owner of one BSTR, with UTF-8 and std::u16string conversions.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

// Owns one BSTR (or null). Copies are deep. Allocation failures raise ComError
// with E_OUTOFMEMORY; a text that does not convert is reported (std::nullopt),
// never replaced by an empty string.
class Bstr {
 public:
  Bstr() noexcept = default;
  // Copies the characters (embedded NULs included); an empty view gives an
  // empty, non-null string.
  explicit Bstr(std::u16string_view text);
  // Copies a NUL-terminated string; null gives a null Bstr.
  explicit Bstr(LPCOLESTR text);
  Bstr(const Bstr& other);
  Bstr(Bstr&& other) noexcept;
  Bstr& operator=(const Bstr& other);
  Bstr& operator=(Bstr&& other) noexcept;
  ~Bstr();

  // Takes ownership of a BSTR allocated by someone else (a callee's out value).
  static Bstr TakeOwnership(BSTR text) noexcept;
  // The UTF-8 text as a BSTR; std::nullopt when it is not valid UTF-8.
  static std::optional<Bstr> FromUtf8(std::string_view utf8);

  // Frees the current string and owns `text` from now on.
  void Attach(BSTR text) noexcept;
  // Gives the string up to the caller, who frees it; the holder becomes null.
  [[nodiscard]] BSTR Detach() noexcept;
  // Frees the current string and hands out its slot for a callee to fill
  // (a BSTR* out-argument).
  [[nodiscard]] BSTR* Put() noexcept;
  // A new BSTR copy for the caller to free (null for a null holder); raises
  // ComError(E_OUTOFMEMORY) when memory runs out.
  [[nodiscard]] BSTR Copy() const;
  // The callee's side of a BSTR out-argument: *out = a copy. E_POINTER for a
  // null `out`, E_OUTOFMEMORY when memory runs out (then *out is null).
  HRESULT CopyTo(BSTR* out) const noexcept;
  // Appends characters; raises ComError(E_OUTOFMEMORY) when memory runs out.
  void Append(std::u16string_view text);
  // Frees the string; the holder becomes null.
  void Clear() noexcept;

  BSTR Get() const noexcept { return text_; }
  bool IsNull() const noexcept { return text_ == nullptr; }
  bool IsEmpty() const noexcept { return Length() == 0; }
  UINT Length() const noexcept { return SysStringLen(text_); }
  UINT ByteLength() const noexcept { return SysStringByteLen(text_); }

  std::u16string_view View() const noexcept { return {text_ == nullptr ? u"" : text_, Length()}; }
  std::u16string ToU16String() const { return std::u16string(View()); }
  // std::nullopt when the characters are not valid UTF-16 (an unpaired surrogate).
  std::optional<std::string> ToUtf8() const;

  // Compares the characters; a null string equals an empty one, as in Windows.
  friend bool operator==(const Bstr& a, const Bstr& b) noexcept { return a.View() == b.View(); }
  friend bool operator==(const Bstr& a, std::u16string_view b) noexcept { return a.View() == b; }
  friend std::strong_ordering operator<=>(const Bstr& a, const Bstr& b) noexcept {
    return a.View() <=> b.View();
  }

 private:
  BSTR text_ = nullptr;
};

// The Windows class name that the XML store's string type is written with.
using CComBSTR = Bstr;

}  // namespace pw::platform::com
