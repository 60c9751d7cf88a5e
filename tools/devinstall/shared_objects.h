// The named objects every account shares to use an installed scanner, made by root at install and at boot.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace pw::devinstall {

// The global names one scanner's users share: the low-level driver's device
// lock, the engine's access lock and the device-online event.
struct SharedObjectNames {
  std::string device_lock;
  std::string access_lock;
  std::string online_event;
};
// Empty names when the path is none the stack installs.
SharedObjectNames SharedObjectsOf(const std::string& device_path);

struct SharedObjectsResult {
  std::uint32_t error = 0;  // Windows error code of the first object that could not be made
  std::string message;
  std::vector<std::string> remade;  // what was found under a name in place of the object, and made anew
};

// Makes the scanner's shared objects, kept (they outlive every process), with
// the rights every account has to them: open, wait on and take the two locks,
// open and wait on the online event; every file root's alone to write. Already
// there, they stay as they are; what is not what this makes is made anew and
// told in `remade`. A shared folder this process may not make them in is named
// in the message, with what root runs.
// The online event is made set: where no service copy watches the scanner,
// whoever scans it finds it present and the driver's own open tells whether it
// answers; a service copy sets and resets it as the scanner comes and goes.
SharedObjectsResult MakeSharedObjects(const std::string& device_path);

// `pw5150-devinstall objects`: makes them for every installed scanner (run at
// every boot, after the state folders are made).
int MakeAllSharedObjects(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pw::devinstall
