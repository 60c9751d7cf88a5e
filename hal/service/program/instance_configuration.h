// The program-copy configuration: the copy's identity and what the device key says about its device.
#pragma once

#include <mutex>
#include <string>

#include "platform/com/hresult.h"
#include "program_copy.h"

namespace pw::hal::service {

struct InstanceConfiguration {
  ProgramCopy copy;
  std::u16string symbolic_name;
  std::u16string device_instance_id;
  std::u16string friendly_name;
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
