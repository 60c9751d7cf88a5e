// Pages from a read's metadata document (Width, BytesPerLine, Length, Side, Page, Resolutions) and the image bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scanned_page.h"

namespace pw::scan {

// The text of the first `element` of a document; empty when it has none.
std::string MetadataElement(std::string_view document, std::string_view element);
// That text as a decimal number; 0 when it is empty or no number.
std::uint32_t MetadataNumber(std::string_view document, std::string_view element);

// The image just ended, as a page; its bytes move into the page. nullopt, with
// the reason, when the metadata does not describe the bytes.
std::optional<ScannedPage> PageFromMetadata(std::string_view metadata, std::vector<std::uint8_t>& bytes,
                                            std::string& why);

}  // namespace pw::scan
