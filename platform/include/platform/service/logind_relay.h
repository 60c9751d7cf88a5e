// Power and session news from logind, handed to the service's control handler as its controls.
#pragma once

#include <memory>
#include <string>

#include "platform/service/service_control.h"

namespace pw::platform::service {

// Listens to logind (org.freedesktop.login1) on the stack's bus and calls the
// handler, on the relay's own thread, with the power and session controls a
// Windows service would get: suspend and resume, console connect and
// disconnect, logon and logoff (remote connect and disconnect for remote
// sessions), lock and unlock. The device name passed is always empty.
//
// Only signals sent by the current owner of org.freedesktop.login1 count: any
// other client of the bus could otherwise fake a suspend or a logoff.
//
// No logind on the bus just means no controls; when logind comes later (or
// again), the relay follows it. When the bus goes away, the relay goes quiet.
class LogindRelay {
 public:
  // Connects to $PW5150_BUS_ADDRESS when set, else to the system bus,
  // subscribes and starts the relay's thread. Null when the bus cannot be
  // reached; `error` then says why.
  static std::unique_ptr<LogindRelay> Start(ControlHandler handler, std::string& error);

  // Stops the relay's thread and waits for it; a handler call in progress
  // finishes first, so the handler itself must not destroy the relay.
  ~LogindRelay();
  LogindRelay(const LogindRelay&) = delete;
  LogindRelay& operator=(const LogindRelay&) = delete;

  class Impl;
  struct Key {
   private:
    friend class LogindRelay;
    Key() = default;
  };
  LogindRelay(Key, std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pw::platform::service
