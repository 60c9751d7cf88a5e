// WAITDIALOG: the wait while the scanner lamp warms up or the scanner prepares itself.
#pragma once

#include "dialogs/dialog_host.h"

namespace pw::isis {

inline constexpr int kWaitTimer = 1004;
inline constexpr std::uint32_t kWaitTickMs = 3000;
// DELAYWARMUP is capped: a wrong INI value must not hold the host for hours.
inline constexpr std::uint32_t kMaxDelayWarmupSeconds = 60;

class WaitDialogProc : public DialogProc {
 public:
  void OnInit(DialogHost& host) override;
  void OnTimer(DialogHost& host, int id) override;
  void OnCommand(DialogHost& host, int id) override;
  void OnDestroy(DialogHost& host) override;

 private:
  int destroys_ = 0;
};

// Shows WAITDIALOG modally; answers the dialog's result.
int ShowWaitDialog(std::uintptr_t owner);

}  // namespace pw::isis
