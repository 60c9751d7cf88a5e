// Pages from a read's metadata document and the image bytes.
#include "image_metadata.h"

#include <charconv>

namespace pw::scan {

std::string MetadataElement(std::string_view document, std::string_view element) {
  const std::string open = "<" + std::string(element) + ">";
  const std::size_t at = document.find(open);
  if (at == std::string_view::npos) return {};
  const std::size_t start = at + open.size();
  const std::size_t end = document.find("</" + std::string(element) + ">", start);
  return end == std::string_view::npos ? std::string() : std::string(document.substr(start, end - start));
}

std::uint32_t MetadataNumber(std::string_view document, std::string_view element) {
  // The document comes from another process: text that is no number (or too
  // large for one) reads as 0, as the HAL reads it, and never throws.
  const std::string text = MetadataElement(document, element);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::optional<PageStart> PageStartFromMetadata(std::string_view metadata, std::string& why) {
  PageStart page;
  page.width = MetadataNumber(metadata, "Width");
  const std::uint32_t bytes_per_line = MetadataNumber(metadata, "BytesPerLine");
  page.sheet = MetadataNumber(metadata, "Page");
  page.side = MetadataElement(metadata, "Side") == "Back" ? PageSide::Rear : PageSide::Front;
  // The page's resolution goes into the file, so that viewers show its true size.
  const std::string resolutions = MetadataElement(metadata, "Resolutions");
  page.x_dpi = static_cast<std::uint16_t>(MetadataNumber(resolutions, "X"));
  page.y_dpi = static_cast<std::uint16_t>(MetadataNumber(resolutions, "Y"));
  if (page.width == 0 || bytes_per_line % page.width != 0 ||
      (bytes_per_line / page.width != 1 && bytes_per_line / page.width != 3)) {
    why = "the driver's metadata does not describe the image it delivered";
    return std::nullopt;
  }
  page.bytes_per_pixel = bytes_per_line / page.width;
  return page;
}

bool MetadataMatches(std::string_view metadata, std::uint64_t bytes) {
  return static_cast<std::uint64_t>(MetadataNumber(metadata, "BytesPerLine")) * MetadataNumber(metadata, "Length") ==
         bytes;
}

}  // namespace pw::scan
