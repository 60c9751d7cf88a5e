// The count of this account's processes that have the engine library loaded, shared between them.
#pragma once

#include <cstdint>

namespace pw::engine {

// The library entry's two reasons.
void AttachProcess();  // adds one
void DetachProcess();  // subtracts one

// The count now (0 when the shared count could not be opened).
std::int32_t AttachCount();

}  // namespace pw::engine
