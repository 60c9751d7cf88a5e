// Writes a scanned page as an 8-bit grey or RGB PNG file that any image viewer opens.
#include "png_writer.h"

#include "page_file.h"

namespace pw::scan {

std::string WritePng(const ScannedPage& page, const std::filesystem::path& path) {
  if ((page.bytes_per_pixel != 1 && page.bytes_per_pixel != 3) || page.width == 0 || page.height == 0 ||
      page.pixels == nullptr) {
    return "cannot write " + path.string() + ": the page holds no 8-bit grey or RGB image";
  }
  PageStart start;
  start.sheet = page.sheet;
  start.side = page.side;
  start.width = page.width;
  start.bytes_per_pixel = page.bytes_per_pixel;
  start.x_dpi = page.x_dpi;
  start.y_dpi = page.y_dpi;
  PageFile file(path, start);
  if (!file.failure().empty()) return file.failure();
  if (std::string failed = file.Add(page.pixels.get(), page.LineBytes() * page.height); !failed.empty()) return failed;
  return file.Publish();
}

}  // namespace pw::scan
