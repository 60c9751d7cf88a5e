// Scripted use of a shown sheet: set controls, click buttons, print what the pages show.
#include "page_script.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace pw::propsheet {
namespace {

// This matches the "controlId" that PropertySheet gives its Apply button.
constexpr int kApplyControlId = 0x3021;

// "apply" is looked up by control id among the push buttons. Any other name is looked up by
// objectName at any depth, and the first match wins.
QWidget* Named(QWidget& sheet, const QString& name) {
  if (name == QLatin1String("apply")) {
    for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
      if (button->property("controlId").toInt() == kApplyControlId) return button;
    }
    return nullptr;
  }
  return sheet.findChild<QWidget*>(name);
}

// The value is tried against each control type in turn. A spin box takes an integer within its
// range (for example "5" on 0..10), a check box takes 0 or 1, and a combo box takes an exact entry
// text. Any other control or value gives false.
bool Set(QWidget& control, const QString& value) {
  bool number = false;
  const int n = value.toInt(&number);
  if (auto* spin = qobject_cast<QSpinBox*>(&control); spin && number && n >= spin->minimum() && n <= spin->maximum()) {
    spin->setValue(n);
    return true;
  }
  if (auto* check = qobject_cast<QCheckBox*>(&control); check && number && (n == 0 || n == 1)) {
    check->setChecked(n == 1);
    return true;
  }
  if (auto* combo = qobject_cast<QComboBox*>(&control); combo && combo->findText(value) >= 0) {
    combo->setCurrentIndex(combo->findText(value));
    return true;
  }
  return false;
}

}  // namespace

std::optional<PageAction> ParseSetAction(const QString& text) {
  const int equals = text.indexOf(QLatin1Char('='));
  // indexOf gives -1 for no '=' and 0 for an empty name ("=3"). "a=b=c" splits into name "a" and
  // value "b=c", and the value may be empty.
  if (equals <= 0) return std::nullopt;
  return PageAction{false, text.left(equals), text.mid(equals + 1)};
}

bool RunActions(QWidget& sheet, const std::vector<PageAction>& actions) {
  for (const PageAction& action : actions) {
    QWidget* control = Named(sheet, action.name);
    auto* button = qobject_cast<QAbstractButton*>(control);
    // The comma expression clicks and then yields true. A control that is missing, disabled or not
    // a button fails without a click.
    const bool done = action.click ? button != nullptr && button->isEnabled() && (button->click(), true)
                                   : control != nullptr && control->isEnabled() && Set(*control, action.value);
    if (!done) {
      std::fprintf(stderr, "pw5150-properties: %s: no such enabled control or no such value\n",
                   action.name.toLocal8Bit().constData());
      return false;
    }
    // Events are handled after each action, so its effects, such as Apply becoming enabled or a
    // box being answered, happen before the next action.
    QCoreApplication::processEvents();
  }
  return true;
}

void PrintValues(const QWidget& sheet, std::FILE* out) {
  // findChildren walks all descendants, so the widgets on every tab are printed, not only the
  // current one.
  for (const QWidget* widget : sheet.findChildren<const QWidget*>()) {
    const QString name = widget->objectName();
    // Unnamed widgets and Qt's internal "qt_" widgets are left out.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
    QString value;
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
      value = label->text();
    } else if (auto* spin = qobject_cast<const QSpinBox*>(widget)) {
      value = spin->text();
    } else if (auto* check = qobject_cast<const QCheckBox*>(widget)) {
      // A check box prints as 0 or 1, the same form --set accepts.
      value = check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    } else if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
      value = combo->currentText();
    } else {
      continue;
    }
    // simplified folds line breaks and runs of spaces, so a multi-line label stays on one output
    // line.
    std::fprintf(out, "%s=%s\n", name.toUtf8().constData(), value.simplified().toUtf8().constData());
  }
  std::fflush(out);
}

}  // namespace pw::propsheet
