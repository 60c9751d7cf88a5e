// MSXML6StoreBSTR: the string conversions for BSTR holders.
#include "support/xml/msxml6_store_bstr.h"

#include "platform/com/com_error.h"

namespace pw::support {

// Defaulted here, out of line, rather than in the header.
MSXML6StoreBSTR::~MSXML6StoreBSTR() = default;

// Allocates a 32-character BSTR only when the holder is empty; a buffer the holder already has is
// reused at whatever length it has. FormatInt then writes within buffer.Length().
void MSXML6StoreBSTR::FormatIntRaw(RawString& buffer, std::int32_t value) {
  if (buffer.IsNull()) {
    buffer.Attach(com::SysAllocStringLen(nullptr, 32));
    // Allocation failure goes to IssueError with E_OUTOFMEMORY instead of passing a null buffer on
    // to FormatInt.
    if (buffer.IsNull()) com::IssueError(com::E_OUTOFMEMORY);
  }
  FormatInt(value, buffer.Get(), buffer.Length());
}

// An empty holder gives out a default-constructed CComBSTR rather than the holder itself; any
// other holder is assigned as it is.
void MSXML6StoreBSTR::AssignFromBstr(com::CComBSTR& out, const com::CComBSTR& holder) {
  out = holder.IsEmpty() ? com::CComBSTR() : holder;
}

void MSXML6StoreBSTR::StringToBstr(com::CComBSTR& out, const com::CComBSTR& text) { out = text; }

void MSXML6StoreBSTR::CharsToBstr(com::CComBSTR& out, const char16_t* text) {
  out = com::CComBSTR(text);
}

void MSXML6StoreBSTR::FreeRawString(RawString& buffer) { buffer.Clear(); }

// mustFree is always false here, because the pointer refers to the characters text holds and stays
// usable only while text lives. A null BSTR gets the empty literal, so callers never see a null
// pointer.
const char16_t* MSXML6StoreBSTR::RawChars(const com::CComBSTR& text, bool& mustFree) {
  mustFree = false;
  return text.IsNull() ? u"" : text.Get();
}

}  // namespace pw::support
