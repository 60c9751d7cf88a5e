// Produces the image bytes of a sheet and the conditions met while reading them.
#include "device/page_stream.h"

#include <algorithm>
#include <cstring>

namespace pw::simscanner {

namespace {

// Page ends inside one block: "multiple SOP and EOP" [64002] and "multiple EOP" [64003].
constexpr Condition kPageStartsAndEnds{0x0, 0x800B};
constexpr Condition kPageEnds{0x0, 0x800C};

}  // namespace

PageStream::PageStream(const ScanWindow& window, const LoadedSheet& sheet)
    : window_(window), sheet_(sheet) {
  sides_ = window.sides == SideLayout::Duplex ? 2 : 1;
  const std::uint64_t sheet_lines = static_cast<std::uint64_t>(sheet.spec.length) * window.format.y_res / 300;
  const std::uint64_t available = sheet_lines > window.format.top_lines ? sheet_lines - window.format.top_lines : 0;
  const bool unknown = window.lines_per_side == kUnknownLines;
  std::uint64_t lines = unknown ? available : std::min<std::uint64_t>(window.lines_per_side, available);
  // YCC lines go out in whole pairs only.
  if (window.ycc != YccTransfer::None) lines -= lines % 2;
  const bool ends_early = unknown || window.lines_per_side > lines;
  total_ = lines * window.line_bytes * sides_;
  if (ends_early) total_ += sheet.spec.odd_end_bytes;
  jam_at_ = EventPosition(sheet.spec.jam_at);
  multifeed_at_ = EventPosition(sheet.spec.multifeed_at);
  skew_at_ = EventPosition(sheet.spec.skew_at);
  unplug_at_ = EventPosition(sheet.spec.unplug_at);
  line_.resize(window.line_bytes);
}

PageStream::PageStream(const ScanWindow& window) : window_(window), background_(true) {
  sides_ = window.sides == SideLayout::Duplex ? 2 : 1;
  const std::uint64_t lines = window.lines_per_side == kUnknownLines ? 0 : window.lines_per_side;
  total_ = lines * window.line_bytes * sides_;
  line_.resize(window.line_bytes);
}

PageStream::PageStream(const ScanWindow& window, const LoadedSheet& sheet, const JpegTables& tables)
    : PageStream(window, sheet) {
  // The same lines as an uncompressed page of this window, side by side.
  const std::uint64_t lines = total_ / (std::uint64_t{window.line_bytes} * sides_);
  const bool colour = window.format.kind == PixelKind::Rgb24;
  for (std::uint32_t s = 0; s < sides_; ++s) {
    Side side = s == 1 || window.sides == SideLayout::RearOnly ? Side::Rear : Side::Front;
    std::vector<std::uint8_t> image(lines * window.line_bytes);
    for (std::uint64_t l = 0; l < lines; ++l) {
      RenderLine(window.format, sheet.id, side, static_cast<std::uint32_t>(l), image.data() + l * window.line_bytes);
    }
    const std::vector<std::uint8_t> page =
        EncodeJpeg(image, window.format.pixels, static_cast<std::uint32_t>(lines), colour, tables);
    compressed_.insert(compressed_.end(), page.begin(), page.end());
    side_ends_.push_back(compressed_.size());
  }
  // The events of a sheet are placed by lines; a compressed front side meets
  // each at the same fraction of its bytes, so that a JPEG scan jams, double-feeds
  // and skews where an uncompressed one does.
  const std::uint64_t unit = std::uint64_t{window.line_bytes} * sides_;
  const auto in_front = [&](std::optional<std::uint64_t>& at) {
    if (at && lines > 0) at = *at / unit * side_ends_.front() / lines;
  };
  in_front(jam_at_);
  in_front(multifeed_at_);
  in_front(skew_at_);
  in_front(unplug_at_);
  total_ = compressed_.size();
}

std::optional<std::uint64_t> PageStream::EventPosition(const std::optional<std::uint32_t>& at_300) const {
  if (!at_300) return std::nullopt;
  const std::uint64_t line = static_cast<std::uint64_t>(*at_300) * window_.format.y_res / 300;
  const std::uint64_t page_line = line > window_.format.top_lines ? line - window_.format.top_lines : 0;
  const std::uint64_t at = page_line * window_.line_bytes * sides_;
  if (at >= total_) return std::nullopt;  // beyond what the window reads
  return at;
}

void PageStream::Fill(std::uint8_t* out, std::uint64_t from, std::uint32_t count) {
  if (!compressed_.empty()) {
    std::memcpy(out, compressed_.data() + from, count);
    return;
  }
  const std::uint64_t line_bytes = window_.line_bytes;
  while (count > 0) {
    const std::uint64_t unit = from / line_bytes;  // one line of one side
    const std::uint64_t offset = from % line_bytes;
    if (static_cast<std::int64_t>(unit) != cached_unit_) {
      const auto page_line = static_cast<std::uint32_t>(unit / sides_);
      Side side = Side::Front;
      if (window_.sides == SideLayout::RearOnly) side = Side::Rear;
      if (window_.sides == SideLayout::Duplex && unit % 2 == 1) side = Side::Rear;
      if (window_.ycc != YccTransfer::None) {
        RenderYccHalf(side, page_line);
      } else if (background_) {
        const std::vector<std::uint8_t> line = BackgroundLine(window_.format, side);
        std::copy(line.begin(), line.end(), line_.begin());
      } else {
        RenderLine(window_.format, sheet_.id, side, page_line, line_.data());
      }
      cached_unit_ = static_cast<std::int64_t>(unit);
    }
    const auto part = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, line_bytes - offset));
    std::memcpy(out, line_.data() + offset, part);
    out += part;
    from += part;
    count -= part;
  }
}

