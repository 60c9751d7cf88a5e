// The low-level driver's XML resources: their numbers and the loader of their text.
#pragma once

#include <cstdint>

#include "platform/com/bstr_holder.h"
#include "platform/resources/resource_module.h"

namespace pw::lld {

// Resource numbers (type "XML") of the documents the driver carries.
inline constexpr std::uint32_t IDR_XML_SUPPORTED_SETTINGS = 110;
inline constexpr std::uint32_t IDR_XML_METADATA = 120;

// The text of `module`'s XML resource `id`. The resource must begin with the
// UTF-16 byte-order mark and hold a whole number of UTF-16 units; the text after
// the mark, up to its first NUL, becomes `out`. False, with `out` untouched,
// otherwise.
bool LoadXmlResource(const platform::ResourceModule& module, std::uint32_t id, com::Bstr& out);
// The same from the calling module's own resources.
bool LoadXmlResource(std::uint32_t id, com::Bstr& out);

}  // namespace pw::lld
