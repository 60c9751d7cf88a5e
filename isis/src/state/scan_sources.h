// ScanSources: which page sources a model's ScanMethod bits offer.
#pragma once

#include <cstdint>

namespace pw::isis {

// The engine decides which sources a scan may use by these masks (flatbed on
// 0xA0, feeder on 0x70, duplex on 0x04), so the driver offers the sources the
// same way. A whole-nibble reading of the bits misses models that report
// 0x40 beside 0x80 (this scanner: 0xC4) and would offer them neither the
// feeder, duplex nor the feeder's page lengths. The page start and the stack
// test read them the same way: only a feeder-only model refuses an empty
// feeder's scan type 0 page, and only a model with both switches to the
// flatbed.
struct ScanSources {
  bool Flatbed = false;
  bool Feeder = false;
  bool Duplex = false;

  bool Both() const { return Flatbed && Feeder; }
  bool FeederOnly() const { return Feeder && !Flatbed; }
  bool FlatbedOnly() const { return Flatbed && !Feeder; }
};

inline ScanSources SourcesOf(std::uint32_t scan_method) {
  return ScanSources{(scan_method & 0xA0) != 0, (scan_method & 0x70) != 0, (scan_method & 0x04) != 0};
}

}  // namespace pw::isis
