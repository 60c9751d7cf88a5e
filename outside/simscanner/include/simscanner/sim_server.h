// Serves one simulated PW5150 on its socket (wire::SocketPath(serial)) to any number
// of client connections, in this process, until the object is destroyed.
//
// Bulk transfers of all connections are served one at a time; an interrupt read
// waits on its own connection and ends when a button is pressed, when its time-out
// passes or when the client shuts the connection down. While the device is unplugged
// (or switched itself off) every open connection is closed, and new ones get
// ERROR_DEVICE_NOT_CONNECTED for everything except PortInfo, which reports the port
// as disconnected.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "simscanner/command_fault.h"
#include "simscanner/device_options.h"
#include "simscanner/device_status.h"
#include "simscanner/sheet.h"

namespace pw::simscanner {

class SimServer {
 public:
  // Throws std::runtime_error when the socket cannot be made, or when another server
  // already answers on it.
  explicit SimServer(const DeviceOptions& options = {});
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  const std::filesystem::path& socket_path() const;
  const DeviceOptions& options() const;

  // Paper: returns the sheet numbers that the page tags will carry.
  std::vector<std::uint32_t> LoadSheets(const std::vector<SheetSpec>& sheets);
  void ClearFeeder();
  std::uint32_t SetFlatbed(const SheetSpec& sheet);
  void ClearFlatbed();
  void SetCoverOpen(bool open);
  void ClearJam();

  // Buttons: 2 ("Simplex") or 3 ("Duplex"); false for any other code.
  bool PressButton(std::uint8_t code, bool long_press = false);

  void InjectFault(const CommandFault& fault);
  // Lets a command held by a hold fault go on at once.
  void ReleaseHold();
  void ForceLampWarmup(std::uint32_t reads);
  // Advances the simulated idle time; past the power-off time the device is off
  // (unplugged) until Replug.
  void AdvanceIdle(std::uint32_t minutes);

  void Unplug();
  void Replug();
  DeviceStatus Status() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Tests only: runs `hook` with the socket's path between its bind and its
// listen, where another account could swap the socket for a link.
void SetSocketBoundHookForTesting(std::function<void(const std::filesystem::path&)> hook);

}  // namespace pw::simscanner
