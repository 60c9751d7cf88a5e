// The README's scan: the chosen scanner, what the stack reports of it, and a duplex batch written as PNG pages.
#include "scan_command.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>
#include <unistd.h>

#include "bus_name.h"
#include "device_layer_report.h"
#include "driver_session.h"
#include "engine_binding.h"
#include "engine_location.h"
#include "engine_report.h"
#include "inproc_hal_scan.h"
#include "installed_scanner.h"
#include "lld_session.h"
#include "page_folder.h"
#include "page_writer.h"
#include "platform/root.h"
#include "run_leftovers.h"
#include "scan_interrupt.h"
#include "scan_progress.h"
#include "scan_session.h"
#include "scan_shared_objects.h"
#include "service_copy.h"
#include "simscanner/device_options.h"
#include "simulated_device.h"
#include "stall_watchdog.h"

namespace pw::scan {

namespace {

// Longer than any step of a healthy scan takes, the lamp's warm-up included.
constexpr std::chrono::seconds kStallLimit{60};

// Long enough for the driver to answer a cancel and let the scanner go; a
// step that takes longer is cut short.
constexpr std::chrono::seconds kInterruptGrace{3};

[[noreturn]] void GiveUp() {
  const std::uint32_t pages = RunLeftovers::Process().EndRun();
  std::fflush(stdout);
  std::fprintf(stderr, "pw5150-scan: the scan made no progress for %lld seconds; giving up (%s)\n",
               static_cast<long long>(kStallLimit.count()), RunLeftovers::Process().KeptPages(pages).c_str());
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

// Removes the folders this command made when no page went into them, on every way out.
struct RunEnd {
  RunEnd() = default;
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;
  ~RunEnd() { RunLeftovers::Process().EndRun(); }
};

// Whether the device layer still finds the scanner on its bus (or its simulator serving).
bool Attached(const std::string& path) {
  stillimage::DeviceInterface device;
  return stillimage::FindDeviceInterface(path, device) && stillimage::ProbeStatus(device) == stillimage::NodeStatus::Started;
}

// The scanner of this run: an installed one, or the built-in simulated one
// served and installed while the run lasts.
struct Target {
  std::unique_ptr<SimulatedDevice> simulated;
  std::string path;
  std::string instance;  // an installed scanner's device instance ("0000")
  stillimage::UsbAddress address;
};

Target ChooseScanner(const ScanOptions& options) {
  Target target;
  if (options.UsesInstalledScanner()) {
    const stillimage::DeviceInterface device = FindInstalledScanner(options.device);
    target.path = device.path;
    target.address = device.address;
    target.instance = device.instance;
    std::cout << "Installed scanner " << device.address.serial << " (" << stillimage::BackendName(device.backend)
              << ", instance " << device.instance << ").\n";
    return target;
  }
  target.simulated = std::make_unique<SimulatedDevice>(options);
  target.path = target.simulated->path();
  target.address = {simscanner::kVendorId, simscanner::kProductId, options.serial};
  std::cout << "Simulated PW5150 running with " << options.sheets << " sheet(s) in its feeder.\n";
  return target;
}

// The system's registry and object folders are root's to install in: an
// ordinary account's built-in simulator needs a root of its own.
void RefuseSystemFoldersForSimulator(const ScanOptions& options) {
  const char* root = std::getenv("PW5150_ROOT");
  if (options.UsesInstalledScanner() || (root != nullptr && root[0] != '\0') || ::geteuid() == 0) return;
  throw std::runtime_error(
      "the built-in simulated scanner needs a registry of its own: run it with PW5150_ROOT set to a folder you "
      "own (for example PW5150_ROOT=~/pw5150-sim pw5150-scan), or scan an installed scanner with --device SERIAL");
}

std::filesystem::path NewRunFolder(std::vector<std::filesystem::path>& made) {
  try {
    return MakeRunFolder(&made);
  } catch (const std::filesystem::filesystem_error& failure) {
    throw std::runtime_error("cannot make a folder for the pages under " + failure.path1().string() + " (" +
                             failure.code().message() + "): choose one with --output FOLDER");
  }
}

int Scan(const ScanOptions& options, StallWatchdog& watchdog, const ScanInterrupt& interrupt) {
  RefuseSystemFoldersForSimulator(options);
  // The pages' folder is settled before anything starts: one that holds pages is refused.
  const RunEnd run_end;
  RunLeftovers& leftovers = RunLeftovers::Process();
  std::vector<std::filesystem::path> made;
  const std::filesystem::path folder = options.output.empty() ? NewRunFolder(made) : options.output;
  const std::string refused = PrepareFolder(folder, &made);
  leftovers.AddMadeFolders(made);
  leftovers.SetPageFolder(folder);
  if (!refused.empty()) {
    std::cerr << "pw5150-scan: " << refused << "\n";
    return 1;
  }

  const Target target = ChooseScanner(options);
  // One root holds both under PW5150_ROOT; an installed stack keeps its
  // named objects apart, under /run.
  const std::filesystem::path registry = platform::AreaFolder(platform::Area::Registry).parent_path();
  const std::filesystem::path objects = platform::AreaFolder(platform::Area::Objects);
  if (objects.parent_path() == registry) {
    std::cout << "Registry and objects under " << registry << "\n";
  } else {
    std::cout << "Registry under " << registry << ", named objects under " << objects << "\n";
  }
  if (!PrintDeviceLayerReport(target.path)) return 1;

  // An installed scanner that a registered HAL service copy serves is reached
  // through that copy, as the service's clients reach it: the copy holds the
  // scanner, and its lock objects are the service account's alone. A JPEG
  // scan has no way through the HAL and opens the scanner through the engine.
  const std::optional<com::CLSID> service_copy =
      options.UsesInstalledScanner() && options.settings.mode != ColorMode::Jpeg ? RegisteredServiceCopy(target.instance)
                                                                               : std::nullopt;
  std::optional<EngineBinding> binding;
  std::optional<DriverSession> session;
  if (!service_copy) {
    const std::filesystem::path engine_file = EngineLibraryPath();
    std::cout << "Engine driver " << engine_file.string() << "\n";
    binding.emplace(engine_file);
    session.emplace(binding->calls());
    const std::string address =
        UsbDeviceAddress(target.address.vendor_id, target.address.product_id, target.address.serial);
    // An account that may not make the objects the scanner's users share needs root's.
    if (const std::string missing = MissingSharedObjects(target.path); !missing.empty()) {
      std::fprintf(stderr, "pw5150-scan: %s\n", missing.c_str());
      return 1;
    }
    std::printf("\nSelecting %s through the engine.\n", address.c_str());
    std::fflush(stdout);
    // Opened first, the list comes from the engine's own: a scanner that another
    // program is scanning with is waited for once, and then named as in use.
    session->OpenScanner(address);
    PrintDeviceList(binding->calls());
    PrintScannerReport(binding->calls());
    watchdog.Feed();
  }

  // The low-level driver's settings offer no compressed pages, so a JPEG scan
  // keeps the engine session it has; every other scan goes through the driver,
  // which opens an engine session of its own.
  const bool through_lld = !service_copy && options.settings.mode != ColorMode::Jpeg;
  // With a bus to reach the HAL service on (pw5150.sh starts one), the
  // simulator's scan goes through the in-process HAL and the service.
  const char* bus = std::getenv("PW5150_BUS_ADDRESS");
  const bool through_hal = through_lld && !options.UsesInstalledScanner() && bus != nullptr && bus[0] != '\0';
  const std::filesystem::path lld_file = through_lld ? LldLibraryPath() : std::filesystem::path();
  if (through_lld) {
    session->Terminate();
    std::cout << "Low-level driver " << lld_file.string() << "\n";
  }
  const std::string copy_text = service_copy ? "the in-process HAL (PW5150IP), D-Bus and the scanner's HAL service copy (" +
                                                   hal::bus::BusNameOf(*service_copy) + ")"
                                             : std::string();
  std::printf("\nScanning the feeder through %s, both sides, %s, %u dpi, letter, into %s\n",
              service_copy  ? copy_text.c_str()
              : through_hal ? "the in-process HAL (PW5150IP), D-Bus and the HAL service (PW5150HS)"
              : through_lld ? "the low-level driver's Control and Read"
                            : "the engine's exports",
              ModeName(options.settings.mode), static_cast<unsigned>(options.settings.dpi), folder.c_str());
  std::fflush(stdout);
  // Pages are encoded as their lines arrive; the progress shows each as it lands on disk.
  ScanProgress progress(stdout, ::isatty(STDOUT_FILENO) == 1);
  std::atomic<std::uint32_t> pages_written{0};
  PageWriter pages(folder, [&](const PageStart& page, const std::string& name, std::uint32_t lines,
                                std::uintmax_t bytes) {
    ++pages_written;
    progress.PageWritten(name, page.width, lines, bytes);
    watchdog.Feed();
  });
  StopOnSignal writer(interrupt, pages);
  const ReadProgress on_read = [&watchdog](std::uint64_t) { watchdog.Feed(); };
  BatchResult result =
      service_copy  ? ScanBatchThroughServiceCopy(*service_copy, options.settings, writer, on_read)
      : through_hal ? ScanBatchThroughInProcessHal(InprocHalLibraryPath(), BufferClassesLibraryPath(), target.path,
                                                   options.settings, writer, on_read)
      : through_lld ? ScanBatchThroughLld(lld_file, target.path, options.settings, writer, on_read)
                    : ScanBatch(binding->calls(), options.settings, writer, on_read);
  progress.Done();
  // The caller tells what an interrupted run kept.
  if (interrupt.signal() != 0) return 1;
  for (const std::string& notice : result.notices) std::printf("  note: %s\n", notice.c_str());

  if (!result.ok) {
    const bool gone = !result.disconnected.empty() && !Attached(target.path);
    const std::string& failure = gone ? result.disconnected : result.failure;
    std::cerr << "pw5150-scan: the scan stopped: " << failure << "\n";
    if (pages_written > 0) std::cerr << "pw5150-scan: " << pages_written << " page(s) written to " << folder.string() << "\n";
    return 1;
  }
  std::printf("\n%u page(s) of %u sheet(s) written to %s\n", pages_written.load(), pages_written / 2, folder.c_str());
  return 0;
}

}  // namespace

int RunScanCommand(const ScanOptions& options) {
  // First: every thread started after it leaves the stop signals to it.
  ScanInterrupt interrupt(kInterruptGrace);
  StallWatchdog watchdog(kStallLimit, GiveUp);
  int status = 1;
  try {
    status = Scan(options, watchdog, interrupt);
  } catch (const std::exception& failure) {
    if (interrupt.signal() == 0) std::cerr << "pw5150-scan: " << failure.what() << "\n";
  }
  interrupt.Finished();
  // A signal that came while the run ended on its own still ends it as interrupted.
  if (const int signal = interrupt.signal(); signal != 0) status = ReportInterrupted(signal);
  return status;
}

}  // namespace pw::scan
