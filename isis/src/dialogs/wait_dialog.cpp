// WAITDIALOG's procedure.
#include "dialogs/wait_dialog.h"

#include <algorithm>

#include "dialogs/modal_dialog.h"
#include "engine/engine_calls.h"
#include "settings/ini_files.h"
#include "settings/twain_values.h"
#include "state/driver_state.h"

namespace pw::isis {
namespace {

// ISISDS holds the erstring.ini path that ReadSettings in driver_load.cpp writes when the driver
// loads.
std::filesystem::path ErrStringIni() { return ReadTwainText("ISISDS", 260); }

}  // namespace

void WaitDialogProc::OnInit(DialogHost& host) {
  DialogState& d = State().Dialogs;
  const auto ini = ErrStringIni();
  // Sections are named by the LANGUAGE value, which defaults to "Error".
  const std::string language = IniString(ini, "LANGUAGE", "LANGUAGE", "Error", 64);
  host.SetItemText(1001, IniString(ini, language, "IDS_WAIT", "Please wait ...", 144));
  host.SetItemText(1000, d.FirstTime != 0 ? "Setting up for first-time use..."
                                          : IniString(ini, language, "IDS_WARMUP", "Scanner lamp is warming up", 144));
  host.SetItemText(1003, IniString(ini, language, "IDS_SECOND", "seconds", 144));
  host.SetCaption(d.FirstTime != 0 ? "Calibrating the scanner..."
                                   : IniString(ini, language, "WARMUPTITLE", "Scanner warm up...", 144));
  // The default WARMUPTIME of 30 gives a countdown of 29. Ticks every 3 s show 29 down to 1, and
  // the 30th tick ends the dialog after about 90 s. A WARMUPTIME of 0 or less skips the countdown
  // and goes straight to polling.
  d.WaitCountdown = static_cast<std::int32_t>(IniInt(ini, "DS", "WARMUPTIME", 30)) - 1;
  host.SetTimer(kWaitTimer, kWaitTickMs);
  host.SetItemText(1002, "");
  host.SetItemText(1003, "");
  d.WaitTicks = 0;
  // Cancel is hidden, so only the script or the timer ends this dialog.
  host.ShowItem(2, false);
  d.WaitClosing = 0;
}

void WaitDialogProc::OnTimer(DialogHost& host, int id) {
  if (id != kWaitTimer) return;
  DialogState& d = State().Dialogs;
  if (d.WaitCountdown > 0) {
    host.SetItemText(1002, std::to_string(d.WaitCountdown));
    --d.WaitCountdown;
    return;
  }
  // Exactly 0 is reached only by counting down from a positive value. The polling below runs only
  // when the countdown started below 0.
  if (d.WaitCountdown == 0) {
    host.Destroy();
    return;
  }
  ++d.WaitTicks;
  if (d.FirstTime != 0) {
    std::uint8_t prepared = 0;
    // Keeps waiting while the engine answers, the preparation is not yet 1, and fewer than 120
    // ticks (about 360 s) have passed.
    const bool waiting = eng::GetPrepareStatus(&prepared) != 0 && d.WaitTicks < 120 && prepared != 1;
    if (!waiting) host.Destroy();
    return;
  }
  // For the first 59 ticks a lamp status of 2 or 3 keeps the dialog open. From tick 60 on, or with
  // any other status, it ends.
  if (d.WaitTicks < 60) {
    std::uint8_t lamp = 0;
    eng::GetLightStatus(&lamp);
    if (lamp == 2 || lamp == 3) return;
  }
  host.Destroy();
}

void WaitDialogProc::OnCommand(DialogHost& host, int id) {
  if (id == 2) host.Destroy();
}

void WaitDialogProc::OnDestroy(DialogHost& host) {
  DialogState& d = State().Dialogs;
  // Killed before the count is checked, so both destroy calls leave no timer behind.
  host.KillTimer(kWaitTimer);
  if (++destroys_ > 1) return;  // the destroy that ending the dialog sends
  // Only the first destroy, the one from the procedure's own Destroy, sets WaitClosing, applies
  // the delay and ends the dialog.
  d.WaitClosing = 1;
  const auto delay = static_cast<std::int32_t>(IniInt(ErrStringIni(), "DS", "DELAYWARMUP", 0));
  // DELAYWARMUP is in seconds and capped at 60, so the longest wait is 60000 ms on the dialog
  // clock.
  if (delay > 0) host.Wait(std::min<std::uint32_t>(static_cast<std::uint32_t>(delay), kMaxDelayWarmupSeconds) * 1000);
  host.EndDialog(1);
}

int ShowWaitDialog(std::uintptr_t owner) {
  WaitDialogProc proc;
  const int result = RunModalDialog("WAITDIALOG", owner, proc);
  // First-time mode belongs to the wait it was set for: a later lamp wait
  // polls the lamp again instead of ending at its first tick.
  State().Dialogs.FirstTime = 0;
  return result;
}

}  // namespace pw::isis
