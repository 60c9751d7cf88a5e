// The README's scan: the simulated scanner, what the stack reports of it, and a duplex batch written as PNG pages.
#include "scan_command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "device_layer_report.h"
#include "driver_session.h"
#include "engine_binding.h"
#include "engine_report.h"
#include "lld_session.h"
#include "page_folder.h"
#include "platform/root.h"
#include "png_writer.h"
#include "scan_session.h"
#include "simscanner/device_options.h"
#include "simulated_device.h"
#include "stall_watchdog.h"

namespace pw::scan {

namespace {

// Longer than any step of a healthy scan takes, the lamp's warm-up included.
constexpr std::chrono::seconds kStallLimit{60};

[[noreturn]] void GiveUp() {
  std::fprintf(stderr, "pw5150-scan: the scan made no progress for %lld seconds; giving up\n",
               static_cast<long long>(kStallLimit.count()));
  std::fflush(stdout);
  std::_Exit(1);
}

const char* ModeName(ColorMode mode) {
  switch (mode) {
    case ColorMode::Color: return "colour (24-bit RGB)";
    case ColorMode::Gray: return "gray (8-bit)";
    case ColorMode::Jpeg: return "colour JPEG";
  }
  return "?";
}

// A compressed page goes to disk byte for byte as the scanner sent it.
std::string WriteJpeg(const ScannedPage& page, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(page.pixels.get()), static_cast<std::streamsize>(page.jpeg_bytes));
  out.close();
  return out ? std::string() : "cannot write " + file.string();
}

// Removes the run folder this command made when no page went into it.
void DropIfEmpty(const std::filesystem::path& folder) {
  std::error_code ignored;
  if (std::filesystem::is_empty(folder, ignored)) std::filesystem::remove(folder, ignored);
}

int Scan(const ScanOptions& options, StallWatchdog& watchdog) {
  SimulatedDevice device(options);
  std::cout << "Simulated PW5150 running with " << options.sheets << " sheet(s) in its feeder.\n";
  std::cout << "Registry and objects under " << platform::AreaFolder(platform::Area::Registry).parent_path() << "\n";
  if (!PrintDeviceLayerReport(device.path())) return 1;

  const bool own_folder = options.output.empty();
  const std::filesystem::path folder = own_folder ? MakeRunFolder() : options.output;
  if (const std::string refused = PrepareFolder(folder); !refused.empty()) {
    std::cerr << "pw5150-scan: " << refused << "\n";
    return 1;
  }

  const EngineBinding binding(PW5150_ENGINE_LIBRARY);
  const EngineExports& engine = binding.calls();
  DriverSession session(engine);
  PrintDeviceList(engine);
  const std::string address = UsbDeviceAddress(simscanner::kVendorId, simscanner::kProductId, options.serial);
  std::printf("\nSelecting %s through the engine.\n", address.c_str());
  session.OpenScanner(address);
  PrintScannerReport(engine);
  watchdog.Feed();

  // The low-level driver's settings offer no compressed pages, so a JPEG scan
  // keeps the engine session it has; every other scan goes through the driver,
  // which opens an engine session of its own.
  const bool through_lld = options.settings.mode != ColorMode::Jpeg;
  if (through_lld) session.Terminate();
  std::printf("\nScanning the feeder through %s, both sides, %s, %u dpi, letter, into %s\n",
              through_lld ? "the low-level driver's Control and Read" : "the engine's exports",
              ModeName(options.settings.mode), static_cast<unsigned>(options.settings.dpi), folder.c_str());
  std::fflush(stdout);
  const PageSink write_page = [&folder, &watchdog](ScannedPage&& page) -> std::string {
    const bool jpeg = page.jpeg_bytes != 0;
    const std::string name = PageFileName(page.sheet, page.side, jpeg ? "jpg" : "png");
    if (std::string failed = jpeg ? WriteJpeg(page, folder / name) : WritePng(page, folder / name); !failed.empty()) {
      return failed;
    }
    std::printf("  %s  %u x %u pixels\n", name.c_str(), page.width, page.height);
    std::fflush(stdout);
    watchdog.Feed();
    return {};
  };
  const ReadProgress progress = [&watchdog](std::uint64_t) { watchdog.Feed(); };
  const BatchResult result = through_lld ? ScanBatchThroughLld(PW5150_LLD_LIBRARY, device.path(), options.settings,
                                                               write_page, progress)
                                         : ScanBatch(engine, options.settings, write_page, progress);
  for (const std::string& notice : result.notices) std::printf("  note: %s\n", notice.c_str());

  if (own_folder) DropIfEmpty(folder);
  if (!result.ok) {
    std::cerr << "pw5150-scan: the scan stopped: " << result.failure << "\n";
    if (result.pages > 0) std::cerr << "pw5150-scan: " << result.pages << " page(s) written to " << folder.string() << "\n";
    return 1;
  }
  std::printf("\n%u page(s) of %u sheet(s) written to %s\n", result.pages, result.pages / 2, folder.c_str());
  return 0;
}

}  // namespace

int RunScanCommand(const ScanOptions& options) {
  StallWatchdog watchdog(kStallLimit, GiveUp);
  try {
    return Scan(options, watchdog);
  } catch (const std::exception& failure) {
    std::cerr << "pw5150-scan: " << failure.what() << "\n";
    return 1;
  }
}

}  // namespace pw::scan
