// Fitting the property sheet around a page: the sheet's window functions over QWidget.
#pragma once

#include <QWidget>

namespace pw::configpanel {

// The sheet's control identifiers of its buttons (a QWidget property "controlId").
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdApply = 0x3021;
inline constexpr int kIdHelp = 9;
inline constexpr const char* kControlIdProperty = "controlId";
// The dialog frame's thickness (SM_CXDLGFRAME, SM_CYDLGFRAME).
inline constexpr int kDialogFrameX = 3;
inline constexpr int kDialogFrameY = 3;

// The sheet: the top-level window holding the page window.
QWidget* SheetOf(QWidget* pageWindow);
// PSM_GETTABCONTROL: the sheet's tab control, null when it has none.
QWidget* TabControlOf(QWidget* sheet);
// GetDlgItem: the sheet's child with that control identifier.
QWidget* DialogItem(QWidget* sheet, int id);

// Sizes the page window to the embedded widget, places the widget at (6, 6)
// and grows the tab control, the sheet and its buttons when the page does not fit.
void FitSheet(QWidget* pageWindow, QWidget* embedding);

}  // namespace pw::configpanel
