// Writes the scan's pages as their strips arrive: PNG files, JPEG pages as the scanner sent them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "page_file.h"
#include "page_strips.h"

namespace pw::scan {

class PageWriter : public StripSink {
 public:
  // Told after each page is on disk: where it belongs, its file name, size in pixels and bytes.
  using Written = std::function<void(const PageStart& page, const std::string& name, std::uint32_t lines,
                                     std::uintmax_t bytes)>;

  PageWriter(std::filesystem::path folder, Written on_written);

  std::string Begin(const PageStart& start) override;
  std::string Add(const std::uint8_t* bytes, std::size_t size) override;
  std::string End() override;
  void Abandon() override { file_.reset(); }

 private:
  const std::filesystem::path folder_;
  const Written on_written_;
  PageStart start_;
  std::string name_;
  std::unique_ptr<PageFile> file_;
};

}  // namespace pw::scan
