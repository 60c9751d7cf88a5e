// Modal dialogs from the driver's templates, run by a headless host on a clock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dialogs/dialog_host.h"

namespace pw::isis {

// The time the dialogs run on: the real clock, or a virtual one that the tests
// set so that a long warm-up takes no time.
class DialogClock {
 public:
  virtual ~DialogClock() = default;
  virtual std::uint64_t Now() = 0;  // milliseconds
  virtual void Advance(std::uint64_t milliseconds) = 0;
};

class VirtualClock : public DialogClock {
 public:
  std::uint64_t Now() override { return now_; }
  void Advance(std::uint64_t milliseconds) override { now_ += milliseconds; }

 private:
  std::uint64_t now_ = 0;
};

// The clock of the following dialogs (null: the real clock).
void SetDialogClock(DialogClock* clock);

// What a user does while a dialog runs: a command `after` milliseconds from its start.
struct ScriptedCommand {
  std::uint64_t after = 0;
  int id = 0;
};
// Commands for the next modal dialog (consumed by it). A dialog that no timer
// ends is not shown without them (kDialogNotShown); once shown, one whose
// commands and timers run out ends as if Cancel (2) were pressed.
void ScriptNextDialog(std::vector<ScriptedCommand> commands);

// What the last modal dialog showed, for whoever looks after it.
struct ControlState {
  std::string text;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
};
struct DialogRecord {
  std::string name;
  std::string caption;
  std::map<int, ControlState> controls;
  std::uint64_t elapsed = 0;  // milliseconds on the dialog clock
  int result = 0;
};
const DialogRecord& LastDialog();

// DialogBoxParam's failure answer.
inline constexpr int kDialogNotShown = -1;

// DialogBoxParam: runs the template `name` with the procedure until it ends;
// kDialogNotShown at once when the library carries no template of that name.
int RunModalDialog(const char* name, std::uintptr_t owner, DialogProc& proc);

}  // namespace pw::isis
