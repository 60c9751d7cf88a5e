// The panel's message boxes behind one interface, so that a test can record them in place of modal boxes.
#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace pw::configpanel {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual void Critical(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual void Warning(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual void Information(QWidget* parent, const QString& title, const QString& text) = 0;
  // An information box with Yes and No (default No); true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The boxes in use: Qt's modal message boxes unless a test set its own.
MessageBoxes& Messages();
// Replaces the boxes (null restores Qt's); answers the previous replacement.
std::unique_ptr<MessageBoxes> SetMessageBoxes(std::unique_ptr<MessageBoxes> boxes);

}  // namespace pw::configpanel
