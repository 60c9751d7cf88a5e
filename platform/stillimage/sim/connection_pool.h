// Greeted connections to simulated scanners kept for the next device file of this process.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/stillimage/device_file.h"
#include "wire_connection.h"

namespace pw::platform::stillimage::sim {

struct PooledConnection {
  WireConnection connection;
  DeviceDescriptor descriptor;  // what its greeting reported
};

// Callers that open a device file per command exchange would otherwise pay a new
// connection and greeting each time. A connection comes back only when its last
// exchange ended cleanly; it is taken again only while the peer has neither
// closed it nor sent anything unasked, and only by the process that made it
// (a forked child starts with an empty pool).
std::optional<PooledConnection> TakePooledConnection(const std::filesystem::path& socket_path);
void ReturnPooledConnection(const std::filesystem::path& socket_path, PooledConnection pooled);

}  // namespace pw::platform::stillimage::sim
