// One page's file, written as its bytes arrive and published under its name only when whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "page_strips.h"
#include "png_stream.h"

namespace pw::scan {

class PageFile {
 public:
  // Starts `path` (which must not exist yet) as a hidden file beside it: a PNG
  // of the page's lines, or the JPEG bytes as they come. `failure()` says why not.
  PageFile(std::filesystem::path path, const PageStart& start);
  // A page that was not published leaves nothing behind.
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  const std::string& failure() const { return failure_; }
  std::string Add(const std::uint8_t* bytes, std::size_t size);
  // Ends the file and gives it its name; an existing file is never replaced.
  std::string Publish();

  std::uint32_t lines() const { return png_ ? png_->rows() : jpeg_lines_; }
  std::uint64_t file_bytes() const { return file_bytes_; }

 private:
  // Gives the JPEG page's JFIF header the page's resolution, then writes it.
  std::string FlushJpegHead();
  // "cannot write NAME in FOLDER: why", with a full disk in plain words.
  std::string Failed(int error, const std::string& why);

  const std::filesystem::path path_;
  std::string temp_;
  int fd_ = -1;
  std::optional<PngStream> png_;
  std::size_t line_bytes_ = 0;
  std::vector<std::uint8_t> partial_;  // the start of a line whose rest has not come
  std::uint32_t jpeg_lines_ = 0;
  std::uint16_t x_dpi_ = 0;
  std::uint16_t y_dpi_ = 0;
  std::vector<std::uint8_t> jpeg_head_;  // a JPEG page's first bytes, until its resolution is in them
  bool jpeg_head_written_ = false;
  std::uint64_t file_bytes_ = 0;
  std::string failure_;
};

}  // namespace pw::scan
