// The program-copy configuration: the copy's identity and what the device key says about its device.
#pragma once

#include <string>

#include "guarded_text.h"
#include "platform/com/hresult.h"
#include "program_copy.h"

namespace pw::hal::service {

// Fixed once loaded, except the two names: the control handler lower-cases the
// device path on arrival and the service thread reads a missing friendly name
// again, while the device thread and the clients' calls read both.
struct InstanceConfiguration {
  ProgramCopy copy;
  GuardedText symbolic_name;
  std::u16string device_instance_id;
  GuardedText friendly_name;
  std::u16string firmware_updater;
};

// Fills `configuration` from the program file's path and the device key: 0,
// or -1 when the name yields no digit (nothing else is then read).
int LoadInstanceConfiguration(const std::u16string& module_path, InstanceConfiguration& configuration);

// The running program's own file, read through the process's link (so a hard
// link is named by its own name).
std::u16string OwnModulePath();

// One string value of the device key; E_FAIL (and `value` unchanged) when the
// key or the value cannot be read, and always for a copy without device key.
com::HRESULT ReadDeviceKeyString(const ProgramCopy& copy, const char16_t* name, std::u16string& value);
com::HRESULT WriteDeviceKeyString(const ProgramCopy& copy, const char16_t* name, const char16_t* text);

}  // namespace pw::hal::service
