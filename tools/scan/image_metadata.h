// Pages from a read's metadata document: Width, BytesPerLine, Length, Side, Page, Resolutions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "page_strips.h"

namespace pw::scan {

// The text of the first `element` of a document; empty when it has none.
std::string MetadataElement(std::string_view document, std::string_view element);
// That text as a decimal number; 0 when it is empty or no number.
std::uint32_t MetadataNumber(std::string_view document, std::string_view element);

// The page an image's first read begins; nullopt, with the reason, when the
// metadata describes no 8-bit grey or RGB lines.
std::optional<PageStart> PageStartFromMetadata(std::string_view metadata, std::string& why);
// Whether the image that just ended holds what its last read's metadata says:
// BytesPerLine x Length bytes.
bool MetadataMatches(std::string_view metadata, std::uint64_t bytes);

}  // namespace pw::scan
