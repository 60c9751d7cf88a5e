// The rules a ScanParameter must pass, as a table of records against one device's INQUIRY data.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "job/scan_parameter_check.h"
#include "model/inquiry_view.h"
#include "model/scanner_family.h"

namespace pw::engine {
namespace {

using Inquiry = std::array<std::uint8_t, kInquiryCacheSize>;

// Scanner family built from {0}; it is passed unchanged as the model to every
// FindScanParameterFault call.
class CheckModel : public CScannerFamily {
 public:
  CheckModel() : CScannerFamily({0}) {}
};

// A device that scans every depth and source at up to 600 dpi, with JPEG,
// intelligent multifeed and different X/Y resolutions; pixel multiples of 4
// for grey and colour and 8 for line art.
Inquiry CapableDevice() {
  // Value-initialised, so every byte not set below reads 0 for each record until its change sets
  // it.
  Inquiry q{};
  q[38] = 6;
  q[50] = 0x01;
  q[54] = 4;
  // The grey page's pixel bound: the table's pixel records act on this byte, where 2480 = 4 × 620
  // passes, 2481 leaves 1 over and fails, and 0 turns the bound off.
  q[55] = 4;
  q[56] = 8;
  q[57] = 8;
  q[58] = 8;
  q[59] = 8;
  // The 'depth not reported' record zeroes this byte, after which the 8-bit grey page fails its
  // depth check.
  q[60] = 0x40;
  q[61] = 0xFE;
  q[62] = 0xFC;
  q[129] = 0x08;
  q[133] = 0x02;
  return q;
}

// A4 grey from the feeder's front side at 300 dpi.
ScanParameter GreyPage() {
  // Zero-initialised, so CompressionArgument, ExtScanParam, HiWordLineNum and
  // IntelligentMultiFeedStyle start at 0 and each record sets only what it tests.
  ScanParameter p{};
  // A4 at 300 dpi: 210 mm / 25.4 × 300 ≈ 2480 pixels and 297 mm gives ≈ 3508 lines; 3508 is even,
  // which the YCC records pass with, while 3507 fails.
  p.PixelNum = 2480;
  p.LineNum = 3508;
  p.ScanMode = 2;
  p.ScanMethod = 1;
  p.BitPerPixel = 8;
  p.XRes = p.YRes = 300;
  return p;
}

// One table record: change turns the passing baseline into the case under test, and fault is the
// exact message FindScanParameterFault must return.
struct Case {
  const char* name;
  std::function<void(ScanParameter&, Inquiry&)> change;
  const char* fault;  // null: the record passes
};

void ColourJpeg(ScanParameter& p) {
  p.ScanMode = 7;
  p.BitPerPixel = 24;
}
// YCC at 24 bits with bit 0x40 of q[128] set; without that bit the check stops at 'Not support R2
// YCC', so the later YCC rules are reached only through this helper.
void SupportedYcc(ScanParameter& p, Inquiry& q) {
  p.ScanMode = 6;
  p.BitPerPixel = 24;
  q[128] |= 0x40;
}

// Each record moves a passing page past one rule, so the message expected is the first rule that
// fails. JPEG quality passes at 100 and 128 to 131 but fails at 101 and 132; HiWordLineNum 0x8000
// over LineNum 0 makes 0x80000000, past 31 bits; both words at 0xFFFF mark an unknown length, so
// YCC passes despite the odd low word; ExtScanParam 0x2000 or 0x0800 alone fails for colour JPEG
// duplex, while 0x2800 passes for grey.
const Case kCases[] = {
    {"grey page passes", [](ScanParameter&, Inquiry&) {}, nullptr},
    {"mode 5", [](ScanParameter& p, Inquiry&) { p.ScanMode = 5; }, "Unknown scan mode"},
    {"mode 12", [](ScanParameter& p, Inquiry&) { p.ScanMode = 12; }, "Unknown scan mode"},
    {"depth not reported", [](ScanParameter&, Inquiry& q) { q[60] = 0; },
     "Device does not support this scan mode or bit per pixel."},
    {"colour depth without its bit", [](ScanParameter& p, Inquiry& q) { p.ScanMode = 3; p.BitPerPixel = 24; q[61] &= ~0x10; },
     "Device does not support this scan mode or bit per pixel."},
    {"colour bits not a multiple of 3", [](ScanParameter& p, Inquiry&) { p.ScanMode = 4; p.BitPerPixel = 16; },
     "Device does not support this scan mode or bit per pixel."},
    {"YCC unsupported", [](ScanParameter& p, Inquiry&) { p.ScanMode = 6; p.BitPerPixel = 24; }, "Not support R2 YCC"},
    {"YCC compressed", [](ScanParameter& p, Inquiry& q) { SupportedYcc(p, q); p.CompressionArgument = 1; },
     "Not support R2 YCC compression argument"},
    {"YCC 4-bit depth needs no depth bit", [](ScanParameter& p, Inquiry& q) { SupportedYcc(p, q); p.BitPerPixel = 12; q[61] &= ~0x40; },
     nullptr},
    {"JPEG unsupported", [](ScanParameter& p, Inquiry& q) { ColourJpeg(p); q[129] = 0; }, "Not support D2 JPEG"},
    {"colour JPEG at 8 bits", [](ScanParameter& p, Inquiry&) { ColourJpeg(p); p.BitPerPixel = 8; },
     "Not supported BitsPerPixel for D2 JPEG(Color mode)"},
    {"gray JPEG at 24 bits", [](ScanParameter& p, Inquiry&) { p.ScanMode = 11; p.BitPerPixel = 24; },
     "Not supported BitsPerPixel for D2 JPEG(Gray mode)"},
    {"JPEG quality 100", [](ScanParameter& p, Inquiry&) { ColourJpeg(p); p.CompressionArgument = 100; }, nullptr},
    {"JPEG quality 101", [](ScanParameter& p, Inquiry&) { ColourJpeg(p); p.CompressionArgument = 101; },
     "Not support D2 Jpeg compression argument"},
    {"JPEG quality 128", [](ScanParameter& p, Inquiry&) { ColourJpeg(p); p.CompressionArgument = 128; }, nullptr},
    {"JPEG quality 131", [](ScanParameter& p, Inquiry&) { ColourJpeg(p); p.CompressionArgument = 131; }, nullptr},
    {"JPEG quality 132", [](ScanParameter& p, Inquiry&) { ColourJpeg(p); p.CompressionArgument = 132; },
     "Not support D2 Jpeg compression argument"},
    {"method 6", [](ScanParameter& p, Inquiry&) { p.ScanMethod = 6; }, "Device does not support this scan method"},
    {"flatbed on a feeder-only device", [](ScanParameter& p, Inquiry& q) { p.ScanMethod = 0; q[62] = 0x04; },
     "Device does not support this scan method"},
    {"duplex on a duplex device", [](ScanParameter& p, Inquiry& q) { p.ScanMethod = 4; q[62] = 0x04; }, nullptr},
    {"above the device's resolution", [](ScanParameter& p, Inquiry&) { p.YRes = 601; p.XRes = 601; },
     "Resolution exceed device's resolution"},
    {"X/Y differ without support", [](ScanParameter& p, Inquiry& q) { p.YRes = 200; q[50] = 0; },
     "Device does not support X/Y resolution different"},
    {"X/Y differ with support", [](ScanParameter& p, Inquiry&) { p.YRes = 200; }, nullptr},
    {"pixels off the multiple", [](ScanParameter& p, Inquiry&) { p.PixelNum = 2481; }, "Pixel boundary is error"},
    {"pixel multiple 0 sets no bound", [](ScanParameter& p, Inquiry& q) { p.PixelNum = 2481; q[55] = 0; }, nullptr},
    {"YCC odd line count", [](ScanParameter& p, Inquiry& q) { SupportedYcc(p, q); p.LineNum = 3507; }, "Line boundary is error"},
    {"YCC unknown length", [](ScanParameter& p, Inquiry& q) { SupportedYcc(p, q); p.LineNum = p.HiWordLineNum = 0xFFFF; },
     nullptr},
    {"duplex line count above 31 bits", [](ScanParameter& p, Inquiry&) { p.ScanMethod = 4; p.LineNum = 0; p.HiWordLineNum = 0x8000; },
     "Line count is too large"},
    {"duplex unknown length", [](ScanParameter& p, Inquiry&) { p.ScanMethod = 4; p.LineNum = p.HiWordLineNum = 0xFFFF; },
     nullptr},
    {"simplex-flow duplex continuous", [](ScanParameter& p, Inquiry&) { ColourJpeg(p); p.ScanMethod = 4; p.ExtScanParam = 0x2000; },
     "Device Duplex mode in simplex flow --> Can not do duplex continuous scan"},
    {"simplex-flow duplex both sides", [](ScanParameter& p, Inquiry&) { ColourJpeg(p); p.ScanMethod = 4; p.ExtScanParam = 0x0800; },
     "Device Duplex mode in simplex flow --> Can not transfer both side in duplex mode"},
    {"interleaved duplex both sides", [](ScanParameter& p, Inquiry&) { p.ScanMethod = 4; p.ExtScanParam = 0x2800; }, nullptr},
    {"stop and continue on multifeed", [](ScanParameter& p, Inquiry&) { p.ExtScanParam = 0x0408; },
     "Set Continue Scan and Stop Scan if multi feed. Logic Error"},
    {"intelligent multifeed unsupported", [](ScanParameter& p, Inquiry& q) { p.IntelligentMultiFeedStyle = 1; q[133] = 0; },
     "Firmware does not support intelligent multi feed but AP set it."},
    {"intelligent multifeed's other bits", [](ScanParameter& p, Inquiry& q) { p.IntelligentMultiFeedStyle = 4; q[133] = 0; },
     nullptr},
};

// Each record starts from fresh copies of GreyPage and CapableDevice, so no change carries into
// the next record.
TEST(ScanParameterCheck, RulesInOrder) {
  const CheckModel model;
  for (const Case& c : kCases) {
    ScanParameter p = GreyPage();
    Inquiry q = CapableDevice();
    c.change(p, q);
    // The case's own INQUIRY copy is bound for exactly one check and unbound before q goes out of
    // scope at the end of the iteration.
    BindInquiryCache(q.data());
    const char* fault = FindScanParameterFault(p, q.data(), model);
    BindInquiryCache(nullptr);
    // EXPECT_STREQ counts two null pointers as equal, so a passing record needs the check to
    // return null; the record's name marks which one failed.
    EXPECT_STREQ(fault, c.fault) << c.name;
  }
}

}  // namespace
}  // namespace pw::engine
