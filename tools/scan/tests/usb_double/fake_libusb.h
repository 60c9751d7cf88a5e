// A test double of libusb-1.0 linked into a test program: one PW5150 on a pretend bus, carried by a simulated scanner, that can be unplugged and plugged back, and a switch for a foreign holder of its interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace pw::scan::testing {

// The scanner the pretend bus shows (vendor F0E5, product 5150, this serial),
// whose bulk and control transfers go to the installed device at `carrier_path`
// (a simulated scanner installed under another product id, so that the two
// paths differ).
void PlugFakeUsbScanner(const std::string& serial, const std::string& carrier_path);
// The scanner leaves the bus: handles opened so far answer LIBUSB_ERROR_NO_DEVICE
// from now on, even once it is back.
void UnplugFakeUsbScanner();
// The same scanner comes back as another device of the bus.
void ReplugFakeUsbScanner();

// Another program holds the interface: every claim answers LIBUSB_ERROR_BUSY
// until released.
void SetForeignHolder(bool holds);
// The same for `hold`, starting when the scanner has been asked for its
// `image_reads`-th image block (READ(10) of data type 0).
void HoldAfterImageReads(std::uint32_t image_reads, std::chrono::milliseconds hold);
// Claims refused so far.
std::uint32_t RefusedClaims();

}  // namespace pw::scan::testing
