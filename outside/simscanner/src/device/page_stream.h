// The image bytes of one scanned sheet, as READ(10) data type 0 hands them out.
//
// Duplex data interleaves one line of each side (front line, rear line, ...), the
// layout announced by INQUIRY bytes 142..143. A YCC window sends each side's lines
// in encoded pairs, cut into halves of the window's line size for the interleave. A sheet shorter than the window ends
// with a page end whose information field is the count of valid bytes in that read; when
// that read also meets a skew, it reports the skew and the page end comes with the next read.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "device/jpeg_page.h"
#include "device/paper_path.h"
#include "device/scan_window.h"
#include "device/sense.h"

namespace pw::simscanner {

class PageStream {
 public:
  PageStream(const ScanWindow& window, const LoadedSheet& sheet);
  // The empty paper path behind the document: every line of each side is that
  // side's background line, for as many lines as the window asks.
  explicit PageStream(const ScanWindow& window);
  // A JPEG window: each side's page compressed with `tables`, front then rear,
  // each ending with its own page end (inside the transfer that holds its last byte).
  PageStream(const ScanWindow& window, const LoadedSheet& sheet, const JpegTables& tables);

  struct Chunk {
    std::uint32_t valid = 0;            // bytes of image; the rest of the transfer is 0
    std::optional<Condition> condition; // reported with the transfer
    bool multifeed = false;             // the condition includes a multifeed
    bool jam = false;
    bool unplugged = false;             // the cable came out: nothing of the transfer reaches the host
  };
  // Fills `out` (`size` bytes) from the current position.
  Chunk Read(std::uint8_t* out, std::uint32_t size);

  // The status word of READ(10) data type 0x42: the next page mark of the last
  // block that held marks, as an offset into that block; 0 when none is left.
  std::uint32_t TakeStatusWord();

  std::uint32_t sheet_id() const { return sheet_.id; }
  bool ended() const { return ended_; }
  bool skewed() const { return skew_reported_; }
  std::uint64_t total_bytes() const { return total_; }

 private:
  std::optional<std::uint64_t> EventPosition(const std::optional<std::uint32_t>& at_300) const;
  void Fill(std::uint8_t* out, std::uint64_t from, std::uint32_t count);
  // line_ = half `page_line % 2` of the encoded pair that holds page_line.
  void RenderYccHalf(Side side, std::uint32_t page_line);

  ScanWindow window_;
  LoadedSheet sheet_;
  std::uint32_t sides_ = 1;
  std::uint64_t total_ = 0;  // valid bytes of the whole stream
  std::uint64_t position_ = 0;
  std::optional<std::uint64_t> jam_at_, multifeed_at_, skew_at_, unplug_at_;
  bool multifeed_reported_ = false;
  bool skew_reported_ = false;
  bool page_end_held_ = false;  // a skew took the page end's read; the next read ends the page
  bool ended_ = false;
  bool jammed_ = false;
  std::deque<std::uint32_t> status_words_;
  std::int64_t cached_unit_ = -1;
  std::vector<std::uint8_t> line_;
  std::vector<std::uint8_t> pair_lines_;  // YCC windows: the two RGB lines of a pair
  bool background_ = false;
  std::vector<std::uint8_t> compressed_;  // JPEG windows: the sides' pages, one after the other
  std::vector<std::uint64_t> side_ends_;  // JPEG windows: where each side's page ends in it
};

}  // namespace pw::simscanner
