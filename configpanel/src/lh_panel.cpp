// LHPanel's events turned into signals.
#include "lh_panel.h"

using namespace pw;
using namespace pw::configpanel;

void LHPanel::showEvent(QShowEvent* event) {
  // Each handler passes the event to QWidget first and then emits; show emits shown before
  // viewChanged(true), and hide emits hidden before viewChanged(false).
  QWidget::showEvent(event);
  emit shown();
  emit viewChanged(true);
}

void LHPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit hidden();
  emit viewChanged(false);
}

void LHPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit resized();
}

