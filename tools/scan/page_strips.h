// Pages handed over strip by strip as the scanner delivers them, so that no whole page is ever held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scanned_page.h"

namespace pw::scan {

// What is known of a page before its first byte: where it belongs and its lines' layout.
struct PageStart {
  std::uint32_t sheet = 0;  // from 1, in feeding order
  PageSide side = PageSide::Front;
  std::uint32_t width = 0;            // pixels per line
  std::uint32_t bytes_per_pixel = 0;  // 1 grey, 3 RGB; unused for JPEG
  std::uint16_t x_dpi = 0;
  std::uint16_t y_dpi = 0;
  bool jpeg = false;            // the bytes are one JPEG image as the scanner compressed it
  std::uint32_t jpeg_lines = 0; // a JPEG page's lines, for the progress

  std::size_t LineBytes() const { return static_cast<std::size_t>(width) * bytes_per_pixel; }
};

// Takes the pages of a batch in order. Each call answers empty when it kept
// what it was given, else why not (the batch then stops and abandons the page).
class StripSink {
 public:
  virtual ~StripSink() = default;
  virtual std::string Begin(const PageStart& start) = 0;
  // The next bytes of the page: any count, lines need not be whole.
  virtual std::string Add(const std::uint8_t* bytes, std::size_t size) = 0;
  // The page is whole.
  virtual std::string End() = 0;
  // The page begun will not end: nothing of it may stay.
  virtual void Abandon() = 0;
};

}  // namespace pw::scan
