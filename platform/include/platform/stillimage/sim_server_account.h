// What a client says when another account's simulator answers for an installed simulated scanner.
#pragma once

#include <string>
#include <string_view>

#include "platform/layer_namespaces.h"

namespace pw::platform::stillimage {

// A client uses the simulated scanner only when root's simulator or one of its
// own account serves it, under the scanner's own socket name; opening it
// otherwise answers ERROR_ACCESS_DENIED. For the installed device at `path`,
// this names the account whose simulator serves it, or the link (or other
// socket) that stands under the scanner's name, and what ends that; empty when
// the device is no simulated scanner, nothing serves it, or root or this
// account does.
std::string DescribeForeignSimulator(std::string_view path);

}  // namespace pw::platform::stillimage
