// One page of an ISIS batch as a compressed PNG file, through the scan client's PNG writer.
#include "page_png.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "png_writer.h"

namespace pw::isis {
namespace {

// A bilevel line as grey samples: a set bit is black (the driver's line art).
void ExpandBilevel(const std::uint8_t* bits, std::uint32_t pixels, std::uint8_t* grey) {
  for (std::uint32_t x = 0; x < pixels; ++x) grey[x] = (bits[x / 8] & (0x80 >> (x % 8))) != 0 ? 0 : 255;
}

}  // namespace

std::string WritePagePng(BatchPage&& page, const std::filesystem::path& path) {
  if (page.pixels == 0 || page.lines == 0 || page.bytes_per_line == 0) return "page " + path.string() + " is empty";
  if (page.bits != 1 && page.bits != 8 && page.bits != 24) return "page " + path.string() + " has no PNG layout";
  scan::ScannedPage out;
  out.width = page.pixels;
  out.height = page.lines;
  out.bytes_per_pixel = page.bits == 24 ? 3 : 1;
  out.x_dpi = static_cast<std::uint16_t>(page.x_dpi <= 0xFFFF ? page.x_dpi : 0);
  out.y_dpi = static_cast<std::uint16_t>(page.y_dpi <= 0xFFFF ? page.y_dpi : 0);
  out.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(out.LineBytes() * out.height);
  for (std::uint32_t y = 0; y < page.lines; ++y) {
    const std::uint8_t* line = page.data.data() + static_cast<std::size_t>(y) * page.bytes_per_line;
    std::uint8_t* to = out.pixels.get() + out.LineBytes() * y;
    if (page.bits == 1) {
      ExpandBilevel(line, page.pixels, to);
    } else {
      std::memcpy(to, line, out.LineBytes());
    }
  }
  std::vector<std::uint8_t>().swap(page.data);  // the batch's copy goes before encoding
  return scan::WritePng(out, path);
}

}  // namespace pw::isis
