// Decoding bitmap 201's cells and icon group 202's 48 × 48 image into icon pictures.
#include "presentation.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/com/com_error.h"
#include "platform/resources/resource_module.h"

namespace pw::qppw5150 {

namespace {

namespace res = platform;

// The standard numeric resource types: 3 holds one icon image, 14 an icon group that lists its
// images by size and depth.
constexpr res::ResourceType kIconResource = res::ResourceType::Number(3);
constexpr res::ResourceType kIconGroupResource = res::ResourceType::Number(14);
// Side of one bitmap cell in pixels; bitmap 201 must be exactly two cells wide and one cell high,
// 72 × 36.
constexpr std::int32_t kCell = 36;

// Copies sizeof(T) bytes at any alignment in host byte order; the caller checks that offset plus
// sizeof(T) lies inside data.
template <typename T>
T ReadAt(std::span<const std::byte> data, std::size_t offset) {
  T value{};
  std::memcpy(&value, data.data() + offset, sizeof value);
  return value;
}

struct InfoHeader {
  std::int32_t width, height;
  std::uint16_t bits;
};

// Accepts only a 40-byte info header (its size field at offset 0 must be 40) and takes width,
// height and bit count from offsets 4, 8 and 14; callers read pixels from offset 40, straight
// after it.
std::optional<InfoHeader> Header(std::span<const std::byte> data) {
  if (data.size() < 40 || ReadAt<std::uint32_t>(data, 0) != 40) return std::nullopt;
  return InfoHeader{ReadAt<std::int32_t>(data, 4), ReadAt<std::int32_t>(data, 8), ReadAt<std::uint16_t>(data, 14)};
}

// A cell of the 24-bit bitmap, with white as the transparent colour.
std::optional<std::vector<std::uint32_t>> BitmapCell(std::span<const std::byte> data, std::uint32_t index) {
  const auto header = Header(data);
  if (!header || header->bits != 24 || header->width != 2 * kCell || header->height != kCell) return std::nullopt;
  // Rows are padded to four bytes: 72 × 3 = 216 is already a multiple of four, so the check below
  // needs 40 + 216 × 36 = 7816 bytes.
  const std::size_t stride = (static_cast<std::size_t>(header->width) * 3 + 3) / 4 * 4;
  if (data.size() < 40 + stride * kCell) return std::nullopt;
  std::vector<std::uint32_t> pixels(kCell * kCell);
  for (std::int32_t y = 0; y < kCell; ++y) {
    const std::size_t row = 40 + stride * static_cast<std::size_t>(kCell - 1 - y);  // bottom-up
    for (std::int32_t x = 0; x < kCell; ++x) {
      // Index 0 reads columns 0 to 35 and index 1 columns 36 to 71 of the stored row.
      const std::size_t at = row + 3 * static_cast<std::size_t>(index * kCell + x);
      // Stored bytes run blue, green, red, so this gives 0x00RRGGBB; white becomes 0 (fully
      // transparent) and every other colour gets alpha 0xFF.
      const std::uint32_t rgb = std::to_integer<std::uint32_t>(data[at]) |
                                std::to_integer<std::uint32_t>(data[at + 1]) << 8 |
                                std::to_integer<std::uint32_t>(data[at + 2]) << 16;
      pixels[static_cast<std::size_t>(y * kCell + x)] = rgb == 0xFFFFFF ? 0 : 0xFF000000u | rgb;
    }
  }
  return pixels;
}

// The 48 × 48 32-bit image of the icon group.
std::optional<std::vector<std::uint32_t>> Icon48(const res::ResourceModule& module) {
  const auto group = module.Find(kIconGroupResource, kIconGroupScanner);
  // The group starts with a 6-byte header whose count sits at offset 4, followed by 14-byte
  // entries; three entries need 48 bytes.
  if (!group || group->size() < 6) return std::nullopt;
  const std::uint16_t count = ReadAt<std::uint16_t>(*group, 4);
  if (group->size() < 6 + 14u * count) return std::nullopt;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 14u * i;
    // Entry bytes 0 and 1 are width and height, offset 6 the bit count and offset 12 the id of the
    // icon image.
    const auto width = std::to_integer<std::uint8_t>((*group)[entry]);
    const auto height = std::to_integer<std::uint8_t>((*group)[entry + 1]);
    const auto bits = ReadAt<std::uint16_t>(*group, entry + 6);
    if (width != 48 || height != 48 || bits != 32) continue;
    const auto image = module.Find(kIconResource, ReadAt<std::uint16_t>(*group, entry + 12));
    if (!image) return std::nullopt;
    const auto header = Header(*image);
    // An icon image's header gives twice the real height (colour rows plus mask rows), hence 96;
    // only the 48 × 48 × 4 = 9216 colour bytes after the header are read and the mask is ignored.
    if (!header || header->width != 48 || header->height != 96 || header->bits != 32) return std::nullopt;
    if (image->size() < 40 + 48u * 48u * 4u) return std::nullopt;
    std::vector<std::uint32_t> pixels(48 * 48);
    for (std::size_t y = 0; y < 48; ++y) {
      for (std::size_t x = 0; x < 48; ++x) {
        // Rows are stored bottom-up, so output row y comes from stored row 47 − y.
        pixels[y * 48 + x] = ReadAt<std::uint32_t>(*image, 40 + ((47 - y) * 48 + x) * 4);
      }
    }
    return pixels;
  }
  // No entry of the group is 48 × 48 at 32 bits.
  return std::nullopt;
}

}  // namespace

// The out pointer is cleared first so every failure leaves it null; indexes other than 2 take a
// cell of the bitmap at 36 pixels.
HRESULT MakePresentation(std::uint32_t index, IPicture** picture) {
  *picture = nullptr;
  const res::ResourceModule module = res::ResourceModule::Self();
  std::optional<std::vector<std::uint32_t>> pixels;
  std::int32_t size = kCell;
  if (index == 2) {
    pixels = Icon48(module);
    size = 48;
  } else if (const auto bitmap = module.Find(res::kBitmapResource, kBitmapScanner)) {
    pixels = BitmapCell(*bitmap, index);
  }
  if (!pixels) return com::E_FAIL;
  // The decoded pixels are moved into a square picture of size × size.
  return com::CatchAtBoundary([&] {
    *picture = com::MakeIconPicture(size, size, std::move(*pixels)).Detach();
    return com::S_OK;
  });
}

}  // namespace pw::qppw5150
