// LHPanel: the widget that holds the device-settings form in plug-in use and reports its visibility.
#pragma once

#include <QWidget>

class LHPanel : public QWidget {
  Q_OBJECT
 public:
  explicit LHPanel(QWidget* parent = nullptr) : QWidget(parent) {}

 signals:
  void shown();
  void hidden();
  void resized();
  void viewChanged(bool visible);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

namespace pw::configpanel {
using ::LHPanel;
}  // namespace pw::configpanel
