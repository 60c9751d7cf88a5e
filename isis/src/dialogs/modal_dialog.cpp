// The headless modal-dialog host.
#include "dialogs/modal_dialog.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

namespace pw::isis {
namespace {

// Now reads the monotonic steady clock in milliseconds. Advance blocks the thread for the whole
// span.
class RealClock : public DialogClock {
 public:
  std::uint64_t Now() override {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void Advance(std::uint64_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

// This is a function-local static, so it is set before first use; null selects the real clock.
DialogClock*& ChosenClock() {
  static DialogClock* clock = nullptr;
  return clock;
}

DialogClock& Clock() {
  static RealClock real;
  // Each call checks the chosen pointer again, so a clock set by SetDialogClock applies from the
  // next time it is read.
  return ChosenClock() != nullptr ? *ChosenClock() : real;
}

// Holds the commands until the next RunModalDialog takes them.
std::vector<ScriptedCommand>& Script() {
  static std::vector<ScriptedCommand> script;
  return script;
}

DialogRecord& Last() {
  static DialogRecord record;
  return record;
}

// The controls each template carries, with their texts.
bool LoadTemplate(const char* name, DialogRecord& record) {
  // Resets the whole record, so every control starts enabled, visible and unchecked unless the
  // template says otherwise.
  record = DialogRecord{name, {}, {}, 0, 0};
  // Only these two templates exist. Any other name returns false, and RunModalDialog then returns
  // -1.
  if (std::strcmp(name, "WAITDIALOG") == 0) {
    record.caption = "Scanner warm up...";
    record.controls[2] = {"Cancel", true, true, false};
    record.controls[1000] = {"Scanner lamp is warming up", true, true, false};
    record.controls[1001] = {"Please wait ...", true, true, false};
    return true;
  }
  if (std::strcmp(name, "MORESETTINGDLG") == 0) {
    record.caption = "Parameter Setting";
    record.controls[2016] = {"Invert"};
    record.controls[2017] = {"Ultrasonic"};
    record.controls[2012] = {"GrayWhite"};
    record.controls[2013] = {"R Channel"};
    record.controls[2014] = {"G Channel"};
    record.controls[2015] = {"B Channel"};
    record.controls[1] = {"OK"};
    record.controls[2] = {"Cancel"};
    return true;
  }
  return false;
}

class HeadlessHost : public DialogHost {
 public:
  HeadlessHost(DialogRecord& record, DialogProc& proc) : record_(record), proc_(proc) {}

  void SetCaption(const std::string& text) override { record_.caption = text; }
  // Writes to controls the template lacks have no effect.
  void SetItemText(int id, const std::string& text) override {
    if (auto* c = Find(id)) c->text = text;
  }
  void EnableItem(int id, bool enabled) override {
    if (auto* c = Find(id)) c->enabled = enabled;
  }
  void ShowItem(int id, bool visible) override {
    if (auto* c = Find(id)) c->visible = visible;
  }
  void CheckItem(int id, bool checked) override {
    if (auto* c = Find(id)) c->checked = checked;
  }
  bool IsChecked(int id) const override {
    const auto it = record_.controls.find(id);
    return it != record_.controls.end() && it->second.checked;
  }
  void SetTimer(int id, std::uint32_t milliseconds) override {
    // `due` is absolute time on the dialog clock. Setting an id that is already running restarts
    // it from now.
    timers_[id] = Timer{milliseconds, Clock().Now() + milliseconds};
  }
  void KillTimer(int id) override { timers_.erase(id); }
  // Runs OnDestroy at once, inside the procedure's own call, which is where the procedures call
  // EndDialog.
  void Destroy() override { proc_.OnDestroy(*this); }
  void EndDialog(int result) override {
    ended_ = true;
    record_.result = result;
  }
  void Wait(std::uint32_t milliseconds) override { Clock().Advance(milliseconds); }

  // OnInit runs first. The loop then takes whichever comes earlier, the next scripted command or
  // the earliest timer, moving the clock up to it, until EndDialog is called. A last OnDestroy
  // follows, and the elapsed time is recorded.
  int Run(std::vector<ScriptedCommand> script) {
    const std::uint64_t start = Clock().Now();
    proc_.OnInit(*this);
    // Timers and the script are checked after OnInit, because that is where the procedures set
    // their timers.
    if (timers_.empty() && script.empty()) {
      // A dialog that only a user can end, and no user to show it to: it is
      // not shown, as when the dialog cannot be created, so the caller does
      // not take it for a Cancel.
      proc_.OnDestroy(*this);
      record_.result = kDialogNotShown;
      return record_.result;
    }
    while (!ended_) {
      std::optional<std::uint64_t> next_command;
      // Command times are measured from the dialog's start, not from the previous command.
      if (!script.empty()) next_command = start + script.front().after;
      auto timer = timers_.end();
      // Finds the earliest due timer. The map is walked in ascending id order and the test is
      // strict, so on a tie the lowest id wins.
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (timer == timers_.end() || it->second.due < timer->second.due) timer = it;
      }
      // Reached when the timers have been killed and the script is used up, without the procedure
      // having ended the dialog.
      if (timer == timers_.end() && !next_command) {
        // Nobody will ever press a button here.
        proc_.OnCommand(*this, 2);
        if (!ended_) EndDialog(2);
        break;
      }
      // On a tie the scripted command runs before the timer.
      if (next_command && (timer == timers_.end() || *next_command <= timer->second.due)) {
        AdvanceTo(*next_command);
        const int id = script.front().id;
        script.erase(script.begin());
        proc_.OnCommand(*this, id);
        continue;
      }
      AdvanceTo(timer->second.due);
      const int id = timer->first;
      // The next due time is set before OnTimer runs, so a SetTimer or KillTimer made inside
      // OnTimer is not undone afterwards.
      timer->second.due += timer->second.period;
      proc_.OnTimer(*this, id);
    }
    // The destroy message that ending the dialog sends.
    proc_.OnDestroy(*this);
    // With a VirtualClock this is the simulated span, for example 90000 for thirty 3-second ticks,
    // and no real time passes.
    record_.elapsed = Clock().Now() - start;
    return record_.result;
  }

 private:
  struct Timer {
    std::uint32_t period;
    std::uint64_t due;
  };

  // Returns null for ids the template lacks, which makes the setters do nothing for those ids.
  ControlState* Find(int id) {
    const auto it = record_.controls.find(id);
    return it == record_.controls.end() ? nullptr : &it->second;
  }
  void AdvanceTo(std::uint64_t when) {
    const std::uint64_t now = Clock().Now();
    // Never moves the clock backwards. A time that has already passed runs at once.
    if (when > now) Clock().Advance(when - now);
  }

  DialogRecord& record_;
  DialogProc& proc_;
  std::map<int, Timer> timers_;
  bool ended_ = false;
};

}  // namespace

// Pass null to go back to the real clock. The clock is not owned here and must outlive the dialogs
// that use it.
void SetDialogClock(DialogClock* clock) { ChosenClock() = clock; }

// Replaces any commands that no dialog has taken yet.
void ScriptNextDialog(std::vector<ScriptedCommand> commands) { Script() = std::move(commands); }

const DialogRecord& LastDialog() { return Last(); }

int RunModalDialog(const char* name, std::uintptr_t /*owner*/, DialogProc& proc) {
  DialogRecord record;
  if (!LoadTemplate(name, record)) return -1;
  // Moving the script out and then clearing it makes sure the commands apply to exactly one
  // dialog, whatever state the move leaves behind.
  std::vector<ScriptedCommand> script = std::move(Script());
  Script().clear();
  HeadlessHost host(record, proc);
  host.Run(std::move(script));
  // Updated only after a dialog has run. An unknown template returns -1 earlier and leaves the
  // previous record in place.
  Last() = record;
  return record.result;
}

}  // namespace pw::isis
