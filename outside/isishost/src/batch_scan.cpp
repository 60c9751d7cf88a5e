// An ISIS application's batch: tags, then page after page until the stack is empty.
#include "isishost/batch_scan.h"

#include "isishost/messages.h"

namespace pw::isis {
namespace {

constexpr std::int32_t kNoDataCode = -4522;
constexpr std::int32_t kAnotherPage = 2;

bool Fail(BatchResult& result, std::int32_t error, const char* message) {
  result.error = error;
  result.failed = message;
  return false;
}

bool SetTags(IsisHost& host, const BatchOptions& o, BatchResult& result) {
  const bool colour = o.kind == BatchKind::Colour;
  const bool bilevel = o.kind == BatchKind::LineArt || o.kind == BatchKind::Halftone;
  if (const std::int32_t r = host.Send(kMsgSetNumber, 1300, o.scan_type); r != 0) return Fail(result, r, "scan type");
  if (const std::int32_t r = host.Send(kMsgSetNumber, 277, colour ? 3 : 1); r != 0) return Fail(result, r, "samples");
  if (const std::int32_t r = host.Send(kMsgSetNumber, 258, bilevel ? 1 : 8); r != 0) return Fail(result, r, "bits");
  if (o.kind == BatchKind::Halftone) {
    std::string name = o.halftone;
    host.Send(kMsgSetText, 1280, reinterpret_cast<std::intptr_t>(name.data()));
  }
  Rational dpi{o.dpi, 1};
  if (const std::int32_t r = host.Send(kMsgSetRational, 282, reinterpret_cast<std::intptr_t>(&dpi)); r != 0) {
    return Fail(result, r, "resolution");
  }
  // A size outside the driver's zone (less than an inch, more than the paper) is refused.
  if (o.width > 0) {
    if (const std::int32_t r = host.Send(kMsgSetNumber, 256, o.width); r != 0) return Fail(result, r, "width");
  }
  if (o.length > 0) {
    if (const std::int32_t r = host.Send(kMsgSetNumber, 257, o.length); r != 0) return Fail(result, r, "length");
  }
  return true;
}

}  // namespace

BatchResult ScanBatch(IsisHost& host, const BatchOptions& o) {
  BatchResult result;
  if (!SetTags(host, o, result)) return result;
  const std::uint32_t bits = o.kind == BatchKind::Colour ? 24 : o.kind == BatchKind::Grey ? 8 : 1;
  std::vector<std::uint8_t> buffer(o.request == 0 ? 1 : o.request);
  for (std::uint32_t n = 0; n < o.max_pages; ++n) {
    if (const std::int32_t r = host.Send(kMsgStartPage); r != 0) {
      Fail(result, r, "page start");
      break;
    }
    BatchPage page;
    page.bits = bits;
    page.pixels = static_cast<std::uint32_t>(host.tags().Number(256).value_or(0));
    page.bytes_per_line = (page.pixels * bits + 7) / 8;
    while (true) {
      const std::int32_t r = host.Send(kMsgData, static_cast<std::uint32_t>(buffer.size()),
                                       reinterpret_cast<std::intptr_t>(buffer.data()));
      if (r < 0) {
        if (ErrorCode(r) != kNoDataCode) Fail(result, r, "data");
        break;
      }
      if (r == 0) break;
      page.data.insert(page.data.end(), buffer.begin(), buffer.begin() + r);
    }
    if (page.bytes_per_line != 0) page.lines = static_cast<std::uint32_t>(page.data.size() / page.bytes_per_line);
    result.pages.push_back(std::move(page));
    if (result.error != 0) break;
    if (const std::int32_t r = host.Send(kMsgEndPage); r != 0) {
      Fail(result, r, "end of page");
      break;
    }
    std::int32_t stack = 0;
    if (const std::int32_t r = host.Send(kMsgStack, 0, reinterpret_cast<std::intptr_t>(&stack)); r != 0) {
      Fail(result, r, "stack test");
      break;
    }
    if (stack != kAnotherPage) break;
  }
  host.Send(kMsgEndStack);
  return result;
}

}  // namespace pw::isis
