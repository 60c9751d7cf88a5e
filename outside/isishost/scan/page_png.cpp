// The pages of an ISIS batch as compressed PNG files, encoded strip by strip through the scan client's PNG writer.
#include "page_png.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace pw::isis {
namespace {

// A bilevel line as grey samples: a set bit is black (the driver's line art).
void ExpandBilevel(const std::uint8_t* bits, std::uint32_t pixels, std::uint8_t* grey) {
  // Pixel x reads bit 7 - x % 8 of byte x / 8, so the leftmost pixel is the high bit. For x = 10
  // that is byte 1 with mask 0x20. Padding bits past `pixels` in a line's last byte are never
  // read.
  for (std::uint32_t x = 0; x < pixels; ++x) grey[x] = (bits[x / 8] & (0x80 >> (x % 8))) != 0 ? 0 : 255;
}

// A resolution too large for 16 bits goes to the PNG writer as 0 rather than truncated.
std::uint16_t Dpi(std::uint32_t dpi) { return static_cast<std::uint16_t>(dpi <= 0xFFFF ? dpi : 0); }

}  // namespace

PngPages::PngPages(std::filesystem::path folder, Written on_written)
    : folder_(std::move(folder)), on_written_(std::move(on_written)) {}

std::string PngPages::Begin(const BatchPage& layout) {
  // Dropping any page still open comes first. The number rises even for a layout refused below, so
  // the next page never reuses that name.
  Abandon();
  char name[32];
  std::snprintf(name, sizeof name, "page-%03u.png", ++number_);
  path_ = folder_ / name;
  if (layout.pixels == 0 || layout.bytes_per_line == 0) return "page " + path_.string() + " is empty";
  if (layout.bits != 1 && layout.bits != 8 && layout.bits != 24) return "page " + path_.string() + " has no PNG layout";
  pixels_ = layout.pixels;
  bilevel_ = layout.bits == 1;
  bilevel_line_bytes_ = layout.bytes_per_line;
  // One grey line, reused for every bilevel line of the page; grey pages leave it untouched.
  if (bilevel_) grey_.resize(pixels_);
  scan::PageStart start;
  start.width = layout.pixels;
  start.bytes_per_pixel = layout.bits == 24 ? 3 : 1;
  start.x_dpi = Dpi(layout.x_dpi);
  start.y_dpi = Dpi(layout.y_dpi);
  file_ = std::make_unique<scan::PageFile>(path_, start);
  // Abandon clears file_ so that Add and End after a failed Begin answer "was not begun".
  if (std::string failed = file_->failure(); !failed.empty()) {
    Abandon();
    return failed;
  }
  return {};
}

std::string PngPages::Add(const std::uint8_t* bytes, std::size_t size) {
  if (!file_) return "page " + path_.string() + " was not begun";
  return bilevel_ ? AddBilevel(bytes, size) : file_->Add(bytes, size);
}

std::string PngPages::AddBilevel(const std::uint8_t* bytes, std::size_t size) {
  // Finishes a line split between messages first. With 5 bytes a line, 3 held and a 6-byte
  // message, 2 bytes complete the line and the other 4 are held.
  if (!partial_.empty()) {
    const std::size_t take = std::min(size, bilevel_line_bytes_ - partial_.size());
    partial_.insert(partial_.end(), bytes, bytes + take);
    bytes += take;
    size -= take;
    if (partial_.size() < bilevel_line_bytes_) return {};
    ExpandBilevel(partial_.data(), pixels_, grey_.data());
    partial_.clear();
    if (std::string failed = file_->Add(grey_.data(), grey_.size()); !failed.empty()) return failed;
  }
  // Whole lines are expanded straight from the message, without copying.
  for (; size >= bilevel_line_bytes_; bytes += bilevel_line_bytes_, size -= bilevel_line_bytes_) {
    ExpandBilevel(bytes, pixels_, grey_.data());
    if (std::string failed = file_->Add(grey_.data(), grey_.size()); !failed.empty()) return failed;
  }
  // partial_ is empty here, so this keeps only the tail of the message shorter than a line.
  partial_.assign(bytes, bytes + size);
  return {};
}

std::string PngPages::End() {
  if (!file_) return "page " + path_.string() + " was not begun";
  // A page with no whole line is refused. Bytes of an unfinished last line are dropped in either
  // case.
  if (file_->lines() == 0) {
    Abandon();
    return "page " + path_.string() + " is empty";
  }
  // Read before Abandon, which destroys file_.
  const std::uint32_t lines = file_->lines();
  std::string failed = file_->Publish();
  Abandon();
  // The callback hears only of pages whose Publish succeeded.
  if (failed.empty() && on_written_) on_written_(path_, pixels_, lines);
  return failed;
}

void PngPages::Abandon() {
  file_.reset();
  // Clearing the held bytes keeps one page's unfinished line out of the next.
  partial_.clear();
}

}  // namespace pw::isis
