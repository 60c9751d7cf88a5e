// pw5150-scan: finds the simulated PW5150 through the stack and reports what the stack can do with it.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "engine_binding.h"
#include "engine_report.h"
#include "platform/root.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/stillimage/device_file.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "scan_options.h"
#include "simulated_device.h"

namespace {

const char* SpeedName(pw::stillimage::UsbSpeed speed) {
  switch (speed) {
    case pw::stillimage::UsbSpeed::Low: return "low speed (1.5 Mbit/s)";
    case pw::stillimage::UsbSpeed::Full: return "full speed (12 Mbit/s)";
    case pw::stillimage::UsbSpeed::High: return "high speed (480 Mbit/s)";
    case pw::stillimage::UsbSpeed::Super: return "super speed";
  }
  return "unknown speed";
}

// Opens the device through the device layer alone and prints what that layer sees.
int Report(const std::string& path) {
  std::unique_ptr<pw::stillimage::DeviceFile> file;
  if (const std::uint32_t error = pw::stillimage::OpenDeviceFile(path, file); error != pw::win::ERROR_SUCCESS) {
    std::cerr << "pw5150-scan: cannot open " << path << " (error " << error << ")\n";
    return 1;
  }
  pw::stillimage::DeviceDescriptor descriptor;
  pw::stillimage::PortInfo port;
  if (file->GetDeviceDescriptor(descriptor) != pw::win::ERROR_SUCCESS ||
      file->GetPortInfo(port) != pw::win::ERROR_SUCCESS) {
    std::cerr << "pw5150-scan: the device does not answer\n";
    return 1;
  }
  std::printf("  USB ids      %04X:%04X, release %X.%02X\n", descriptor.vendor_id, descriptor.product_id,
              descriptor.release >> 8, descriptor.release & 0xFF);
  std::printf("  connection   %s\n", SpeedName(port.speed));
  std::printf("  serial       %s\n", pw::platform::Utf16ToUtf8(port.serial).value_or("(not UTF-16)").c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = pw::scan::ParseScanOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "pw5150-scan: " << error << "\n" << pw::scan::kScanUsage;
    return 2;
  }
  if (options->help) {
    std::cout << pw::scan::kScanUsage;
    return 0;
  }
  try {
    pw::scan::SimulatedDevice device(*options);
    std::cout << "Simulated PW5150 running with " << options->sheets << " sheet(s) in its feeder.\n";
    std::cout << "Registry and objects under " << pw::platform::AreaFolder(pw::platform::Area::Registry).parent_path()
              << "\n\nScanners attached:\n";
    int found = 0;
    for (const auto& entry : pw::stillimage::EnumerateDeviceInterfaces(pw::stillimage::Which::Present).devices) {
      ++found;
      std::cout << entry.instance << "  \"" << entry.friendly_name << "\"  " << entry.path << "\n";
      if (entry.path == device.path() && Report(entry.path) != 0) return 1;
    }
    if (found == 0) {
      std::cerr << "pw5150-scan: the device layer finds no scanner\n";
      return 1;
    }
    std::cout.flush();
    const pw::scan::EngineBinding engine(PW5150_ENGINE_LIBRARY);
    if (pw::scan::ReportThroughEngine(engine.calls(), options->serial) != 0) return 1;
    std::cout << "\nThe engine driver cannot scan pages yet: this run stops after reading the scanner's counters.\n";
  } catch (const std::exception& failure) {
    std::cerr << "pw5150-scan: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
