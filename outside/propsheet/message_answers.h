// Unattended runs: every message box the pages raise is printed and answered, so that nothing waits for a user.
#pragma once

#include <QObject>
#include <cstdio>

namespace pw::propsheet {

// Prints "message=TITLE: TEXT" for each message box shown in the application
// and answers it with its default button (its escape button when it has none).
class MessageAnswers : public QObject {
 public:
  explicit MessageAnswers(std::FILE* out);
  ~MessageAnswers() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::FILE* out_;
};

}  // namespace pw::propsheet
