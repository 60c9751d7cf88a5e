// Strips gathered into whole pages, for callers that take a page at a time.
#include "whole_pages.h"

#include <cstring>
#include <memory>

namespace pw::scan {

// Gathers one page's strips into a single buffer and hands the finished page to the sink. Begin
// records the page's layout and empties the buffer, each Add appends bytes, and End builds a
// ScannedPage from both and returns the sink's answer. The sink is held by reference, so it must
// outlive this object.
std::string WholePages::Begin(const PageStart& start) {
  start_ = start;
  bytes_.clear();
  return {};
}

std::string WholePages::Add(const std::uint8_t* bytes, std::size_t size) {
  bytes_.insert(bytes_.end(), bytes, bytes + size);
  return {};
}

std::string WholePages::End() {
  ScannedPage page;
  page.sheet = start_.sheet;
  page.side = start_.side;
  page.width = start_.width;
  page.bytes_per_pixel = start_.bytes_per_pixel;
  page.x_dpi = start_.x_dpi;
  page.y_dpi = start_.y_dpi;
  if (start_.jpeg) {
    page.jpeg_bytes = bytes_.size();
    page.height = start_.jpeg_lines;
  } else {
    // Whole lines only, truncated: 3000 bytes at 1000 bytes a line give height 3. A zero line size
    // gives height 0 instead of dividing by zero.
    page.height = start_.LineBytes() == 0 ? 0 : static_cast<std::uint32_t>(bytes_.size() / start_.LineBytes());
  }
  page.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(bytes_.size());
  if (!bytes_.empty()) std::memcpy(page.pixels.get(), bytes_.data(), bytes_.size());
  bytes_ = {};
  // Empty when the sink kept the page, else its reason.
  return sink_(std::move(page));
}

}  // namespace pw::scan
