// Why a scanner's access lock cannot be had, in words its host's user acts on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pw::engine {

// What keeps this process from the access lock `lock_name` after creating and
// opening it failed with `error` (the object layer's last error): the shared
// objects missing (and what root runs to make them), their folder refused, or
// the error itself.
std::string DescribeUnreachableAccessLock(std::string_view lock_name, std::uint32_t error);

// Writes that to the debug log at every failure and, once per process for each
// text, to the system log: without the lock the scanner reads as not attached
// (129/2019) or as a failed connection, and the status pair alone cannot say why.
void ReportUnreachableAccessLock(std::string_view lock_name, std::uint32_t error);

}  // namespace pw::engine
