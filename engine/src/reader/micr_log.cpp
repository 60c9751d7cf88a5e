// The MICR record in the debug log.
#include "reader/micr_log.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "debug_log/debug_log.h"
#include "scan/job_packet.h"

namespace pw::engine {

void LogMicrData(const std::uint8_t* record, const std::uint8_t* characters) {
  // The first two 4-byte fields of the record are copied with memcpy, so the record needs no
  // alignment, and are read in host byte order.
  std::uint32_t record_no = 0;
  std::uint32_t font_type = 0;
  std::memcpy(&record_no, record, 4);
  std::memcpy(&font_type, record + 4, 4);
  LogMessage(1, "AP get micr data ");
  LogMessage(1, "RecordNo=%d", static_cast<int>(record_no));
  LogMessage(1, "FontType=%d", static_cast<int>(font_type));
  // Below debug level 1, only the three header lines are logged.
  if (DebugLevel() < 1) return;
  LogMessage(1, "Dump micr data");
  constexpr std::uint32_t kPerLine = 16;
  // Each row holds 16 hex fields of three characters, then 16 characters in which only ASCII
  // letters and digits show and the rest are '.'. That is 16*3+16+1 = 65 bytes with the NUL. Each
  // snprintf's NUL is overwritten by the next field.
  for (std::uint32_t row = 0; row < kMicrDataSize; row += kPerLine) {
    char line[kPerLine * 3 + kPerLine + 1];
    char* at = line;
    for (std::uint32_t i = 0; i < kPerLine; ++i) at += std::snprintf(at, 4, "%02X ", characters[row + i]);
    for (std::uint32_t i = 0; i < kPerLine; ++i) {
      const unsigned char c = characters[row + i];
      *at++ = std::isalnum(c) && c < 0x80 ? static_cast<char>(c) : '.';
    }
    *at = '\0';
    LogMessage(1, "%s", line);
  }
}

}  // namespace pw::engine
