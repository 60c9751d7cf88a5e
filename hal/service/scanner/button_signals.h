// The button-scan application's signalling objects, set for one press wherever an application waits for them.
#pragma once

#include <cstdint>
#include <string>

namespace pw::hal {

enum class PressedChannel { Simplex, Duplex };

// Signals one press to the application that made the objects of the scanner
// called `friendly_name`, when one waits: the set another account made in its
// own namespace when it is the only one whose semaphore opens, else the set in
// the shared namespace (the application of the service's own account). With several accounts' applications
// waiting, nobody is told (and the event log says which wait): a press does
// not say who stands at the scanner, and telling every account would hand one
// account's sheets to another's scan. In the set: the configure event for a
// long press, the semaphore raised by `function` (nothing below 1), then the
// channel's event. True when the channel event was set.
bool SignalButtonPress(const std::u16string& friendly_name, PressedChannel channel, bool long_press,
                       std::int32_t function);

}  // namespace pw::hal
