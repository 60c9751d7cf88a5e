// The driver's own string table, read without the host.
#pragma once

#include <cstdint>
#include <string>

namespace pw::isis {

// String `number` of the module this code is linked into; `fallback` when it has none.
std::string OwnString(std::uint32_t number, const char* fallback = "");

}  // namespace pw::isis
