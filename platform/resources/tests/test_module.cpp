// A loadable module for the resource tests: reports what its own code finds.
#include <cstddef>

#include "platform/export.h"
#include "platform/resources/resource_module.h"

using pw::platform::ResourceModule;

PW_EXPORT const char* PwTestModuleName() { return PW_TEST_MODULE_NAME; }

// The module's own XML 110 as its own code sees it; false when it has none.
PW_EXPORT bool PwTestModuleOwnXml(const std::byte** data, std::size_t* size) {
  const auto found = ResourceModule::Self().Find(pw::platform::kXmlResource, 110);
  if (!found) return false;
  *data = found->data();
  *size = found->size();
  return true;
}
