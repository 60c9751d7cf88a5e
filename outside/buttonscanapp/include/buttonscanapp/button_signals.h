// The four signalling objects through which the HAL tells the application of a button press.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"

namespace pw::buttonscanapp {

// Named "Global\{G}!F!..." with G the hardware module's class id (without
// braces) and F the scanner's friendly name, when this process makes the
// shared objects (root, or an account in an objects area of its own); else
// "Local\{G}!F!...": in the account's own folder in its runtime folder, which
// only it and root's service reach.
std::string SignalName(const std::string& friendly_name, const std::string& suffix);

// The most a press raises the semaphore by: the device reports the function
// number in one byte. A count above it is nobody's press and is not taken.
inline constexpr std::int32_t kMaxFunction = 255;

struct Press {
  std::string channel;       // "SIMPLEX" or "DUPLEX"
  std::int32_t function = 0; // what the semaphore was raised by
  bool configure = false;    // a long press
};

// The application creates the objects; the HAL only opens them. Only this
// account may signal them: other accounts may open them, but neither set them
// nor take a press from them. Objects found under their names that others may
// write or that have a second name are made anew, and a press signalled
// before they were made is cleared: only presses that come while the
// application waits are acted on.
class ButtonSignals {
 public:
  explicit ButtonSignals(const std::string& friendly_name);
  bool ok() const;
  // Why the objects could not be made, in words; empty when they were.
  const std::string& problem() const { return problem_; }
  // The next press, or nullopt when none came within `milliseconds`.
  std::optional<Press> Wait(std::uint32_t milliseconds);

 private:
  platform::sync::NamedEvent configure_;
  platform::sync::NamedSemaphore mux_;
  platform::sync::NamedEvent simplex_;
  platform::sync::NamedEvent duplex_;
  std::string problem_;
};

}  // namespace pw::buttonscanapp
