// The data side of a page: strips read, processed in a fixed order and handed out as a continuous byte stream.
#include "page/strip_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "image/bilevel.h"
#include "image/filters.h"
#include "image/line_layout.h"
#include "image/model_tone_tables.h"
#include "image/scaling.h"
#include "settings/trace_file.h"
#include "state/host_helpers.h"
#include "state/status_codes.h"

namespace pw::isis {
namespace {

bool Fits(std::uint64_t bytes, const std::vector<std::uint8_t>& buffer) { return bytes <= buffer.size(); }

void AppendToDump(const PageState& page, std::size_t bytes) {
  if (!page.DumpFile) return;
  bytes = std::min(bytes, page.Strip.size());
  // A dump that cannot be written loses its bytes, never the page.
  [[maybe_unused]] const ssize_t written = ::write(page.DumpFile.get(), page.Strip.data(), bytes);
}

// The software steps of a strip, in place.
void ProcessStrip(ScanSettings& s, PageState& page, const StripContext& context) {
  std::uint8_t* strip = page.Strip.data();
  FilterAndScaleStrip(strip, s, page);
  s.Geometry.StripLines = SharpenFilter(strip, strip, s.SharpenMode, s, page);
  if ((s.Functions & 0x08) != 0) {
    PackBilevel(strip, strip, s, s.Geometry.StripLines);
  } else if ((s.Functions & 0x80) != 0) {
    PackGray4(strip, strip, s);
  }
  if (context.ToneTableMode == 1) {
    const ModelTable table = ChooseModelTable(context.ScanMethod, s.PageCounter);
    if (page.StripBytesLeft == 0) {
      TraceLine(2, "  ", 1,
                table == ModelTable::Flatbed ? "Apply Lumora flatbed table"
                : table == ModelTable::Back  ? "Apply Lumora back size table"
                                             : "Apply Lumora front size table");
    }
    ApplyModelToneTable(strip, s, table);
  }
  if (s.InvertImage != 0) {
    InvertBytes(strip, strip, s.Geometry.StripLines, s.Geometry.OutBytesPerLine, SampleSize(s));
  }
  ProgressHook(4, s, s.Geometry.StripLines, 0, 0);
}

// When the scan ran out before the page's lines did, the last line stands in
// for the missing ones, so that the host always receives the whole page.
std::uint32_t RepeatLastLine(const ScanSettings& s, PageState& page) {
  const std::uint32_t length = s.Geometry.OutBytesPerLine;
  if (length == 0) return 0;
  const std::uint32_t lines =
      std::max<std::uint32_t>(1, std::min<std::uint64_t>(page.PageBytesLeft, page.Strip.size()) / length);
  for (std::uint32_t i = 0; i < lines; ++i) {
    std::uint8_t* line = page.Strip.data() + static_cast<std::size_t>(i) * length;
    if (page.LastLine.size() == length) {
      std::memcpy(line, page.LastLine.data(), length);
    } else {
      std::memset(line, 0, length);
    }
  }
  return lines;
}

}  // namespace

void StartPageDelivery(const ScanSettings& s, PageState& page) {
  page.StripBytesLeft = 0;
  page.ReadPosition = 0;
  page.PageBytesLeft = s.Geometry.OutBytesPerLine * s.Geometry.OutLines;
  page.LastLine.clear();
  page.StripCap = s.Geometry.StripLines;
  page.ScannedLinesRead = 0;
}

std::int32_t ReadStrip(ScanSettings& s, PageState& page) {
  PageGeometry& g = s.Geometry;
  FitStripLines(s, page);
  if (!page.Reader) return kPageReadFailed;
  if (page.VerticalEnlarge) {
    if (!Fits(static_cast<std::uint64_t>(g.StripLines) * WideLineBytes(s), page.Strip)) return kPageReadFailed;
    const std::int32_t lines = ReadScaledLines(s, page);
    if (lines < 0) return lines;
    g.StripLines = static_cast<std::uint32_t>(lines);
    return kPageOk;
  }
  const std::uint64_t bytes = static_cast<std::uint64_t>(g.StripLines) * g.ScanBytesPerLine;
  const bool widen = g.ScanPixels < g.OutPixels && s.DescreenMode == 0;
  // The strip is checked against its buffer before every read: a descreen
  // page re-fits its strips while its buffer was sized once.
  if (!Fits(bytes, widen ? page.ScaleInput : page.Strip)) return kPageReadFailed;
  if (widen && !Fits(static_cast<std::uint64_t>(g.StripLines) * WideLineBytes(s), page.Strip)) {
    return kPageReadFailed;
  }
  std::uint8_t* target = widen ? page.ScaleInput.data() : page.Strip.data();
  if (g.StripLines > 0) {
    if (page.Reader(target, g.StripLines, g.ScanBytesPerLine) != kPageOk) return kPageReadFailed;
    page.ScannedLinesRead += g.StripLines;
  }
  if (widen) ScaleLineUp(page.Strip.data(), page.ScaleInput.data(), s, g.StripLines);
  g.ScanLinesLeft -= g.StripLines;
  return kPageOk;
}

std::int32_t DeliverPageData(std::uint8_t* buffer, std::uint32_t count, ScanSettings& s, PageState& page,
                             const StripContext& context) {
  if (page.PageBytesLeft == 0 && page.StripBytesLeft == 0) return 0;
  std::uint32_t delivered = 0;
  if (page.StripBytesLeft >= count || page.PageBytesLeft == 0) {
    delivered = std::min(count, page.StripBytesLeft);
    std::memcpy(buffer, page.Strip.data() + page.ReadPosition, delivered);
    page.ReadPosition += delivered;
    page.StripBytesLeft -= delivered;
  } else {
    const std::uint32_t left = page.StripBytesLeft;
    std::memmove(buffer, page.Strip.data() + page.ReadPosition, left);
    PageGeometry& g = s.Geometry;
    std::uint32_t lines = 0;
    while (lines == 0) {
      const bool scan_over = page.VerticalEnlarge ? g.LinesDone >= g.OutLines : g.ScanLinesLeft == 0;
      if (scan_over) {
        lines = RepeatLastLine(s, page);
        break;
      }
      // A strip that made no line (a strong reduction of a short strip) is followed by the next.
      g.StripLines = page.StripCap;
      const std::int32_t result = ReadStrip(s, page);
      if (result != kPageOk) return result;
      AppendToDump(page, static_cast<std::size_t>(g.StripLines) * g.OutBytesPerLine);
      ProcessStrip(s, page, context);
      lines = g.StripLines;
    }
    // Lines past the page's end are dropped.
    lines = std::min<std::uint32_t>(lines, page.PageBytesLeft / std::max<std::uint32_t>(g.OutBytesPerLine, 1));
    g.StripLines = lines;
    const std::uint32_t strip_bytes = lines * g.OutBytesPerLine;
    if (context.Simulate) std::memset(page.Strip.data(), 0, strip_bytes);
    if (lines > 0) {
      page.LastLine.assign(page.Strip.data() + static_cast<std::size_t>(lines - 1) * g.OutBytesPerLine,
                           page.Strip.data() + strip_bytes);
    }
    page.ReadPosition = 0;
    page.PageBytesLeft -= strip_bytes;
    g.LinesDone += lines;
    delivered = std::min(count, left + strip_bytes);
    std::memcpy(buffer + left, page.Strip.data(), delivered - left);
    page.ReadPosition = delivered - left;
    page.StripBytesLeft = left + strip_bytes - delivered;
  }
  if (context.Simulate) std::memset(buffer, 0, delivered);
  return static_cast<std::int32_t>(delivered);
}

}  // namespace pw::isis
