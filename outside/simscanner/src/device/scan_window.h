// The scan window that SET WINDOW gives the simulated PW5150.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "device/sense.h"
#include "simscanner/page_image.h"
#include "simscanner/ycc_transfer.h"

namespace pw::simscanner {

enum class SideLayout : std::uint8_t { FrontOnly, RearOnly, Duplex };

inline constexpr std::uint32_t kUnknownLines = 0xFFFFFF;

struct ScanWindow {
  LineFormat format;                       // pixels, resolution, offsets, pixel kind
  std::uint32_t line_bytes = 0;
  std::uint32_t lines_per_side = 0;        // kUnknownLines: to the end of the sheet
  bool feeder = false;                     // false: flatbed
  SideLayout sides = SideLayout::FrontOnly;
  bool background_only = false;            // a window over the empty paper path
  bool jpeg = false;                       // each side's page goes out as one baseline JPEG
  // Colour lines go out in pairs in this YCC form; line_bytes is then half a
  // pair's bytes, while `format` still describes the RGB lines encoded.
  YccTransfer ycc = YccTransfer::None;
  std::uint8_t background_lines = 0;
};

struct WindowResult {
  std::optional<ScanWindow> window;
  Condition error{};  // when window is empty
};

// Parses the SET WINDOW data: a 6-byte header, the descriptor length (big-endian,
// bytes 6..7) and the descriptor from byte 8. Positions are in 1/1200 inch.
WindowResult ParseWindow(const std::uint8_t* data, std::size_t size);

}  // namespace pw::simscanner
