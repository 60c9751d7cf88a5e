// The driver's loader of its UTF-16 XML resources.
#include <cstring>

#include "lld/kel_base_lld.h"

namespace pw::lld {

bool CKELBaseLLD::GetXMLfromResources(const platform::ResourceModule& module, std::uint32_t id, com::Bstr& out) {
  const auto bytes = module.Find(platform::kXmlResource, id);
  // The data must hold at least the 2-byte mark and an even size, since the rest is read as 16-bit
  // units; a 7-byte resource is rejected.
  if (!bytes || bytes->size() < 2 || bytes->size() % 2 != 0) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
  // The byte-order mark of UTF-16LE.
  if (data[0] != 0xFF || data[1] != 0xFE) return false;
  // For example, 10 bytes give the mark plus 4 char16_t units. memcpy copies them into the string
  // without reading through an unaligned pointer.
  std::u16string text((bytes->size() - 2) / 2, u'\0');
  std::memcpy(text.data(), data + 2, text.size() * sizeof(char16_t));
  const std::size_t nul = text.find(u'\0');
  // The text ends at the first NUL unit, which drops any padding after it.
  if (nul != std::u16string::npos) text.resize(nul);
  out = com::Bstr(std::u16string_view(text));
  return true;
}

bool CKELBaseLLD::GetXMLfromResources(std::uint32_t id, com::Bstr& out) {
  return GetXMLfromResources(platform::ResourceModule::Self(), id, out);
}

}  // namespace pw::lld
