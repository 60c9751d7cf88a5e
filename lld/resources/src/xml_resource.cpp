// The loader of the driver's XML resources from the module's own resource table.
#include "lld/resources/xml_resource.h"

#include <cstring>
#include <string>

#include "platform/resources/resource_module.h"

namespace pw::lld {

bool LoadXmlResource(std::uint32_t id, com::Bstr& out) {
  const auto bytes = platform::ResourceModule::Self().Find(platform::kXmlResource, id);
  if (!bytes || bytes->size() < 2 || bytes->size() % 2 != 0) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
  if (data[0] != 0xFF || data[1] != 0xFE) return false;
  // Resources are aligned for reading in place, but a copy keeps this free of
  // any assumption about the table's layout.
  std::u16string text((bytes->size() - 2) / 2, u'\0');
  std::memcpy(text.data(), data + 2, bytes->size() - 2);
  out = com::Bstr(std::u16string_view(text));
  return true;
}

}  // namespace pw::lld
