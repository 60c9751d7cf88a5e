// The low-level driver's XML resources: their numbers and the loader of their text.
#pragma once

#include <cstdint>

#include "platform/com/bstr_holder.h"

namespace pw::lld {

// Resource numbers (type "XML") of the documents the driver carries.
inline constexpr std::uint32_t IDR_XML_SUPPORTED_SETTINGS = 110;

// The text of the calling module's XML resource `id`. The resource must begin
// with the UTF-16 byte-order mark and hold a whole number of UTF-16 units; the
// text after the mark becomes `out`. False, with `out` untouched, otherwise.
bool LoadXmlResource(std::uint32_t id, com::Bstr& out);

}  // namespace pw::lld
