// Qt's modal message boxes as the panel's default.
#include "message_boxes.h"

#include <QMessageBox>

namespace pw::configpanel {

namespace {

// The default boxes: each call opens a modal QMessageBox with a single Ok button and returns only
// after the user closes it.
class QtMessageBoxes final : public MessageBoxes {
 public:
  void Critical(QWidget* parent, const QString& title, const QString& text) override {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
  }
  void Warning(QWidget* parent, const QString& title, const QString& text) override {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
  }
  void Information(QWidget* parent, const QString& title, const QString& text) override {
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
  }
  bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override {
    // This is an information box, not a question box; Escape or closing the box gives No, so the
    // answer is false.
    return QMessageBox::information(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  }
};

// Holds the test's replacement; it starts empty, so Messages falls back to Qt's boxes until
// SetMessageBoxes installs one.
std::unique_ptr<MessageBoxes>& Replacement() {
  static std::unique_ptr<MessageBoxes> boxes;
  return boxes;
}

}  // namespace

MessageBoxes& Messages() {
  static QtMessageBoxes qtBoxes;
  // A replacement, once installed, wins over Qt's boxes on every call until it is reset to null.
  if (Replacement()) return *Replacement();
  return qtBoxes;
}

std::unique_ptr<MessageBoxes> SetMessageBoxes(std::unique_ptr<MessageBoxes> boxes) {
  // Swaps in the new boxes and hands the old replacement back, so a test can restore it later.
  return std::exchange(Replacement(), std::move(boxes));
}

}  // namespace pw::configpanel
