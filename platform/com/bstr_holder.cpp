// Bstr: ownership, copies and conversions of one BSTR.
#include "platform/com/bstr_holder.h"

#include <utility>

#include "platform/com/com_error.h"
#include "platform/text.h"

namespace pw::platform::com {

namespace {

// The length check runs before the cast to UINT, so an oversized view throws instead of being
// truncated. An empty view still gives a non-null BSTR of length zero.
BSTR CopyOrThrow(std::u16string_view text) {
  if (text.size() > kMaxBstrBytes / sizeof(OLECHAR)) IssueError(E_OUTOFMEMORY);
  BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (copy == nullptr) IssueError(E_OUTOFMEMORY);
  return copy;
}

}  // namespace

Bstr::Bstr(std::u16string_view text) : text_(CopyOrThrow(text)) {}

// A null pointer leaves the holder empty instead of copying anything.
Bstr::Bstr(LPCOLESTR text) {
  if (text != nullptr) text_ = CopyOrThrow(std::u16string_view(text));
}

// A copy of an empty holder stays empty rather than owning a zero-length BSTR.
Bstr::Bstr(const Bstr& other) {
  if (other.text_ != nullptr) text_ = CopyOrThrow(other.View());
}

Bstr::Bstr(Bstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}

// The copy is made before the swap, so if CopyOrThrow throws, this object keeps its old string.
// After the swap, the old string is freed by the copy's destructor.
Bstr& Bstr::operator=(const Bstr& other) {
  if (this != &other) {
    Bstr copy(other);
    std::swap(text_, copy.text_);
  }
  return *this;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
  if (this != &other) Attach(std::exchange(other.text_, nullptr));
  return *this;
}

Bstr::~Bstr() { SysFreeString(text_); }

// The holder adopts the BSTR without copying it, so the caller must not free `text` afterwards.
Bstr Bstr::TakeOwnership(BSTR text) noexcept {
  Bstr holder;
  holder.text_ = text;
  return holder;
}

std::optional<Bstr> Bstr::FromUtf8(std::string_view utf8) {
  std::optional<std::u16string> wide = platform::Utf8ToUtf16(utf8);
  if (!wide) return std::nullopt;
  return Bstr(std::u16string_view(*wide));
}

void Bstr::Attach(BSTR text) noexcept {
  if (text == text_) return;
  SysFreeString(text_);
  text_ = text;
}

BSTR Bstr::Detach() noexcept { return std::exchange(text_, nullptr); }

// The current string is freed before its address is handed out, so a callee that writes a new BSTR
// there does not leak the old one.
BSTR* Bstr::Put() noexcept {
  Clear();
  return &text_;
}

BSTR Bstr::Copy() const {
  if (text_ == nullptr) return nullptr;
  return CopyOrThrow(View());
}

// Being noexcept, this reports allocation failure as E_OUTOFMEMORY instead of throwing. An empty
// holder yields a null BSTR with S_OK.
HRESULT Bstr::CopyTo(BSTR* out) const noexcept {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (text_ == nullptr) return S_OK;
  *out = SysAllocStringLen(text_, Length());
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// The joined text is built apart from this holder. If the new allocation throws, the holder keeps
// its original string.
void Bstr::Append(std::u16string_view text) {
  std::u16string joined(View());
  joined.append(text);
  Attach(CopyOrThrow(joined));
}

void Bstr::Clear() noexcept {
  SysFreeString(text_);
  text_ = nullptr;
}

std::optional<std::string> Bstr::ToUtf8() const { return platform::Utf16ToUtf8(View()); }

}  // namespace pw::platform::com
