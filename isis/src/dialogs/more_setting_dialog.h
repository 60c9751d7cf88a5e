// MORESETTINGDLG: invert, ultrasonic multifeed detection and colour drop-out, told to the host as tags.
#pragma once

#include "dialogs/dialog_host.h"

namespace pw::isis {

class MoreSettingDialogProc : public DialogProc {
 public:
  void OnInit(DialogHost& host) override;
  void OnCommand(DialogHost& host, int id) override;
  void OnDestroy(DialogHost& host) override;
};

int ShowMoreSettingDialog(std::uintptr_t owner);

}  // namespace pw::isis
