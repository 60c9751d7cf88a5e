// Quiet form building: Qt's warnings about the module's slots that no widget of the form being built answers.
#pragma once

#include <QtGlobal>

namespace pw::configpanel {

// The module carries the slots of both forms and three that a plug-in host
// invokes by name (sleep, wake, device reset), so connecting one form's slots
// by name always leaves some without a widget; Qt warns about each of them on
// every start. While this guard lives, exactly those warnings are dropped;
// every other message, and a warning about any other slot, passes on.
class UnmatchedSlotWarnings {
 public:
  UnmatchedSlotWarnings();
  ~UnmatchedSlotWarnings();
  UnmatchedSlotWarnings(const UnmatchedSlotWarnings&) = delete;
  UnmatchedSlotWarnings& operator=(const UnmatchedSlotWarnings&) = delete;

 private:
  QtMessageHandler previous_;
};

}  // namespace pw::configpanel
