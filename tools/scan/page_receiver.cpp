// An image of the driver's reads handed on as its bytes come: begun from the first read's metadata, checked against the last's.
#include "page_receiver.h"

#include <optional>

#include "image_metadata.h"

namespace pw::scan {

std::string PageReceiver::Take(std::string_view metadata, const std::uint8_t* bytes, std::size_t size) {
  if (!open_) {
    std::string why;
    const std::optional<PageStart> start = PageStartFromMetadata(metadata, why);
    if (!start) return why;
    start_ = *start;
    open_ = true;
    bytes_ = 0;
    if (std::string refused = sink_.Begin(start_); !refused.empty()) return refused;
  }
  bytes_ += size;
  return size == 0 ? std::string() : sink_.Add(bytes, size);
}

std::string PageReceiver::End(std::string_view metadata, PagePosition& position) {
  if (!open_) return "the driver ended an image that never began";
  position.After(start_.sheet, start_.side);
  if (!MetadataMatches(metadata, bytes_)) return "the driver's metadata does not describe the image it delivered";
  open_ = false;
  return sink_.End();
}

void PageReceiver::Abandon() {
  if (open_) sink_.Abandon();
  open_ = false;
}

}  // namespace pw::scan
