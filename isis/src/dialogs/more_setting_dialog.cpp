// MORESETTINGDLG's procedure.
#include "dialogs/more_setting_dialog.h"

#include <algorithm>

#include "dialogs/modal_dialog.h"
#include "host/host_calls.h"
#include "settings/ini_files.h"
#include "state/driver_state.h"

namespace pw::isis {

void MoreSettingDialogProc::OnInit(DialogHost& host) {
  DriverState& state = State();
  DialogState& d = state.Dialogs;
  // Copies the host record of the current state into the dialog state.
  d.MoreHost = state.Host;
  host.SetItemText(2016, AdvUiString("IDB_INVERT", "Invert", 64));
  host.SetItemText(2017, AdvUiString("IDB_ULTRASONIC", "Ultrasonic", 64));
  host.SetItemText(2012, AdvUiString("GrayWhite", "GrayWhite", 64));
  host.SetItemText(2013, AdvUiString("RCHANNEL", "R Channel", 64));
  host.SetItemText(2014, AdvUiString("GCHANNEL", "G Channel", 64));
  host.SetItemText(2015, AdvUiString("BCHANNEL", "B Channel", 64));
  // Tag 1507 is turned into 0 or 1, so that XOR-ing with 1 in OnCommand flips between exactly
  // those values.
  d.MoreInvert = GetNumber(1507).value_or(0) != 0 ? 1 : 0;
  host.CheckItem(2016, d.MoreInvert != 0);
  // With capability bit 0x04000000 the value comes from tag 5048. Without it the checkbox is
  // disabled and shows the stored UltrasonicDetect setting.
  if ((state.Ability.ScannerCapability2 & 0x04000000) != 0) {
    d.MoreUltrasonic = GetNumber(5048).value_or(0) != 0 ? 1 : 0;
  } else {
    host.EnableItem(2017, false);
    d.MoreUltrasonic = state.Settings.UltrasonicDetect;
  }
  host.CheckItem(2017, d.MoreUltrasonic != 0);
  // Clamped to 0..3 so that 2012 + filter always names one of the four radio ids; a stored 7
  // becomes 3, which is 2015.
  d.MoreColorFilter = static_cast<std::uint8_t>(std::clamp(GetNumber(1410).value_or(0), 0, 3));
  // When tag 277 is above 1 all four radios are disabled; an absent tag counts as 1.
  if (GetNumber(277).value_or(1) > 1) {
    for (int id = 2012; id <= 2015; ++id) host.EnableItem(id, false);
  } else if ((state.Ability.ScannerCapability & 0x10) == 0) {
    host.EnableItem(2012, false);
    if (d.MoreColorFilter == 0) d.MoreColorFilter = 2;
  }
  host.CheckItem(2012 + d.MoreColorFilter, true);
  // Tag 32759 defaults to 180 when the host does not have it.
  state.Settings.MasterGamma = static_cast<std::uint16_t>(GetNumber(32759).value_or(180));
}

void MoreSettingDialogProc::OnCommand(DialogHost& host, int id) {
  DriverState& state = State();
  DialogState& d = state.Dialogs;
  if (id >= 2012 && id <= 2015) {
    // The radios act as a group by hand: the chosen one is checked and the other three are
    // cleared.
    d.MoreColorFilter = static_cast<std::uint8_t>(id - 2012);
    for (int radio = 2012; radio <= 2015; ++radio) host.CheckItem(radio, radio == id);
  } else if (id == 2016) {
    d.MoreInvert ^= 1;
    host.CheckItem(2016, d.MoreInvert != 0);
  } else if (id == 2017) {
    d.MoreUltrasonic ^= 1;
    host.CheckItem(2017, d.MoreUltrasonic != 0);
  } else if (id == 1) {
    // Only OK writes the tags. Cancel writes none, although the toggles it leaves in the dialog
    // state stay as they are.
    SetNumber(1410, d.MoreColorFilter);
    SetNumber(1507, d.MoreInvert);
    state.Settings.UltrasonicDetect = d.MoreUltrasonic;
    SetNumber(5048, d.MoreUltrasonic);
    // The template has no gamma control.
    state.Settings.MasterGamma = 180;
    SetNumber(32759, state.Settings.MasterGamma);
    host.Destroy();
  } else if (id == 2) {
    host.Destroy();
  }
}

// Both OK and Cancel end with result 1, so the result does not tell them apart.
void MoreSettingDialogProc::OnDestroy(DialogHost& host) { host.EndDialog(1); }

int ShowMoreSettingDialog(std::uintptr_t owner) {
  MoreSettingDialogProc proc;
  return RunModalDialog("MORESETTINGDLG", owner, proc);
}

}  // namespace pw::isis
