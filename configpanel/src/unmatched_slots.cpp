// Dropping Qt's warnings about the module's slots that the form being built has no widget for.
#include "unmatched_slots.h"

#include <QString>

namespace pw::configpanel {

namespace {

QtMessageHandler& Previous() {
  static QtMessageHandler previous = nullptr;
  return previous;
}

// The slots without a widget in one of the forms: the driver page's on the
// device page, and the three that only a plug-in host invokes.
bool ExpectedUnmatched(const QString& message) {
  static const QString kPrefix = QStringLiteral("QMetaObject::connectSlotsByName: No matching signal for ");
  if (!message.startsWith(kPrefix)) return false;
  const QString slot = message.mid(kPrefix.size());
  for (const char* known : {"on_m_chkDrivers", "on_m_cbxDriversProfile_", "on_m_btnScnrCfgSleep_clicked(",
                            "on_m_btnScnrCfgWake_clicked(", "on_m_btnScnrCfgResetDevice_clicked("}) {
    if (slot.startsWith(QLatin1String(known))) return true;
  }
  return false;
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && ExpectedUnmatched(message)) return;
  if (Previous() != nullptr) Previous()(type, context, message);
}

}  // namespace

UnmatchedSlotWarnings::UnmatchedSlotWarnings() : previous_(qInstallMessageHandler(Filter)) {
  Previous() = previous_;
}

UnmatchedSlotWarnings::~UnmatchedSlotWarnings() {
  qInstallMessageHandler(previous_);
  Previous() = nullptr;
}

}  // namespace pw::configpanel
