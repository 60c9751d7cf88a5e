// The pages of an ISIS batch as compressed PNG files with their resolution, each encoded as its data arrives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "isishost/batch_scan.h"
#include "page_file.h"

namespace pw::isis {

// Writes page-001.png, page-002.png ... into a folder through the scan
// client's streaming PNG writer: 8-bit grey and 24-bit RGB pages as they
// are, bilevel pages as black-and-white grey pages. Only a line's worth of a
// page is ever held here; an existing file is never replaced, and a page that
// does not end whole leaves nothing behind.
class PngPages : public PageStrips {
 public:
  // Told after each page is on disk: its file and its size in pixels.
  using Written = std::function<void(const std::filesystem::path& file, std::uint32_t pixels, std::uint32_t lines)>;

  PngPages(std::filesystem::path folder, Written on_written);

  std::string Begin(const BatchPage& layout) override;
  std::string Add(const std::uint8_t* bytes, std::size_t size) override;
  std::string End() override;
  void Abandon() override;

 private:
  // Bilevel bytes, whole lines or not, as grey lines to the file.
  std::string AddBilevel(const std::uint8_t* bytes, std::size_t size);

  const std::filesystem::path folder_;
  const Written on_written_;
  std::uint32_t number_ = 0;
  std::filesystem::path path_;
  std::unique_ptr<scan::PageFile> file_;
  std::uint32_t pixels_ = 0;
  bool bilevel_ = false;
  std::size_t bilevel_line_bytes_ = 0;
  std::vector<std::uint8_t> partial_;  // the start of a bilevel line whose rest has not come
  std::vector<std::uint8_t> grey_;     // one bilevel line as grey samples
};

}  // namespace pw::isis
