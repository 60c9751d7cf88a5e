// Scripted use of a shown sheet for unattended runs: set controls, click buttons, print what the pages show.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdio>
#include <optional>
#include <vector>

namespace pw::propsheet {

// "--set NAME=VALUE" (a spin box's value, a check box's 0 or 1, a combo box's
// entry text) or "--click NAME" ("apply" is the sheet's Apply button).
struct PageAction {
  bool click = false;
  QString name;
  QString value;
};

std::optional<PageAction> ParseSetAction(const QString& text);

// Carries out the actions in order on the sheet's widgets; false, with the
// reason on stderr, at the first one that names no usable control.
bool RunActions(QWidget& sheet, const std::vector<PageAction>& actions);

// One "objectName=value" line for each named label, spin box, check box and
// combo box of the pages.
void PrintValues(const QWidget& sheet, std::FILE* out);

}  // namespace pw::propsheet
