// An ISIS application's batch: tags, then page after page until the stack is empty.
#include "isishost/batch_scan.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "isishost/messages.h"

namespace pw::isis {
namespace {

// A negative data answer whose ErrorCode equals this value ends the page without recording a
// failure; any other negative answer fails the batch.
constexpr std::int32_t kNoDataCode = -4522;
// The stack test's answer that starts another page; any other value ends the batch after the
// current page.
constexpr std::int32_t kAnotherPage = 2;

// Later calls overwrite any earlier error and message. It returns false so SetTags can hand its
// result straight back; ScanBatch ignores the return.
bool Fail(BatchResult& result, std::int32_t error, std::string message) {
  result.error = error;
  result.failed = std::move(message);
  return false;
}

// What the zone allows for a size the host refused.
std::string ZoneRefusal(IsisHost& host, std::uint16_t tag, const char* what, std::int32_t value) {
  std::string text = std::string(what) + " " + std::to_string(value);
  // RangeOf gives min, max and step from the first range constraint that applies to the tag.
  // Without one, the text is only the name and value, as in "width 9000".
  if (const auto range = host.tags().RangeOf(tag)) {
    text += " (the driver's zone allows " + std::to_string((*range)[0]) + " to " + std::to_string((*range)[1]) + ")";
  }
  return text;
}

// Tags are set in a fixed order: scan type, samples, bits, halftone, resolution, width, length.
// The first refused send stops the rest and leaves its error in result.
bool SetTags(IsisHost& host, const BatchOptions& o, BatchResult& result) {
  const bool colour = o.kind == BatchKind::Colour;
  const bool bilevel = o.kind == BatchKind::LineArt || o.kind == BatchKind::Halftone;
  // Scan type 0 is the driver's own choice of source, which a driver without
  // the tag makes too; any other needs the driver to offer it.
  if (o.scan_type != 0 || host.tags().Find(1300) != nullptr) {
    if (const std::int32_t r = host.Send(kMsgSetNumber, 1300, o.scan_type); r != 0) return Fail(result, r, "scan type");
  }
  // Colour asks for 3 samples per pixel, every other kind for 1.
  if (const std::int32_t r = host.Send(kMsgSetNumber, 277, colour ? 3 : 1); r != 0) return Fail(result, r, "samples");
  // LineArt and Halftone are 1 bit per sample; Grey and Colour are 8.
  if (const std::int32_t r = host.Send(kMsgSetNumber, 258, bilevel ? 1 : 8); r != 0) return Fail(result, r, "bits");
  if (o.kind == BatchKind::Halftone) {
    // The pointer sent as lparam is this local copy's data(), which stays alive until Send
    // returns.
    std::string name = o.halftone;
    host.Send(kMsgSetText, 1280, reinterpret_cast<std::intptr_t>(name.data()));
  }
  // The resolution goes by address as a fraction over 1, so 300 dpi is sent as {300, 1}.
  Rational dpi{o.dpi, 1};
  if (const std::int32_t r = host.Send(kMsgSetRational, 282, reinterpret_cast<std::intptr_t>(&dpi)); r != 0) {
    return Fail(result, r, "resolution");
  }
  // A size outside the driver's zone (less than an inch, more than the paper) is refused.
  if (o.width > 0) {
    if (const std::int32_t r = host.Send(kMsgSetNumber, 256, o.width); r != 0) {
      return Fail(result, r, ZoneRefusal(host, 256, "width", o.width));
    }
  }
  if (o.length > 0) {
    if (const std::int32_t r = host.Send(kMsgSetNumber, 257, o.length); r != 0) {
      return Fail(result, r, ZoneRefusal(host, 257, "length", o.length));
    }
  }
  return true;
}

// Rounds to the nearest whole dpi: {600, 2} gives (600 + 1) / 2 = 300, and {1000, 3} gives (1000 +
// 1) / 3 = 333. A missing tag or a non-positive part gives 0.
std::uint32_t DpiOf(IsisHost& host, std::uint16_t tag) {
  const auto r = host.tags().RationalOf(tag);
  if (!r || r->denominator <= 0 || r->numerator <= 0) return 0;
  return static_cast<std::uint32_t>((r->numerator + r->denominator / 2) / r->denominator);
}

}  // namespace

// Each page runs start, geometry read, data calls until end of data, output, end page, then the
// stack test. The tags are read after page start, so they reflect what the driver settled on.
BatchResult ScanBatch(IsisHost& host, const BatchOptions& o, PageStrips* strips) {
  BatchResult result;
  if (!SetTags(host, o, result)) return result;
  // Bits per pixel: 24 for colour, 8 for grey, 1 for line art and halftone.
  const std::uint32_t bits = o.kind == BatchKind::Colour ? 24 : o.kind == BatchKind::Grey ? 8 : 1;
  // A request of 0 still gets a one-byte buffer, so each data call asks for at least one byte.
  std::vector<std::uint8_t> buffer(o.request == 0 ? 1 : o.request);
  for (std::uint32_t n = 0; n < o.max_pages; ++n) {
    if (const std::int32_t r = host.Send(kMsgStartPage); r != 0) {
      Fail(result, r, "page start");
      break;
    }
    BatchPage page;
    page.bits = bits;
    // The width in pixels comes from tag 256. A missing tag gives 0, which makes bytes_per_line 0
    // and leaves the line count unset later.
    page.pixels = static_cast<std::uint32_t>(host.tags().Number(256).value_or(0));
    // Rows are rounded up to whole bytes: 2550 pixels at 1 bit gives (2550 + 7) / 8 = 319 bytes.
    page.bytes_per_line = (page.pixels * bits + 7) / 8;
    page.x_dpi = DpiOf(host, 282);
    page.y_dpi = DpiOf(host, 283);
    // A missing or negative length counts as 0 lines.
    const auto lines = static_cast<std::size_t>(std::max<std::int64_t>(host.tags().Number(257).value_or(0), 0));
    if (strips != nullptr) {
      // Begin gets the expected line count, capped at UINT32_MAX. It is recomputed from the bytes
      // actually received once the data ends.
      page.lines = static_cast<std::uint32_t>(std::min<std::size_t>(lines, UINT32_MAX));
      if (std::string why = strips->Begin(page); !why.empty()) {
        Fail(result, -1, "page output: " + why);
        break;
      }
    } else {
      // The page's own size at once: growing by doubling would hold up to twice it.
      page.data.reserve(lines * page.bytes_per_line);
    }
    // Counts the bytes from every data call on this page, whichever output they went to.
    std::uint64_t received = 0;
    std::string refused;
    while (true) {
      const std::int32_t r = host.Send(kMsgData, static_cast<std::uint32_t>(buffer.size()),
                                       reinterpret_cast<std::intptr_t>(buffer.data()));
      // A negative answer is either the end of data or an error.
      if (r < 0) {
        if (ErrorCode(r) != kNoDataCode) Fail(result, r, "data");
        break;
      }
      // A zero-byte answer also ends the page.
      if (r == 0) break;
      received += static_cast<std::uint64_t>(r);
      if (strips == nullptr) {
        page.data.insert(page.data.end(), buffer.begin(), buffer.begin() + r);
      } else if (refused = strips->Add(buffer.data(), static_cast<std::size_t>(r)); !refused.empty()) {
        break;
      }
    }
    // Only whole lines are counted. For example, 1000 bytes at 319 per line gives 3 lines, and the
    // remaining 43 bytes are not counted.
    if (page.bytes_per_line != 0) page.lines = static_cast<std::uint32_t>(received / page.bytes_per_line);
    // The page is counted even when its data failed or its output was refused.
    ++result.page_count;
    if (strips == nullptr) {
      result.pages.push_back(std::move(page));
    } else if (result.error != 0 || !refused.empty()) {
      strips->Abandon();
      if (result.error == 0) Fail(result, -1, "page output: " + refused);
    } else if (std::string why = strips->End(); !why.empty()) {
      Fail(result, -1, "page output: " + why);
    }
    // Any error stops the batch before the end-page message.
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
    // The stack answer is written into stack by the driver through lparam.
    if (stack != kAnotherPage) break;
  }
  // End of stack is sent after every run that got past SetTags, including runs stopped by an error
  // and runs with max_pages of 0.
  host.Send(kMsgEndStack);
  return result;
}

}  // namespace pw::isis
