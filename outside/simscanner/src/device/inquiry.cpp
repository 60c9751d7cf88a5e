// The INQUIRY bytes of the simulated PW5150. Every byte the host reads is chosen here,
// with the reason beside it; bytes not named are 0 (feature absent).
#include "device/inquiry.h"

#include <cstring>

#include "device/big_endian.h"

namespace pw::simscanner {

std::array<std::uint8_t, kInquirySize> BuildInquiry() {
  std::array<std::uint8_t, kInquirySize> q{};
  q[0] = 0x06;  // peripheral device type: scanner
  q[2] = 0x02;
  q[3] = 0x02;
  q[4] = kInquirySize - 5;  // additional length: the whole 160 bytes
  std::memcpy(&q[8], "MARLOWE ", 8);
  std::memcpy(&q[16], "PW5150          ", 16);
  std::memcpy(&q[32], "1.00", 4);
  q[36] = 0x20;  // image kind (bits 4..6): colour; the host also offers grey and line art from it
  q[38] = 6;     // maximum resolution 600 dpi (× 100)
  q[39] = 0xE0;  // 0x80 no transparency unit; 0x40; 0x20 separate maximum resolutions below
  for (int at : {40, 42, 44, 46}) PutBe16(&q[at], 600);  // grey X/Y, colour X/Y
  // 0x01 X and Y resolutions may differ (the host scans 300 x 200 from the feeder);
  // 0x02 the window and 0x04 the gamma tables stay set between sheets; 0x40 buttons.
  q[50] = 0x47;
  // Pixel counts per line must be multiples of these: colour, grey, 4-bit grey,
  // line art, halftone, error diffusion.
  q[54] = 4;
  q[55] = 4;
  q[56] = 8;
  q[57] = 8;
  q[58] = 8;
  q[59] = 8;
  q[60] = 0x43;  // three channels; 0x40 asks the host to check bit depths against byte 61
  q[61] = 0x92;  // bit depths 1 (0x80), 8 (0x10) and 16 (0x02)
  q[62] = 0xC4;  // sources: flatbed 0x80, feeder front 0x40, feeder both sides 0x04
  q[63] = 5;     // halftone patterns
  q[64] = 6;     // the pattern number that selects error diffusion
  for (int k = 0; k < 5; ++k) q[65 + k] = static_cast<std::uint8_t>(k + 1);
  PutBe16(&q[81], kScanAreaWidth);
  PutBe16(&q[83], kFlatbedLength);
  PutBe16(&q[85], kAdfMaxWidth);
  PutBe16(&q[87], kAdfMaxLength);
  PutBe16(&q[89], 600);  // optical resolution
  q[91] = 0x80;          // gamma tables of 256 8-bit entries
  q[92] = kButtonCount;  // two front-panel buttons (codes 2 and 3)
  q[94] = 0x04;          // scan-length tuning words (data types 0x95, 0x96)
  q[95] = 0x04;          // the device collects background lines with every page
  q[128] = 0x08;         // tagged transfers (data type 0xD2)
  q[129] = 0x08;         // JPEG pages (modes 7 to 11), tables by data type 0x8B
  PutBe24(&q[130], kAdfHardMaxLength);
  PutBe16(&q[142], 1);   // duplex data interleaves one line of each side
  q[149] = 0x05;         // power-saving (0x04) and power-off (0x01) timers
  q[156] = 0x0C;         // calibration data presence can be asked (data type 0xAD byte 25)
  q[157] = 0x08;         // a skew angle is kept per sheet (data type 0xAD, qualifier 4)
  return q;
}

}  // namespace pw::simscanner
