// What the still-image device layer sees of the attached scanners, printed before the engine is asked.
#include "device_layer_report.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "platform/stillimage/device_enumerator.h"
#include "platform/stillimage/device_file.h"
#include "platform/stillimage/sim_server_account.h"
#include "platform/text.h"
#include "platform/win_error.h"

namespace pw::scan {

namespace {

const char* SpeedName(stillimage::UsbSpeed speed) {
  switch (speed) {
    case stillimage::UsbSpeed::Low: return "low speed (1.5 Mbit/s)";
    case stillimage::UsbSpeed::Full: return "full speed (12 Mbit/s)";
    case stillimage::UsbSpeed::High: return "high speed (480 Mbit/s)";
    case stillimage::UsbSpeed::Super: return "super speed";
  }
  return "unknown speed";
}

// Opens the device through the device layer alone and prints what that layer sees.
bool PrintDevice(const std::string& path) {
  std::unique_ptr<stillimage::DeviceFile> file;
  // On any code other than ERROR_SUCCESS, `file` is left unused and one of the two messages below
  // is printed instead.
  if (const std::uint32_t error = stillimage::OpenDeviceFile(path, file); error != win::ERROR_SUCCESS) {
    // A non-empty text from DescribeForeignSimulator replaces the bare error number; an empty one
    // falls through to the generic "cannot open" line with the code.
    const std::string foreign = stillimage::DescribeForeignSimulator(path);
    if (!foreign.empty()) {
      std::cerr << "pw5150-scan: " << foreign << "\n";
      return false;
    }
    std::cerr << "pw5150-scan: cannot open " << path << " (error " << error << ")\n";
    return false;
  }
  stillimage::DeviceDescriptor descriptor;
  stillimage::PortInfo port;
  // Both the descriptor and the port info must come back; because || short-circuits, GetPortInfo
  // is not asked when the descriptor already failed.
  if (file->GetDeviceDescriptor(descriptor) != win::ERROR_SUCCESS || file->GetPortInfo(port) != win::ERROR_SUCCESS) {
    std::cerr << "pw5150-scan: the device does not answer\n";
    return false;
  }
  // The release word is split into its high and low bytes, so 0x0102 prints as "1.02": 1 by %X,
  // then 0x02 by %02X.
  std::printf("  USB ids      %04X:%04X, release %X.%02X\n", descriptor.vendor_id, descriptor.product_id,
              descriptor.release >> 8, descriptor.release & 0xFF);
  std::printf("  connection   %s\n", SpeedName(port.speed));
  // The serial is converted from UTF-16; when the conversion gives nothing, the placeholder "(not
  // UTF-16)" is printed in its place.
  std::printf("  serial       %s\n", platform::Utf16ToUtf8(port.serial).value_or("(not UTF-16)").c_str());
  return true;
}

}  // namespace

bool PrintDeviceLayerReport(const std::string& path) {
  std::cout << "\nScanners attached:\n";
  int found = 0;
  // Every present interface is listed, but only the one whose path equals `path` is opened; a
  // failure there ends the report at once with false, and later entries are not listed.
  for (const auto& entry : stillimage::EnumerateDeviceInterfaces(stillimage::Which::Present).devices) {
    ++found;
    std::cout << entry.instance << "  \"" << entry.friendly_name << "\"  " << entry.path << "\n";
    // The listing line is pushed out before PrintDevice writes its details with printf and cerr,
    // so the details follow their line.
    std::cout.flush();
    if (entry.path == path && !PrintDevice(entry.path)) return false;
  }
  // `found` counts listed devices, not matches, so a scanner present at some other path still lets
  // the report return true.
  if (found == 0) {
    std::cerr << "pw5150-scan: the device layer finds no scanner\n";
    return false;
  }
  std::cout.flush();
  return true;
}

}  // namespace pw::scan
