// Writing the calibration image and gain dumps.
#include "calibration/calibration_dumps.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "debug_log/debug_log.h"

namespace pw::engine {

// Headers are copied from the struct's own bytes, so the fields land in host order. This assertion
// makes that the little-endian order the header declares.
static_assert(std::endian::native == std::endian::little, "the dump headers are written in host order");

namespace {

void WriteDump(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  DeleteDumpFile(name);
  AppendDumpFile(name, bytes.data(), bytes.size());
}

// This appends the raw bytes of the packed header, 44 bytes with no padding.
void AppendHeader(std::vector<std::uint8_t>& out, const CaliDumpHeader& header) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&header);
  out.insert(out.end(), bytes, bytes + sizeof header);
}

CaliDumpHeader BlankHeader() {
  CaliDumpHeader header{};
  std::memcpy(header.magic, "CALI", 4);
  return header;
}

}  // namespace

void DumpCalibrationImage(const CalibrationFormat& format, const ShadingLayout& layout, const std::uint8_t* image) {
  char text[128];
  const int length = std::snprintf(text, sizeof text, "CaliRaw\nbyte per pixel = %i\nWidth = %i\nLength = %i\n",
                                   static_cast<int>(layout.bytes_per_sample), static_cast<int>(layout.width),
                                   static_cast<int>(format.lines));
  WriteDump("CaliRaw.txt", std::vector<std::uint8_t>(text, text + length));
  WriteDump("Cali.Raw", std::vector<std::uint8_t>(image, image + layout.image_bytes));

  const std::uint32_t channels = layout.per_channel ? 3 : 1;
  // Samples per line are split across two 16-bit fields. For example, width 30000 gives 90000,
  // which is stored as low 24464 and high 1.
  const std::uint32_t samples_per_line = layout.width * 3;  // one-channel data is written three times
  CaliDumpHeader header = BlankHeader();
  header.channels = 3;
  header.bits_per_sample = layout.bytes_per_sample == 2 ? 16 : 8;
  // For per-channel data the lines are shared among three channels. For example, L = 24 gives 8
  // lines in the header, while one-channel data with L = 8 keeps 8.
  header.lines = static_cast<std::uint16_t>(format.lines / channels);
  header.width = static_cast<std::uint16_t>(layout.width);
  header.samples_per_line_low = static_cast<std::uint16_t>(samples_per_line);
  header.bytes_per_channel_line = static_cast<std::uint16_t>(layout.width * layout.bytes_per_sample);
  // One-channel data is written three times, so the byte count triples.
  header.data_bytes = layout.image_bytes * (layout.per_channel ? 1 : 3);
  header.flags = layout.per_channel ? format.flags : 1;
  header.samples_per_line_high = static_cast<std::uint16_t>(samples_per_line >> 16);
  // A bad_alloc from reserve or insert lands here. Cali.Raw and CaliRaw.txt were written before
  // this point and stay in place.
  try {
    std::vector<std::uint8_t> file;
    file.reserve(sizeof header + header.data_bytes);
    AppendHeader(file, header);
    if (layout.per_channel) {
      file.insert(file.end(), image, image + layout.image_bytes);
    } else {
      for (std::uint32_t i = 0; i < layout.image_bytes; ++i) file.insert(file.end(), 3, image[i]);
    }
    WriteDump("CaliH.Raw", file);
  } catch (const std::bad_alloc&) {
    // No room for the three-channel copy: that one file is left out.
  }
}

// A plane is one channel's gains, two bytes per pixel.
void DumpShadingGains(const ShadingLayout& layout, const std::vector<std::uint8_t>& table, bool three_planes) {
  const std::size_t plane = 2u * layout.width;
  CaliDumpHeader header = BlankHeader();
  header.channels = 3;
  header.bits_per_sample = 16;
  header.lines = 1;
  header.width = static_cast<std::uint16_t>(layout.width);
  // Three-plane tables count 3 x width samples per line; otherwise the single plane is repeated,
  // giving 6 x width.
  header.samples_per_line_low = static_cast<std::uint16_t>((three_planes ? 3 : 6) * layout.width);
  header.bytes_per_channel_line = static_cast<std::uint16_t>(plane);
  header.data_bytes = three_planes ? 2 * layout.samples : 6 * layout.width;
  header.flags = 0;
  header.samples_per_line_high = static_cast<std::uint16_t>((3 * layout.width) >> 16);
  try {
    std::vector<std::uint8_t> file;
    AppendHeader(file, header);
    // Here `table` must hold three consecutive planes. Each plane gets its own file, and CaliF.Raw
    // receives the whole table after the header.
    if (three_planes) {
      const char* names[] = {"CaliR.Raw", "CaliG.Raw", "CaliB.Raw"};
      for (std::size_t c = 0; c < 3; ++c) {
        WriteDump(names[c], std::vector<std::uint8_t>(table.begin() + c * plane, table.begin() + (c + 1) * plane));
      }
      file.insert(file.end(), table.begin(), table.end());
    } else {
      WriteDump("CaliR.Raw", std::vector<std::uint8_t>(table.begin(), table.begin() + plane));
      // The single plane is copied three times into CaliF.Raw, to stand in for three channels.
      for (int copy = 0; copy < 3; ++copy) file.insert(file.end(), table.begin(), table.begin() + plane);
    }
    WriteDump("CaliF.Raw", file);
  } catch (const std::bad_alloc&) {
    // Dumps never fail a calibration.
  }
}

}  // namespace pw::engine
