// Strips gathered into whole pages, for callers that take a page at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "page_strips.h"

namespace pw::scan {

// Takes each page whole; empty when it kept it, else why not.
using PageSink = std::function<std::string(ScannedPage&& page)>;

class WholePages : public StripSink {
 public:
  explicit WholePages(const PageSink& sink) : sink_(sink) {}
  std::string Begin(const PageStart& start) override;
  std::string Add(const std::uint8_t* bytes, std::size_t size) override;
  std::string End() override;
  void Abandon() override { bytes_.clear(); }

 private:
  const PageSink& sink_;
  PageStart start_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace pw::scan
