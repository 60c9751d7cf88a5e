// PNG with stored (uncompressed) deflate blocks: a valid file any viewer opens, written with the CRC and Adler checksums alone.
#include "png_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/unique_fd.h"

namespace pw::isis {
namespace {

// The table is built once, on the first call. Inverting on entry and exit lets a CRC returned
// earlier be passed back to continue over more data.
std::uint32_t Crc(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Big-endian, as PNG stores its lengths, sizes and checksums.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
  Put32(out, static_cast<std::uint32_t>(body.size()));
  // The chunk CRC covers the type and body but not the length, so it starts after the length.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, Crc(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks.
std::vector<std::uint8_t> Stored(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t at = 0;
  // Because the loop runs at least once, an empty input still gets one final block. Each block
  // holds at most 65535 bytes: 70000 bytes become a block of 65535 and a last one of 4465.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    // The first bit marks the last block, and the zero bits after it select a stored block.
    z.push_back(last ? 1 : 0);
    // The length and its complement are little-endian, as deflate requires, unlike PNG's own
    // fields.
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // Adler-32 over the uncompressed bytes, appended big-endian after the last block.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);
  return z;
}

}  // namespace

std::string WritePagePng(const BatchPage& page, const std::filesystem::path& path) {
  if (page.pixels == 0 || page.lines == 0 || page.bytes_per_line == 0) return "the page is empty";
  const bool bilevel = page.bits == 1;
  std::vector<std::uint8_t> raw;
  // Each line takes one extra byte, its filter type, ahead of its samples.
  raw.reserve(static_cast<std::size_t>(page.lines) * (page.bytes_per_line + 1));
  for (std::uint32_t y = 0; y < page.lines; ++y) {
    raw.push_back(0);  // no filter
    const std::uint8_t* line = page.data.data() + static_cast<std::size_t>(y) * page.bytes_per_line;
    for (std::uint32_t x = 0; x < page.bytes_per_line; ++x) {
      // PNG reads only `pixels` bits of each 1-bit line, so the inverted padding bits are ignored.
      raw.push_back(bilevel ? static_cast<std::uint8_t>(~line[x]) : line[x]);  // PNG's 1-bit grey: 0 is black
    }
  }
  std::vector<std::uint8_t> header;
  Put32(header, page.pixels);
  Put32(header, page.lines);
  header.push_back(bilevel ? 1 : 8);              // bit depth
  // Every depth other than 24 bits is written as grey.
  header.push_back(page.bits == 24 ? 2 : 0);      // colour type: RGB or grey
  header.insert(header.end(), {0, 0, 0});         // deflate, adaptive filters, no interlace
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", Stored(raw));
  Chunk(file, "IEND", {});

  // O_EXCL turns an existing file into an error, and O_NOFOLLOW refuses a symbolic link at the
  // path.
  const platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return "cannot create " + path.string();
  std::size_t written = 0;
  // write may take fewer bytes than asked, so the loop continues from where the last call stopped.
  while (written < file.size()) {
    const ssize_t n = ::write(fd.get(), file.data() + written, file.size() - written);
    if (n <= 0) {
      ::unlink(path.c_str());
      return "cannot write " + path.string();
    }
    written += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace pw::isis
