// The count of this account's processes that have the engine library loaded, shared between them.
#pragma once

#include <cstdint>

namespace pw::engine {

// The library entry's two reasons.
void AttachProcess();  // adds one
void DetachProcess();  // subtracts one

// The count now: this process's account's processes that have the library
// loaded, this one always among them while attached (alone when the account
// keeps no shared count).
std::int32_t AttachCount();

}  // namespace pw::engine
