// MSXML6StoreSTL: the string conversions for std::u16string.
#include "support/xml/msxml6_store_stl.h"

namespace pw::support {

MSXML6StoreSTL::~MSXML6StoreSTL() = default;

// Allocates 32 char16_t only the first time and reuses them afterwards. FormatInt is passed 31,
// one less than the allocation.
void MSXML6StoreSTL::FormatIntRaw(RawString& buffer, std::int32_t value) {
  if (!buffer) buffer = std::make_unique<char16_t[]>(32);
  FormatInt(value, buffer.get(), 31);
}

// The holder's view is assigned into out, replacing whatever out held before.
void MSXML6StoreSTL::AssignFromBstr(std::u16string& out, const com::CComBSTR& holder) {
  out.assign(holder.View());
}

// Builds the BSTR from a view of the string, so the length comes from the string and not from a
// terminator.
void MSXML6StoreSTL::StringToBstr(com::CComBSTR& out, const std::u16string& text) {
  out = com::CComBSTR(std::u16string_view(text));
}

void MSXML6StoreSTL::CharsToBstr(com::CComBSTR& out, const char16_t* text) {
  out = com::CComBSTR(text);
}

void MSXML6StoreSTL::FreeRawString(RawString& buffer) { buffer.reset(); }

// Never asks the caller to free. The pointer is text's own buffer and is valid only while text is
// unchanged and alive.
const char16_t* MSXML6StoreSTL::RawChars(const std::u16string& text, bool& mustFree) {
  mustFree = false;
  return text.c_str();
}

}  // namespace pw::support
