// The panel's own Qt application object and the embedding widget.
#include "win_migrate.h"

#include <QApplication>
#include <memory>

namespace pw::configpanel {

namespace {
std::unique_ptr<QApplication>& OwnApplication() {
  static std::unique_ptr<QApplication> app;
  return app;
}
int g_argc = 1;
char g_arg0[] = "PW5150ZR";
char* g_argv[] = {g_arg0, nullptr};
}  // namespace

bool QMfcApp::pluginInstance(void* /*module*/) {
  if (QCoreApplication::instance() != nullptr) return false;
  OwnApplication() = std::make_unique<QApplication>(g_argc, g_argv);
  return true;
}

void QMfcApp::unplugInstance() { OwnApplication().reset(); }

QWinWidget::QWinWidget(QWidget* pageWindow) : QWidget(pageWindow) {}

}  // namespace pw::configpanel
