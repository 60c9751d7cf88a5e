// Shared mappings of object files that another account may cut short, guarded against SIGBUS.
#pragma once

#include <cstddef>

namespace pw::platform::sync {

// Maps the first page of `fd` shared. When the file is later truncated (any
// account that may write it can do that), a touch of the page would end the
// process with SIGBUS; instead the page turns into private zeros, so the object
// reads as broken in this process and nothing else happens. Null on failure
// (errno set).
void* MapGuarded(int fd, std::size_t length, bool writable);
void UnmapGuarded(void* address, std::size_t length);

}  // namespace pw::platform::sync