void PageStream::RenderYccHalf(Side side, std::uint32_t page_line) {
  const std::size_t rgb_bytes = LineBytes(window_.format);
  pair_lines_.resize(2 * rgb_bytes);
  const std::uint32_t first = page_line - page_line % 2;
  for (std::uint32_t i = 0; i < 2; ++i) {
    std::uint8_t* rgb = pair_lines_.data() + i * rgb_bytes;
    if (background_) {
      const std::vector<std::uint8_t> line = BackgroundLine(window_.format, side);
      std::copy(line.begin(), line.end(), rgb);
    } else {
      RenderLine(window_.format, sheet_.id, side, first + i, rgb);
    }
  }
  std::vector<std::uint8_t> pair(YccPairBytes(window_.ycc, window_.format.pixels));
  EncodeYccPair(window_.ycc, pair_lines_.data(), pair_lines_.data() + rgb_bytes, window_.format.pixels, pair.data());
  const std::size_t half = page_line % 2 == 0 ? 0 : window_.line_bytes;
  std::copy(pair.begin() + static_cast<std::ptrdiff_t>(half),
            pair.begin() + static_cast<std::ptrdiff_t>(half + window_.line_bytes), line_.begin());
}

PageStream::Chunk PageStream::Read(std::uint8_t* out, std::uint32_t size) {
  Chunk chunk;
  if (jammed_) {
    std::memset(out, 0, size);
    chunk.condition = conditions::kJam;
    chunk.jam = true;
    return chunk;
  }
  if (unplug_at_ && *unplug_at_ < position_ + size) {
    // The cable comes out during this transfer: none of it reaches the host,
    // and the sheet stays where it stopped.
    std::memset(out, 0, size);
    chunk.unplugged = true;
    return chunk;
  }
  if (page_end_held_) {
    // The page ended with the read that reported the skew.
    page_end_held_ = false;
    ended_ = true;
    std::memset(out, 0, size);
    chunk.condition = conditions::kEndOfPage;
    return chunk;
  }
  std::uint64_t limit = total_;
  if (!side_ends_.empty()) {
    // A JPEG side's page ends where its data ends; the next read starts the next side.
    for (const std::uint64_t end : side_ends_) {
      if (end > position_) {
        limit = end;
        break;
      }
    }
  }
  const bool jam_here = jam_at_ && *jam_at_ < position_ + size;
  if (jam_here) limit = std::max(position_, *jam_at_);
  const auto valid = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, limit - position_));
  Fill(out, position_, valid);
  std::memset(out + valid, 0, size - valid);
  const std::uint64_t end = position_ + size;
  position_ += valid;
  chunk.valid = valid;

  if (jam_here) {
    jammed_ = true;
    chunk.condition = conditions::kJam;
    chunk.jam = true;
    return chunk;
  }
  const bool multifeed_here = multifeed_at_ && !multifeed_reported_ && *multifeed_at_ < end;
  const std::uint64_t start = position_ - valid;
  status_words_.clear();
  for (const std::uint32_t mark : sheet_.spec.page_marks) {
    if (mark > start && mark <= end) status_words_.push_back(static_cast<std::uint32_t>(mark - start));
  }
  if (!status_words_.empty()) {
    chunk.condition = sheet_.spec.marks_with_starts ? kPageStartsAndEnds : kPageEnds;
    if (valid < size) ended_ = true;
    return chunk;
  }
  if (valid < size) {
    if (!multifeed_here && skew_at_ && !skew_reported_ && *skew_at_ < position_) {
      // No sense pairs a skew with a page end (a whole JPEG side is one such
      // read): the skew goes with the read that carries it, the page end with
      // the next read.
      skew_reported_ = true;
      page_end_held_ = true;
      chunk.condition = conditions::kSkew;
      return chunk;
    }
    ended_ = true;
    chunk.condition = multifeed_here ? conditions::kEndOfPageMultifeed : conditions::kEndOfPage;
    chunk.multifeed = multifeed_here;
    multifeed_reported_ = multifeed_reported_ || multifeed_here;
    return chunk;
  }
  if (multifeed_here) {
    multifeed_reported_ = true;
    chunk.condition = conditions::kMultifeed;
    chunk.multifeed = true;
  } else if (skew_at_ && !skew_reported_ && *skew_at_ < end) {
    skew_reported_ = true;
    chunk.condition = conditions::kSkew;
  }
  return chunk;
}

std::uint32_t PageStream::TakeStatusWord() {
  if (status_words_.empty()) return 0;
  const std::uint32_t word = status_words_.front();
  status_words_.pop_front();
  return word;
}

}  // namespace pw::simscanner
