// An image of the driver's reads handed on as its bytes come: begun from the first read's metadata, checked against the last's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "page_position.h"
#include "page_strips.h"

namespace pw::scan {

class PageReceiver {
 public:
  explicit PageReceiver(StripSink& sink) : sink_(sink) {}

  // One read's bytes and its metadata; the page begins with its first read.
  // Empty when the sink kept them, else why not.
  std::string Take(std::string_view metadata, const std::uint8_t* bytes, std::size_t size);
  // The image ended with the read whose metadata this is; `position` moves on
  // to the page after it.
  std::string End(std::string_view metadata, PagePosition& position);
  // Drops the page begun, if any.
  void Abandon();

  bool open() const { return open_; }
  std::uint64_t bytes() const { return bytes_; }

 private:
  StripSink& sink_;
  PageStart start_;
  bool open_ = false;
  std::uint64_t bytes_ = 0;
};

}  // namespace pw::scan
