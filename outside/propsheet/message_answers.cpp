// Printing and answering the pages' message boxes in unattended runs.
#include "message_answers.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace pw::propsheet {

// A filter on the application object sees the events of every object, which is how boxes from any
// page are caught. The application must already exist.
MessageAnswers::MessageAnswers(std::FILE* out) : out_(out) { QCoreApplication::instance()->installEventFilter(this); }

MessageAnswers::~MessageAnswers() {
  // The application may already be gone when this object is destroyed.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

bool MessageAnswers::eventFilter(QObject* watched, QEvent* event) {
  // Only Show events of message boxes are handled; everything else passes through untouched.
  auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
  if (box == nullptr) return false;
  std::fprintf(out_, "message=%s: %s\n", box->windowTitle().toUtf8().constData(),
               box->text().simplified().toUtf8().constData());
  std::fflush(out_);
  // Answered once its own event loop runs.
  QPointer<QMessageBox> shown(box);
  // Clicking inside the Show handler would happen before the box's own exec loop starts. The
  // queued call runs within that loop, and the QPointer is null if the box was deleted first.
  QMetaObject::invokeMethod(
      box,
      [shown] {
        if (!shown) return;
        QAbstractButton* button = shown->defaultButton();
        if (button == nullptr) button = shown->escapeButton();
        if (button != nullptr) {
          button->click();
        } else {
          // When a box has neither a default nor an escape button, it is closed with result 0.
          shown->done(0);
        }
      },
      Qt::QueuedConnection);
  // Returning false lets the box go on showing as usual.
  return false;
}

}  // namespace pw::propsheet
