// A connection to the bus the stack's HAL service copies are on.
#pragma once

#include <memory>

#include <sdbus-c++/IConnection.h>

namespace pw::hal::bus {

// The system bus, or the private bus that PW5150_BUS_ADDRESS names; nullptr
// when no bus answers at that address. Throws sdbus::Error when a bus that
// answers refuses the connection.
std::unique_ptr<sdbus::IConnection> ConnectToStackBus();

}  // namespace pw::hal::bus
