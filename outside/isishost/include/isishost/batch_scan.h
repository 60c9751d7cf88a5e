// ScanBatch: what an ISIS application does to scan a batch through a driver: the page's tags, then page start, data, end of page and stack test until the feeder is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "isishost/isis_host.h"

namespace pw::isis {

enum class BatchKind { LineArt, Halftone, Grey, Colour };

struct BatchOptions {
  std::int32_t scan_type = 3;  // 0 feeder or flatbed, 2 flatbed, 3 feeder, 4 feeder duplex
  BatchKind kind = BatchKind::Grey;
  std::int32_t dpi = 300;
  std::int32_t width = 0;   // pixels; 0: what the driver's zone offers
  std::int32_t length = 0;  // lines; 0: what the driver's zone offers
  std::uint32_t request = 65535;  // bytes asked for per data message
  std::string halftone;           // the halftone tag's text for BatchKind::Halftone
  std::uint32_t max_pages = 1000;
};

struct BatchPage {
  std::uint32_t pixels = 0;
  std::uint32_t lines = 0;
  std::uint32_t bits = 8;  // per pixel: 1, 8 or 24
  std::uint32_t bytes_per_line = 0;
  std::uint32_t x_dpi = 0;  // the resolutions the driver took (tags 282 and 283)
  std::uint32_t y_dpi = 0;
  std::vector<std::uint8_t> data;
};

struct BatchResult {
  std::int32_t error = 0;  // the first failing ISIS result, 0 when the batch ended normally
  std::string failed;      // the message that failed, or why the page sink stopped the batch
  std::vector<BatchPage> pages;  // without page strips
  std::uint32_t page_count = 0;  // pages scanned, kept or handed on
};

// Takes each page as its data arrives, so that no whole page need be held.
// Each call answers empty to go on, anything else stops the batch with it.
class PageStrips {
 public:
  virtual ~PageStrips() = default;
  // The page's layout (its `data` is empty; `lines` is what the length tag
  // announces) before its first byte.
  virtual std::string Begin(const BatchPage& layout) = 0;
  // The page's next bytes as one data message brought them: lines need not be whole.
  virtual std::string Add(const std::uint8_t* bytes, std::size_t size) = 0;
  // The page's data ended normally.
  virtual std::string End() = 0;
  // A failing data message cut the page short: nothing of it may stay.
  virtual void Abandon() = 0;
};

// Sets the batch's tags through the driver (the driver must be started), then
// scans until the stack test reports no further page. Without `strips` every
// page is kept in the result (a page cut short by a failing data message too);
// with it each page's bytes go there as they come and none is kept.
BatchResult ScanBatch(IsisHost& host, const BatchOptions& options, PageStrips* strips = nullptr);

}  // namespace pw::isis
