// The button-scan application's signalling objects, set for one press wherever an application waits for them.
#pragma once

#include <cstdint>
#include <string>

namespace pw::hal {

enum class PressedChannel { Simplex, Duplex };

// Signals one press to the applications that made the objects of the scanner
// called `friendly_name`: the set in the shared namespace (the application of
// the service's own account) and, in ascending uid order, the set each other
// account made in its own namespace. In each: the configure event for a long
// press, the semaphore raised by `function` (nothing below 1), then the
// channel's event; a set whose semaphore does not open is skipped. True when
// any channel event was set.
bool SignalButtonPress(const std::u16string& friendly_name, PressedChannel channel, bool long_press,
                       std::int32_t function);

}  // namespace pw::hal
