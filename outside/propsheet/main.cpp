// pw5150-properties: shows the scanner's property pages from its panel library, as the device property sheet does.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "device_values.h"
#include "display_check.h"
#include "message_answers.h"
#include "page_script.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "platform/dylib/library.h"
#include "property_sheet.h"

namespace {

using namespace pw;

// Filled by Parse. Parse refuses instance and name together, and refuses actions without a
// screenshot.
struct Options {
  std::optional<int> instance;
  std::u16string name;
  int page = 0;
  QString screenshot;
  std::vector<pw::propsheet::PageAction> actions;
};

constexpr const char* kUsage =
    "usage: pw5150-properties [--instance N | --name TEXT] [--page 0|1] [--screenshot FILE]\n"
    "                         [--set NAME=VALUE | --click NAME]...\n"
    "  --screenshot FILE  grab the sheet as PNG, print the pages' values and close;\n"
    "                     message boxes are printed and answered\n"
    "  --set, --click     change a control or press a button (\"apply\": Apply) before the grab\n";

// Read before Qt starts, so that --help and a wrong argument need no display.
std::optional<int> Parse(int argc, char** argv, Options& options) {
  // This temporary gets the read value; the 0..9999 bound keeps the cast to int exact.
  std::int64_t instance = 0;
  cli::CommandLine command_line;
  command_line
      .Option("--instance",
              [&](const std::string& v) {
                std::string error = cli::ReadNumber(v, 0, 9999, instance);
                // options.instance is set only when the value read, so a bad number leaves it
                // empty and Parse reports the error.
                if (error.empty()) options.instance = static_cast<int>(instance);
                return error;
              })
      .Option("--name",
              [&](const std::string& v) {
                // Converted from the local 8-bit encoding to UTF-16 so that it compares with
                // FriendlyName.
                options.name = QString::fromLocal8Bit(v.c_str()).toStdU16String();
                return v.empty() ? std::string("takes a scanner's friendly name") : std::string();
              })
      .Option("--page", [&](const std::string& v) { return cli::ReadNumber(v, 0, 1, options.page); })
      .Option("--set",
              [&](const std::string& v) {
                // ParseSetAction refuses a text with no '=' or one that begins with '='.
                auto action = propsheet::ParseSetAction(QString::fromLocal8Bit(v.c_str()));
                if (!action) return std::string("takes NAME=VALUE, not '") + v + "'";
                options.actions.push_back(*action);
                return std::string();
              })
      .Option("--click",
              [&](const std::string& v) {
                // A click action has no value; Named later maps "apply" to the Apply button.
                options.actions.push_back({true, QString::fromLocal8Bit(v.c_str()), {}});
                return v.empty() ? std::string("takes a control's name") : std::string();
              })
      .Option("--screenshot", [&](const std::string& v) {
        options.screenshot = QString::fromLocal8Bit(v.c_str());
        return v.empty() ? std::string("takes a file name") : std::string();
      });
  cli::ParseResult result = command_line.Parse(argc, argv);
  // These cross-checks run only when the parse itself succeeded, so --help or an earlier error is
  // reported instead of them.
  if (result.kind == cli::ParseResult::Kind::Run) {
    if (options.instance && !options.name.empty()) {
      result = {cli::ParseResult::Kind::Error, "--instance and --name each pick the scanner: give one", {}};
    } else if (!options.actions.empty() && options.screenshot.isEmpty()) {
      result = {cli::ParseResult::Kind::Error, "--set and --click work only with --screenshot", {}};
    }
  }
  // A value here means the run is over. The tests expect 0 for --help and 2 for a wrong argument;
  // nullopt means the program goes on.
  return cli::Finish(result, "pw5150-properties", kUsage, std::cout, std::cerr);
}

// COM for the host's user-interface thread, as the panel expects of its host.
struct ComApartment {
  ComApartment() { pw::com::CoInitializeEx(nullptr, pw::com::COINIT_APARTMENTTHREADED); }
  ~ComApartment() { pw::com::CoUninitialize(); }
};

}  // namespace

