// The raw page dump's TIFF header.
#include "settings/raw_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/unique_fd.h"
#include "settings/trace_file.h"
#include "support/util/c_locale.h"

namespace pw::isis {
namespace {

// Every field is written as little-endian bytes, which matches the "II" byte-order mark at the
// start of the header. The header fills all 192 bytes, so the pixel data that is appended later
// starts exactly at the strip offset given in tag 273.
constexpr std::size_t kHeaderSize = 192;

// Writes the low byte first, keeping only bits 0–15 of the value.
void Put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

// Samples per pixel, bits per sample, and the TIFF photometric value (1 is BlackIsZero, 2 is RGB).
struct Layout {
  std::uint32_t samples, bits, photometric;
};

// By image kind, as the host names it (3, 5, 7) or as the page set-up
// renumbers it (4, 6, 8), which is what a page's data message passes.
Layout LayoutOf(std::uint32_t kind) {
  // The paired cases give the same layout. For example, kind 4 is laid out like kind 3 as 8-bit
  // RGB. Kinds 0, 1 and any unknown kind fall to the default, which is 1-bit bilevel.
  switch (kind) {
    case 2: return {1, 8, 1};
    case 3:
    case 4: return {3, 8, 2};
    case 5:
    case 6: return {1, 4, 1};
    case 7:
    case 8: return {3, 16, 2};
    default: return {1, 1, 1};
  }
}

}  // namespace

std::filesystem::path RawDumpPath(std::uint32_t page) {
  return SavePathFile(support::FormatStringC("Raw_%04u.tif", page).c_str());
}

std::int32_t WriteRawTiffHeader(const std::filesystem::path& name, std::uint32_t kind, std::uint32_t pixels,
                                std::uint32_t lines, std::uint32_t resolution) {
  const Layout layout = LayoutOf(kind);
  std::array<std::uint8_t, kHeaderSize> header{};
  header[0] = 'I';
  header[1] = 'I';
  Put16(&header[2], 42);
  // The first image directory starts at offset 8, right after the 8-byte header. Its 16-bit entry
  // count sits at bytes 8–9, and its 12-byte entries begin at byte 10.
  Put32(&header[4], 8);
  Put16(&header[8], 13);
  const std::uint32_t bits_per_pixel = layout.samples * layout.bits;
  struct Entry { std::uint16_t tag, type; std::uint32_t count, value; };
  // The TIFF types used are 3 SHORT, 4 LONG and 5 RATIONAL. A value that does not fit in 4 bytes
  // is stored elsewhere and the entry holds its offset instead. That applies to three 16-bit
  // sample sizes (offset 186) and to each resolution rational (offsets 170 and 178). The whole
  // page is one uncompressed strip. Its byte count is lines times bytes per line; for example,
  // 2550-pixel grey with 3300 lines gives 3300 × 2550 = 8,415,000.
  const Entry entries[13] = {
      {254, 4, 1, 0},
      {256, 4, 1, pixels},
      {257, 4, 1, lines},
      {258, 3, layout.samples, layout.samples == 3 ? 186u : layout.bits},
      {259, 3, 1, 1},
      {262, 3, 1, layout.photometric},
      {273, 4, 1, static_cast<std::uint32_t>(kHeaderSize)},
      {277, 3, 1, layout.samples},
      {278, 4, 1, lines},
      {279, 4, 1, lines * (pixels * bits_per_pixel / 8)},
      {282, 5, 1, 170},
      {283, 5, 1, 178},
      {296, 3, 1, 2}};
  // Thirteen entries end at byte 166. The four bytes 166–169 stay zero, which marks "no next
  // directory", so the file has a single image.
  for (std::size_t i = 0; i < 13; ++i) {
    std::uint8_t* at = &header[10 + 12 * i];
    Put16(at, entries[i].tag);
    Put16(at + 2, entries[i].type);
    Put32(at + 4, entries[i].count);
    Put32(at + 8, entries[i].value);
  }
  // Each resolution is stored as the rational resolution/1, with the unit set to inch by tag 296.
  Put32(&header[170], resolution);
  Put32(&header[174], 1);
  Put32(&header[178], resolution);
  Put32(&header[182], 1);
  // The 258 entry points here only when there are three samples. This is three copies of the bit
  // depth, such as 8,8,8 or 16,16,16.
  for (std::size_t i = 0; i < 3; ++i) Put16(&header[186 + 2 * i], layout.bits);
  // O_TRUNC discards any earlier dump of the same page. With O_NOFOLLOW, a symbolic link makes
  // open fail, and the function returns 0.
  const platform::UniqueFd fd(
      ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return 0;
  // A short write counts as failure. UniqueFd closes the file on both paths.
  return ::write(fd.get(), header.data(), header.size()) == static_cast<ssize_t>(header.size()) ? 1 : 0;
}

}  // namespace pw::isis
