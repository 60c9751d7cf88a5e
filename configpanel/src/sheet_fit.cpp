// The sheet fit: page window, embedding widget, tab control, sheet and buttons.
#include "sheet_fit.h"

#include <QTabWidget>
#include <QVariant>
#include <algorithm>

namespace pw::configpanel {

namespace {
// The rectangle in global coordinates, so that rectangles of widgets with different parents can be
// compared and subtracted.
QRect ScreenRect(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
}  // namespace

// window() returns the widget itself when it has no parent, which is why FitSheet stops when the
// sheet equals the page window.
QWidget* SheetOf(QWidget* pageWindow) { return pageWindow == nullptr ? nullptr : pageWindow->window(); }

// findChild searches all descendants and returns the first QTabWidget it finds.
QWidget* TabControlOf(QWidget* sheet) { return sheet == nullptr ? nullptr : sheet->findChild<QTabWidget*>(); }

QWidget* DialogItem(QWidget* sheet, int id) {
  if (sheet == nullptr) return nullptr;
  // A linear search over every descendant; the first child whose controlId matches wins, and
  // children without the property are skipped.
  for (QWidget* child : sheet->findChildren<QWidget*>()) {
    const QVariant v = child->property(kControlIdProperty);
    if (v.isValid() && v.toInt() == id) return child;
  }
  return nullptr;
}

// For example, an embedding of 400 wide with the tab 4 pixels left of the page needs 400 + 12 + 3
// − 4 = 411; a 380-wide tab grows by 31, and the sheet and its buttons shift 31 to the right.
void FitSheet(QWidget* pageWindow, QWidget* embedding) {
  QWidget* sheet = SheetOf(pageWindow);
  QWidget* tab = TabControlOf(sheet);
  if (sheet == nullptr || tab == nullptr || sheet == pageWindow) return;
  // Stops repainting while several widgets move; both exits turn updates back on.
  sheet->setUpdatesEnabled(false);
  const QRect tabRect = ScreenRect(tab);
  const QRect pageRect = ScreenRect(pageWindow);
  const int w = embedding->width();
  const int h = embedding->height();
  // Leaves a 6-pixel margin on each side horizontally, matching the (6, 6) placement below.
  pageWindow->resize(w + 12, h);
  embedding->move(6, 6);
  embedding->show();
  const int neededW = w + 12 + kDialogFrameX + (tabRect.left() - pageRect.left());
  const int neededH = h + kDialogFrameY + (tabRect.top() - pageRect.top());
  if (neededW <= tabRect.width() && neededH <= tabRect.height()) {
    sheet->setUpdatesEnabled(true);
    return;
  }
  // std::max keeps the tab from shrinking in a dimension that already fits.
  tab->resize(std::max(neededW, tabRect.width()), std::max(neededH, tabRect.height()));
  const QRect grown = ScreenRect(tab);
  // The tab's global position does not change, so dx and dy equal how much the tab grew.
  const int dx = grown.right() - tabRect.right();
  const int dy = grown.bottom() - tabRect.bottom();
  sheet->resize(sheet->width() + dx, sheet->height() + dy);
  // Buttons move by the same offset so they stay at the same distance from the grown edge; missing
  // buttons are skipped.
  for (int id : {kIdOk, kIdCancel, kIdApply, kIdHelp}) {
    if (QWidget* button = DialogItem(sheet, id)) {
      button->move(button->pos() + QPoint(dx, dy));
      button->show();
    }
  }
  sheet->setUpdatesEnabled(true);
  sheet->update();
}

}  // namespace pw::configpanel
