// pw5150-buttonscan: the button-scan application stand-in; waits for a scanner button and scans through the hardware module.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "buttonscanapp/button_signals.h"
#include "buttonscanapp/hardware_modules.h"
#include "buttonscanapp/scan_job.h"
#include "buttonscanapp/status_text.h"
#include "cli/command_line.h"
#include "platform/com/activation.h"
#include "platform/com/server_exports.h"
#include "platform/dylib/library.h"
#include "platform/text.h"
#if PW_BUTTONSCAN_PNG
#include "page_folder.h"
#include "png_writer.h"
#endif

using namespace pw;
using namespace pw::buttonscanapp;

namespace {

constexpr const char* kUsage =
    "usage: pw5150-buttonscan [--register MODULE] [--once] [--wait MS] [--pages FOLDER]\n"
    "  waits for a button press on the selected scanner and scans the feeder\n"
    "  --register M  registers the hardware module M (an absolute path) first, as its installer would\n"
    "  --once        stop after one job\n"
    "  --wait MS     give up when no press came within MS milliseconds (default: wait on)\n"
    "  --pages DIR   where the pages go (default: a new folder under the scans folder); a folder\n"
    "                that already holds pages is refused before the wait\n";

// DllRegisterServer of the module at `path`.
bool Register(const char* path) {
  if (path[0] != '/') {
    std::fprintf(stderr, "%s: give the module's absolute path\n", path);
    return false;
  }
  // The library stays loaded only while `module` lives, which spans the entry point's call; a
  // library that will not load and one without DllRegisterServer are both reported as not a
  // hardware module.
  dylib::Library module = dylib::Library::Open(path);
  const auto entry = module.IsLoaded() ? module.Function<com::DllRegisterServerFunction>("DllRegisterServer") : nullptr;
  if (entry == nullptr) {
    std::fprintf(stderr, "%s: not a hardware module\n", path);
    return false;
  }
  const com::HRESULT hr = entry();
  if (hr != com::S_OK) {
    // StatusText names a failed registration's HRESULT as such, because it has bit 31 set and bit
    // 30 clear.
    std::fprintf(stderr, "%s: registration failed: %s\n", path, StatusText(static_cast<std::uint32_t>(hr)).c_str());
  }
  return hr == com::S_OK;
}

#if PW_BUTTONSCAN_PNG
void WritePage(const std::filesystem::path& folder, Page&& page) {
  // Only 8-bit pages with at least one line and a stride no narrower than the width are written;
  // any other page is reported and dropped, and the job goes on with the next one.
  if (page.pixel_bits != 8 || page.stride < page.width || page.lines <= 0) {
    std::fprintf(stderr, "page %d: %d-bit pages are not written\n", page.number, page.pixel_bits);
    return;
  }
  scan::ScannedPage out;
  // A sheet of 0 or less is written as sheet 1.
  out.sheet = static_cast<std::uint32_t>(page.sheet > 0 ? page.sheet : 1);
  out.side = page.side == 0 ? scan::PageSide::Front : scan::PageSide::Rear;
  // A resolution outside 1..65535 becomes 0, the value Page uses for none given.
  const auto dpi = [](std::int32_t value) {
    return static_cast<std::uint16_t>(value > 0 && value <= 0xFFFF ? value : 0);
  };
  out.x_dpi = dpi(page.x_dpi);
  out.y_dpi = dpi(page.y_dpi);
  out.width = static_cast<std::uint32_t>(page.width);
  // The height is the smaller of the reported lines and the whole lines the bytes hold: 1000 lines
  // reported, stride 850 and 425000 bytes give 500 rows.
  out.height = static_cast<std::uint32_t>(std::min<std::size_t>(page.lines, page.bytes.size() / page.stride));
  out.bytes_per_pixel = 1;
  out.pixels = std::make_unique<std::uint8_t[]>(out.LineBytes() * out.height);
  // Each row takes LineBytes() bytes from the start of its source line, stepping by the stride, so
  // the output rows lie packed.
  for (std::uint32_t y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.get() + out.LineBytes() * y, page.bytes.data() + static_cast<std::size_t>(page.stride) * y,
                out.LineBytes());
  }
  // A written page's path goes to stdout and a failure to stderr; neither stops the job.
  const auto path = folder / scan::PageFileName(out.sheet, out.side);
  const std::string error = scan::WritePng(out, path);
  if (error.empty()) {
    std::printf("%s\n", path.c_str());
  } else {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  bool once = false;
  // -1 stands for no --wait and turns into an endless wait in the loop below.
  std::int64_t wait = -1;
  std::string pages;
  std::string module_path;
  cli::CommandLine command_line;
  command_line.Flag("--once", [&] { once = true; })
      .Option("--wait", [&](const std::string& v) { return cli::ReadNumber(v, 0, 0x7FFFFFFF, wait); })
      .Option("--register", [&](const std::string& v) { return cli::ReadText(v, module_path); })
      .Option("--pages", [&](const std::string& v) { return cli::ReadText(v, pages); });
  // When Finish yields an exit code, the program ends with it before any registration or scanning.
  if (const auto done = cli::Finish(command_line.Parse(argc, argv), "pw5150-buttonscan", kUsage, std::cout, std::cerr)) {
    return *done;
  }
  // Registration comes before the look-up, so that a module registered here is found by
  // FindHardwareModules below.
  if (!module_path.empty() && !Register(module_path.c_str())) return 1;
#if PW_BUTTONSCAN_PNG
  // A named folder is checked before the wait, so that nobody presses a button for nothing.
  if (!pages.empty()) {
    if (const std::string why = scan::PrepareFolder(pages); !why.empty()) {
      std::fprintf(stderr, "pw5150-buttonscan: %s\n", why.c_str());
      return 1;
    }
  }
#endif
  com::CoInitializeEx(nullptr, com::COINIT_APARTMENTTHREADED);
  const auto modules = FindHardwareModules();
  if (modules.empty()) {
    std::fprintf(stderr, "no hardware module is registered (register libQPPW5150.so first)\n");
    return 1;
  }
  // Only the first module found is used, even when several are registered.
  const auto module = CreateHardwareModule(modules.front());
  if (!module) {
    std::fprintf(stderr, "the hardware module cannot be created\n");
    return 1;
  }
  ScanJob job(*module);
  ModuleFacts facts;
  if (!job.Select(facts)) {
    std::fprintf(stderr, "no scanner of the module is attached\n");
    return 1;
  }
  // A name that cannot be converted becomes empty, and the signal names are then built from an
  // empty friendly name.
  const std::string name = platform::Utf16ToUtf8(facts.selected).value_or("");
  ButtonSignals signals(name);
  if (!signals.ok()) {
    std::fprintf(stderr, "the button signalling objects cannot be made: %s\n", signals.problem().c_str());
    return 1;
  }
  std::printf("waiting for a button on \"%s\"\n", name.c_str());
  std::fflush(stdout);
  for (;;) {
    // Without --wait, 0xFFFFFFFF is passed; with it, ReadNumber has bounded the value to
    // 0..0x7FFFFFFF milliseconds.
    const auto press = signals.Wait(wait < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(wait));
    // A timeout ends the program with 1 even without --once.
    if (!press) {
      std::fprintf(stderr, "no button was pressed\n");
      return 1;
    }
    std::printf("%s button (function %d)\n", press->channel.c_str(), press->function);
    PageSink sink;
#if PW_BUTTONSCAN_PNG
    std::filesystem::path folder;
    try {
      // Without --pages each press gets a new run folder; with it, every press writes to the named
      // folder.
      folder = pages.empty() ? scan::MakeRunFolder() : std::filesystem::path(pages);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    if (const std::string why = scan::PrepareFolder(folder); !why.empty()) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    // The sink captures `folder` by reference, which holds because it is used only within this
    // iteration's Run.
    sink = [&](Page&& page) { WritePage(folder, std::move(page)); };
#else
    sink = [](Page&& page) { std::printf("page %d side %d: %zu bytes\n", page.number, page.side, page.bytes.size()); };
#endif
    const std::uint32_t status = job.Run(press->channel, sink);
    if (status != 0) std::fprintf(stderr, "the scan failed: %s\n", StatusText(status).c_str());
    // Without --once the loop waits for the next press, even after a failed job.
    if (once) return status == 0 ? 0 : 1;
  }
}
