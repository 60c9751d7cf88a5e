// pw5150-isis-scan: an ISIS host application's batch from the simulated scanner through CORVANE, written as PNG pages.
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/command_line.h"
#include "isishost/batch_scan.h"
#include "isishost/isis_host.h"
#include "isishost/simulated_site.h"
#include "page_folder.h"
#include "page_png.h"
#include "platform/dylib/module.h"
#include "platform/dylib/search_path.h"
#include "simscanner/device_options.h"
#include "simscanner/sheet.h"
#include "simscanner/sim_server.h"

namespace {

using namespace pw::isis;

constexpr const char* kUsage =
    "usage: pw5150-isis-scan [--sheets N] [--duplex] [--kind grey|lineart|halftone|colour]\n"
    "                        [--dpi N] [--width PIXELS] [--length LINES] [--out FOLDER]\n"
    "Scans a batch of N sheets (default 2) from a simulated PW5150 through the ISIS driver\n"
    "and writes page-001.png ... into FOLDER (default ./isis-pages). --dpi takes what the\n"
    "driver offers (100 to the scanner's optical resolution). Without PW5150_ROOT the run\n"
    "keeps its registry and device state in a folder below /tmp that it removes at the end.\n";

struct Options {
  std::uint32_t sheets = 2;
  BatchOptions batch;
  std::filesystem::path out = "isis-pages";
};

pw::cli::CommandLine Arguments(Options& o) {
  pw::cli::CommandLine line;
  line.Flag("--duplex", [&o] { o.batch.scan_type = 4; })
      .Option("--sheets", [&o](const std::string& v) { return pw::cli::ReadNumber(v, 1, 500, o.sheets); })
      .Option("--dpi", [&o](const std::string& v) {
        // Only the driver knows which resolutions it offers (ResolutionOffered
        // says so for any number): here a number is all that is asked for.
        if (pw::cli::ReadNumber(v, INT32_MIN, INT32_MAX, o.batch.dpi).empty()) return std::string();
        return "takes a resolution in dots per inch, not '" + v + "'";
      })
      .Option("--width", [&o](const std::string& v) { return pw::cli::ReadNumber(v, 1, 20000, o.batch.width); })
      .Option("--length", [&o](const std::string& v) { return pw::cli::ReadNumber(v, 1, 20000, o.batch.length); })
      .Option("--out", [&o](const std::string& v) {
        std::string text;
        std::string error = pw::cli::ReadText(v, text);
        if (error.empty()) o.out = text;
        return error;
      })
      .Option("--kind", [&o](const std::string& v) {
        static const BatchKind kKinds[] = {BatchKind::Grey, BatchKind::LineArt, BatchKind::Halftone, BatchKind::Colour};
        std::size_t index = 0;
        std::string error = pw::cli::ReadChoice(v, {"grey", "lineart", "halftone", "colour"}, index);
        if (error.empty()) o.batch.kind = kKinds[index];
        return error;
      });
  return line;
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

// A private root unless the caller chose one, so that the run never writes the
// system's registry; the folder goes when the run ends, whatever its outcome.
class PrivateRoot {
 public:
  PrivateRoot() = default;
  PrivateRoot(const PrivateRoot&) = delete;
  PrivateRoot& operator=(const PrivateRoot&) = delete;
  ~PrivateRoot() {
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  bool Prepare() {
    if (std::getenv("PW5150_ROOT") != nullptr) return true;
    std::string folder = (std::filesystem::temp_directory_path() / "pw5150-isis-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return false;
    folder_ = folder;
    return ::setenv("PW5150_ROOT", folder.c_str(), 1) == 0;
  }

 private:
  std::filesystem::path folder_;
};

// A message to the user, named as the program's.
[[gnu::format(printf, 1, 2)]] void Complain(const char* format, ...) {
  std::fputs("pw5150-isis-scan: ", stderr);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

// The output folder, made for the run when missing (with the parents it
// lacks) and taken away again when the run wrote nothing into it (a refused
// resolution or size), as the scan client does with its own.
class OutputFolder {
 public:
  explicit OutputFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder() { pw::scan::RemoveEmptyFolders(made_); }

  // An empty text, or why the folder cannot be made.
  std::string Make() { return pw::scan::MakeFolders(folder_, made_); }

 private:
  std::filesystem::path folder_;
  std::vector<std::filesystem::path> made_;
};

// The driver's resolution range, as a host application reads it before offering one.
bool ResolutionOffered(IsisHost& host, std::int32_t dpi) {
  const auto range = host.tags().RangeOf(282);
  if (!range || (dpi >= (*range)[0] && dpi <= (*range)[1])) return true;
  Complain("--dpi %d: the driver offers %lld to %lld dpi", dpi,
               static_cast<long long>((*range)[0]), static_cast<long long>((*range)[1]));
  return false;
}

int Run(const Options& o) {
  OutputFolder out(o.out);
  if (const std::string unmade = out.Make(); !unmade.empty()) {
    Complain("%s", unmade.c_str());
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
    Complain("the driver did not load: %d", ErrorCode(r));
    return 1;
  }
  if (const std::int32_t r = host.StartDriver(); r != 0) {
    Complain("the driver did not start: ISIS error %d", ErrorCode(r));
    host.EndDriver();
    return 1;
  }
  if (!ResolutionOffered(host, o.batch.dpi)) {
    host.EndDriver();
    return 2;
  }
  // Each page is encoded as its data arrives: no page is ever held whole.
  PngPages pages(o.out, [](const std::filesystem::path& file, std::uint32_t pixels, std::uint32_t lines) {
    std::printf("%s  %u x %u\n", file.c_str(), pixels, lines);
  });
  const BatchResult result = ScanBatch(host, o.batch, &pages);
  host.EndDriver();
  if (result.error != 0) {
    // The host's own refusals (a size outside the zone) and the page files answer -1, the driver an ISIS result.
    if (result.error == -1) {
      Complain("the batch stopped: %s", result.failed.c_str());
    } else {
      Complain("the batch stopped at the %s: ISIS error %d", result.failed.c_str(), ErrorCode(result.error));
    }
    return 1;
  }
  std::printf("%u pages\n", result.page_count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.batch.scan_type = 3;
  options.batch.halftone = "Dither 1";
  const pw::cli::ParseResult parsed = Arguments(options).Parse(argc, argv);
  if (const auto code = pw::cli::Finish(parsed, "pw5150-isis-scan", kUsage, std::cout, std::cerr)) return *code;
  PrivateRoot root;
  if (!root.Prepare()) {
    Complain("cannot make a private root folder");
    return 1;
  }
  try {
    return Run(options);
  } catch (const std::exception& e) {
    Complain("%s", e.what());
    return 1;
  }
}
