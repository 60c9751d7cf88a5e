// The COM task allocator: blocks handed across an interface and freed by the receiver.
#pragma once

#include <cstddef>
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

// Any module of the process may free what another allocated (one C heap).
// CoTaskMemAlloc gives null without memory; CoTaskMemFree ignores null.
void* CoTaskMemAlloc(std::size_t size) noexcept;
void CoTaskMemFree(void* block) noexcept;

}  // namespace pw::platform::com
