// The dialogs' view of their window: texts, states, timers and closing, without any user interface of its own.
#pragma once

#include <cstdint>
#include <string>

namespace pw::isis {

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetItemText(int id, const std::string& text) = 0;
  virtual void EnableItem(int id, bool enabled) = 0;
  virtual void ShowItem(int id, bool visible) = 0;
  virtual void CheckItem(int id, bool checked) = 0;
  virtual bool IsChecked(int id) const = 0;
  virtual void SetTimer(int id, std::uint32_t milliseconds) = 0;
  virtual void KillTimer(int id) = 0;
  // Sends the destroy message to the dialog (its procedure runs now).
  virtual void Destroy() = 0;
  // Ends the modal loop with a result.
  virtual void EndDialog(int result) = 0;
  // Waits on the dialog's wait event, which nobody signals.
  virtual void Wait(std::uint32_t milliseconds) = 0;
};

// A dialog procedure, by the messages it handles.
class DialogProc {
 public:
  virtual ~DialogProc() = default;
  virtual void OnInit(DialogHost& host) = 0;
  virtual void OnTimer(DialogHost&, int /*id*/) {}
  virtual void OnCommand(DialogHost& host, int id) = 0;
  virtual void OnDestroy(DialogHost& host) = 0;
};

}  // namespace pw::isis
