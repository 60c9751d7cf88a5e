// The sense key and ASC/ASCQ tables of the scanner.
#include "transport/sense_decoder.h"

#include <array>

namespace pw::engine {

namespace {

struct KeyEntry {
  std::uint8_t key;
  std::uint32_t error;
};

constexpr std::array<KeyEntry, 8> kByKey = {{
    {0, 2999}, {2, 2009}, {3, 2004}, {4, 2004}, {5, 2005}, {6, 2004}, {9, 2004}, {11, 2010},
}};

// Codes first..last give one error, or with `numbered` error + (code - first);
// a table entry replaces the key's result.
struct CodeRange {
  std::uint16_t first;
  std::uint16_t last;
  std::uint32_t error;
  bool numbered = false;
};

constexpr std::array<CodeRange, 31> kByCode = {{
    {0x1502, 0x1502, 3001}, {0x1503, 0x1503, 3002}, {0x1504, 0x1504, 2008}, {0x1A00, 0x1A00, 2005},
    {0x2000, 0x2000, 2005}, {0x2600, 0x2602, 2005}, {0x2C02, 0x2C02, 2005}, {0x4401, 0x4401, 3003},
    {0x4402, 0x4402, 3004}, {0x4403, 0x4403, 2024}, {0x6000, 0x6000, 2007}, {0x6001, 0x6001, 3005},
    {0x6002, 0x6002, 3006}, {0x6200, 0x6200, 2021}, {0x8001, 0x8001, 2013}, {0x8002, 0x8002, 2014},
    {0x8003, 0x8003, 2015}, {0x8004, 0x8004, 2022}, {0x8005, 0x8005, 3101}, {0x8007, 0x8007, 196},
    {0x8009, 0x8009, 2013}, {0x800A, 0x800A, 64001}, {0x800B, 0x800B, 64002}, {0x800C, 0x800C, 64003},
    {0x800D, 0x8010, 3201, true}, {0x8011, 0x8013, 3205, true}, {0x8015, 0x8015, 2027}, {0x8016, 0x801A, 3500, true},
    {0x801C, 0x801C, 2033}, {0x9000, 0x9000, 2001}, {0xA001, 0xA001, 2001},
}};

constexpr std::uint32_t kUnknownCode = 2999;
constexpr std::uint32_t kJamWithPosition = 3300;

}  // namespace

std::uint32_t DecodeSense(const std::uint8_t* sense) {
  const std::uint32_t response = sense[0] & 0x7F;
  if (response != 0x70 && response != 0x7F) return response;

  std::uint32_t error = 0;
  const std::uint8_t key = sense[2] & 0x0F;
  for (const KeyEntry& entry : kByKey) {
    if (entry.key == key) error = entry.error;
  }
  const std::uint16_t code = static_cast<std::uint16_t>(sense[12] << 8 | sense[13]);
  if (code == 0x0000) return error;
  // A jam that names where it happened has its own number per position.
  if (code == 0x8001 && sense[3] != 0) return kJamWithPosition + sense[3];
  for (const CodeRange& range : kByCode) {
    if (code >= range.first && code <= range.last) {
      return range.numbered ? range.error + (code - range.first) : range.error;
    }
  }
  return kUnknownCode;
}

}  // namespace pw::engine