int main(int argc, char** argv) {
  Options parsed;
  // Parse returns before QApplication exists, which is why --help and argument errors work without
  // a display.
  if (const auto done = Parse(argc, argv, parsed)) return *done;
  const Options* const options = &parsed;
  // Qt aborts a program that has no display; a sheet only drawn into a file needs none.
  if (options->screenshot.isEmpty()) {
    // For an interactive sheet, an unreachable display ends the run with 1 and the reason, before
    // Qt can abort.
    if (const std::string missing = pw::propsheet::MissingDisplay(); !missing.empty()) {
      std::fprintf(stderr, "pw5150-properties: %s\n", missing.c_str());
      return 1;
    }
  } else {
    // This must run before QApplication is built, because Qt reads QT_QPA_PLATFORM at that point.
    pw::propsheet::DrawWithoutDisplayIfNeeded();
  }
  QApplication app(argc, argv);

  // Unattended: what a box would tell the user is printed with the values.
  std::optional<pw::propsheet::MessageAnswers> answers;
  // The filter is installed on the running application, so it must come after app. It is declared
  // before the sheet, so it outlives it.
  if (!options->screenshot.isEmpty()) answers.emplace(stdout);

  const auto device = pw::propsheet::FindDevice(options->instance, options->name);
  if (!device) {
    std::fprintf(stderr, "pw5150-properties: no such scanner installed\n");
    return 1;
  }
  // A device chosen by --instance or --name may still have no CONFIG_UI; only the fallback search
  // requires one.
  if (device->configUi.empty()) {
    std::fprintf(stderr, "pw5150-properties: the scanner names no configuration panel (CONFIG_UI)\n");
    return 1;
  }
  // A leading '/' marks an absolute path; a bare name goes through the library search path.
  pw::dylib::Library panel = device->configUi.front() == '/'
                                 ? pw::dylib::Library::Open(device->configUi)
                                 : pw::dylib::Library::OpenFromSearchPath(device->configUi);
  if (!panel) {
    std::fprintf(stderr, "pw5150-properties: cannot load %s: %s\n", device->configUi.c_str(), panel.Error().c_str());
    return 1;
  }
  // The panel's Qt objects may outlive any owner here: the library stays until the process ends.
  pw::propsheet::PanelExports exports{
      panel.Function<pw::configpanel::GetHWPPCountFn>(pw::configpanel::kGetHWPPCount),
      panel.Function<pw::configpanel::GetHWPPNameFn>(pw::configpanel::kGetHWPPName),
      panel.Function<pw::configpanel::CreateHWPropPageFn>(pw::configpanel::kCreateHWPropPage),
      panel.Function<pw::configpanel::DestroyHWPropPageFn>(pw::configpanel::kDestroyHWPropPage),
      panel.Function<pw::configpanel::ApplyChangesFn>(pw::configpanel::kApplyChanges)};
  // All five exports must be present, since the sheet calls each one without checking.
  if (!exports.Complete()) {
    std::fprintf(stderr, "pw5150-properties: %s is no property-page provider\n", device->configUi.c_str());
    return 1;
  }

  // Declared ahead of the inner block, so the apartment stays initialized until after the sheet
  // and its pages are gone.
  ComApartment com;
  // The in-process HAL reaches the device's HAL service over the bus.
  pw::hal::bus::InstallLocalServerActivator();
  // Failed actions and a failed write both set this, but the remaining steps still run, so the
  // values are printed and the image is still attempted.
  int result = 0;
  {
    // The inner block ends the sheet, whose destructor destroys any pages still created, before
    // the library is leaked.
    pw::propsheet::PropertySheet sheet(panel, exports, device->inprocClsid, device->halClsid);
    // A page whose name or creation the panel refuses gets no tab, so zero tabs means no page was
    // created.
    if (sheet.PageCount() == 0) {
      std::fprintf(stderr, "pw5150-properties: the panel offered no page (scanner busy or not connected?)\n");
      return 1;
    }
    // ShowPage ignores an index the panel has no page for: --page allows 1 even if only one page
    // exists.
    sheet.ShowPage(options->page);
    if (options->screenshot.isEmpty()) {
      // Closing the dialog emits finished, which destroys the pages.
      sheet.exec();
    } else {
      sheet.show();
      // The pending events are handled so the pages are laid out before scripting starts. A
      // message box a page raised gets its queued answer here too.
      QCoreApplication::processEvents();
      if (!pw::propsheet::RunActions(sheet, options->actions)) result = 1;
      pw::propsheet::PrintValues(sheet, stdout);
      if (!sheet.grab().save(options->screenshot, "PNG")) {
        std::fprintf(stderr, "pw5150-properties: cannot write %s\n", options->screenshot.toLocal8Bit().constData());
        result = 1;
      }
      // exec never ran on this path, so finished never fired; the pages are destroyed here
      // instead.
      sheet.DestroyPages();
    }
  }
  panel.Leak();
  return result;
}
