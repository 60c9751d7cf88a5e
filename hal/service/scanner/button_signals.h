// The button-scan application's signalling objects, set for one press for the account at the scanner.
#pragma once

#include <cstdint>
#include <string>

namespace pw::hal {

enum class PressedChannel { Simplex, Duplex };

// Signals one press to the application that made the objects of the scanner
// called `friendly_name`: the application of the account of the active
// session on the scanner's seat (logind's seat0), in that account's own
// namespace; the shared set (the application of the service's own account)
// when no session is active or the active account is the service's own. When
// the active account's application does not wait, nobody is told and the
// event log names that account. In the set: the configure event for a long
// press, the semaphore raised by `function` (nothing below 1), then the
// channel's event. True when the channel event was set. `report`, when given,
// gets the text written to the event log (left as it is when none was).
bool SignalButtonPress(const std::u16string& friendly_name, PressedChannel channel, bool long_press,
                       std::int32_t function, std::string* report = nullptr);

}  // namespace pw::hal
