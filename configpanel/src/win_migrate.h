// Stand-ins for the Qt Windows-migration component: the panel's own Qt application and the page-embedding widget.
#pragma once

#include <QWidget>

namespace pw::configpanel {

// QMfcApp: creates the process's Qt application when it has none and answers
// whether it did; unplugInstance deletes the application made here.
class QMfcApp {
 public:
  static bool pluginInstance(void* module);
  static void unplugInstance();
};

// QWinWidget: hosts the panel's widgets inside the page window the sheet hands
// over. Window handles are plain QWidget pointers here, so the page window
// becomes the Qt parent.
class QWinWidget : public QWidget {
  Q_OBJECT
 public:
  explicit QWinWidget(QWidget* pageWindow);
};

}  // namespace pw::configpanel
