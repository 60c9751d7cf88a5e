// pw5150-isis-scan: an ISIS host application's batch from the simulated scanner through CORVANE, written as PNG pages.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "isishost/batch_scan.h"
#include "isishost/isis_host.h"
#include "isishost/simulated_site.h"
#include "platform/dylib/module.h"
#include "platform/dylib/search_path.h"
#include "png_file.h"
#include "simscanner/device_options.h"
#include "simscanner/sheet.h"
#include "simscanner/sim_server.h"

namespace {

using namespace pw::isis;

constexpr const char* kUsage =
    "usage: pw5150-isis-scan [--sheets N] [--duplex] [--kind grey|lineart|halftone|colour]\n"
    "                        [--dpi N] [--width PIXELS] [--length LINES] [--out FOLDER]\n"
    "Scans a batch of N sheets (default 2) from a simulated PW5150 through the ISIS driver\n"
    "and writes page-001.png ... into FOLDER (default ./isis-pages). Without PW5150_ROOT the\n"
    "run keeps its registry and device state in a fresh folder below /tmp.\n";

struct Options {
  std::uint32_t sheets = 2;
  BatchOptions batch;
  std::filesystem::path out = "isis-pages";
};

bool Number(const char* text, std::int32_t low, std::int32_t high, std::int32_t& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool Parse(int argc, char** argv, Options& o) {
  o.batch.scan_type = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    std::int32_t n = 0;
    if (arg == "--duplex") {
      o.batch.scan_type = 4;
    } else if (arg == "--sheets" && value && Number(value, 1, 500, n)) {
      o.sheets = static_cast<std::uint32_t>(n);
      ++i;
    } else if (arg == "--dpi" && value && Number(value, 50, 1200, n)) {
      o.batch.dpi = n;
      ++i;
    } else if (arg == "--width" && value && Number(value, 1, 20000, n)) {
      o.batch.width = n;
      ++i;
    } else if (arg == "--length" && value && Number(value, 1, 20000, n)) {
      o.batch.length = n;
      ++i;
    } else if (arg == "--out" && value) {
      o.out = value;
      ++i;
    } else if (arg == "--kind" && value) {
      const std::string kind = value;
      ++i;
      if (kind == "grey") o.batch.kind = BatchKind::Grey;
      else if (kind == "lineart") o.batch.kind = BatchKind::LineArt;
      else if (kind == "halftone") o.batch.kind = BatchKind::Halftone;
      else if (kind == "colour") o.batch.kind = BatchKind::Colour;
      else return false;
    } else {
      return false;
    }
  }
  o.batch.halftone = "Dither 1";
  return true;
}

// A library in the installed library folder beside this program's folder, else
// where the build tree put it: both relative to this program, so that no build
// folder is written into an installed file.
std::filesystem::path LibraryPath(const char* file_name, const char* in_build) {
  const std::filesystem::path here = pw::dylib::ExecutablePath().parent_path();
  const std::filesystem::path installed = (here / PW5150_LIBRARIES_FROM_BINDIR / file_name).lexically_normal();
  std::error_code error;
  if (std::filesystem::is_regular_file(installed, error)) return installed;
  return (here / in_build).lexically_normal();
}

// A private root unless the caller chose one: the run never writes the system's registry.
bool PrepareRoot() {
  if (std::getenv("PW5150_ROOT") != nullptr) return true;
  std::string folder = (std::filesystem::temp_directory_path() / "pw5150-isis-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return false;
  return ::setenv("PW5150_ROOT", folder.c_str(), 1) == 0;
}

int Run(const Options& o) {
  std::error_code error;
  std::filesystem::create_directories(o.out, error);
  if (error) {
    std::fprintf(stderr, "cannot make %s: %s\n", o.out.c_str(), error.message().c_str());
    return 1;
  }
  pw::simscanner::DeviceOptions device;
  device.serial = "ISISSCAN";
  device.warmup_reads = 0;
  pw::simscanner::SimServer server(device);
  server.LoadSheets(std::vector<pw::simscanner::SheetSpec>(o.sheets));
  InstallSimulatedDevice(device.serial, "0000", "PW5150");
  WriteDriverLabels("[English]\nHALFTONE0=None\nHALFTONE1=Dither 1\nHALFTONE2=Dither 2\nDIFFUSION1=Diffusion 1\n");
  LinkEngineIntoSystemFolder(LibraryPath(PW5150_ENGINE_FILE, PW5150_ENGINE_IN_BUILD));
  pw::dylib::PrependSearchFolder(LibraryPath(PIXDFLTN_FILE, PIXDFLTN_IN_BUILD).parent_path());

  IsisHost host(LibraryPath(CORVANE_FILE, CORVANE_IN_BUILD));
  if (const std::int32_t r = host.Load(); r != 0) {
    std::fprintf(stderr, "the driver did not load: %d\n", ErrorCode(r));
    return 1;
  }
  if (const std::int32_t r = host.StartDriver(); r != 0) {
    std::fprintf(stderr, "the driver did not start: ISIS error %d\n", ErrorCode(r));
    host.EndDriver();
    return 1;
  }
  const BatchResult result = ScanBatch(host, o.batch);
  host.EndDriver();
  int written = 0;
  for (std::size_t i = 0; i < result.pages.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03zu.png", i + 1);
    const std::string why = WritePagePng(result.pages[i], o.out / name);
    if (!why.empty()) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    std::printf("%s  %u x %u\n", (o.out / name).c_str(), result.pages[i].pixels, result.pages[i].lines);
    ++written;
  }
  if (result.error != 0) {
    // The host's own refusals (a size outside the zone) answer -1, the driver's an ISIS result.
    std::fprintf(stderr, "the batch stopped at the %s: %d\n", result.failed.c_str(),
                 result.error == -1 ? -1 : ErrorCode(result.error));
    return 1;
  }
  std::printf("%d pages\n", written);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!PrepareRoot()) {
    std::fputs("cannot make a private root folder\n", stderr);
    return 1;
  }
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
