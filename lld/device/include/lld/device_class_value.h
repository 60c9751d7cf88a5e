// GetDeviceClassValue: a value of the still-image class instance that names a device path.
#pragma once

#include <string>
#include <string_view>

namespace pw::lld {

// The class key value `name` of the first instance whose SymbolicName equals
// `device_path` exactly (case-sensitive); empty when none.
std::u16string GetDeviceClassValue(std::u16string_view name, std::u16string_view device_path);

}  // namespace pw::lld
