// pw5150-properties: shows the scanner's property pages from its panel library, as the device property sheet does.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device_values.h"
#include "message_answers.h"
#include "page_script.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "platform/dylib/library.h"
#include "property_sheet.h"

namespace {

struct Options {
  std::optional<int> instance;
  std::u16string name;
  int page = 0;
  QString screenshot;
  std::vector<pw::propsheet::PageAction> actions;
};

int Usage() {
  std::fprintf(stderr,
               "usage: pw5150-properties [--instance N | --name TEXT] [--page 0|1] [--screenshot FILE]\n"
               "                         [--set NAME=VALUE | --click NAME]...\n"
               "  --screenshot FILE  grab the sheet as PNG, print the pages' values and close;\n"
               "                     message boxes are printed and answered\n"
               "  --set, --click     change a control or press a button (\"apply\": Apply) before the grab\n");
  return 2;
}

std::optional<int> Number(const char* text, int low, int high) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<Options> Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const char* value = argv[++i];
    if (arg == "--instance") {
      options.instance = Number(value, 0, 9999);
      if (!options.instance) return std::nullopt;
    } else if (arg == "--name") {
      options.name = QString::fromLocal8Bit(value).toStdU16String();
    } else if (arg == "--page") {
      const auto page = Number(value, 0, 1);
      if (!page) return std::nullopt;
      options.page = *page;
    } else if (arg == "--set") {
      auto action = pw::propsheet::ParseSetAction(QString::fromLocal8Bit(value));
      if (!action) return std::nullopt;
      options.actions.push_back(*action);
    } else if (arg == "--click") {
      options.actions.push_back({true, QString::fromLocal8Bit(value), {}});
    } else if (arg == "--screenshot") {
      options.screenshot = QString::fromLocal8Bit(value);
    } else {
      return std::nullopt;
    }
  }
  if (options.instance && !options.name.empty()) return std::nullopt;
  if (!options.actions.empty() && options.screenshot.isEmpty()) return std::nullopt;
  return options;
}

// COM for the host's user-interface thread, as the panel expects of its host.
struct ComApartment {
  ComApartment() { pw::com::CoInitializeEx(nullptr, pw::com::COINIT_APARTMENTTHREADED); }
  ~ComApartment() { pw::com::CoUninitialize(); }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const auto options = Parse(argc, argv);
  if (!options) return Usage();

  // Unattended: what a box would tell the user is printed with the values.
  std::optional<pw::propsheet::MessageAnswers> answers;
  if (!options->screenshot.isEmpty()) answers.emplace(stdout);

  const auto device = pw::propsheet::FindDevice(options->instance, options->name);
  if (!device) {
    std::fprintf(stderr, "pw5150-properties: no such scanner installed\n");
    return 1;
  }
  if (device->configUi.empty()) {
    std::fprintf(stderr, "pw5150-properties: the scanner names no configuration panel (CONFIG_UI)\n");
    return 1;
  }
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
  if (!exports.Complete()) {
    std::fprintf(stderr, "pw5150-properties: %s is no property-page provider\n", device->configUi.c_str());
    return 1;
  }

  ComApartment com;
  // The in-process HAL reaches the device's HAL service over the bus.
  pw::hal::bus::InstallLocalServerActivator();
  int result = 0;
  {
    pw::propsheet::PropertySheet sheet(panel, exports, device->inprocClsid, device->halClsid);
    if (sheet.PageCount() == 0) {
      std::fprintf(stderr, "pw5150-properties: the panel offered no page (scanner busy or not connected?)\n");
      return 1;
    }
    sheet.ShowPage(options->page);
    if (options->screenshot.isEmpty()) {
      sheet.exec();
    } else {
      sheet.show();
      QCoreApplication::processEvents();
      if (!pw::propsheet::RunActions(sheet, options->actions)) result = 1;
      pw::propsheet::PrintValues(sheet, stdout);
      if (!sheet.grab().save(options->screenshot, "PNG")) {
        std::fprintf(stderr, "pw5150-properties: cannot write %s\n", options->screenshot.toLocal8Bit().constData());
        result = 1;
      }
      sheet.DestroyPages();
    }
  }
  panel.Leak();
  return result;
}
