// The open and close codes: the device object's life between its handle's first and last call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lld/kel_base_lld.h"

namespace pw::lld {

// LLD_CC_OPEN_DEVICE: `strIn` the device path; the new handle goes to pOut.
std::uint32_t OpenDevice(const char16_t* strIn, void* pOut, std::size_t* pstOutBuffSize);
// LLD_CC_CLOSE_DEVICE on an object the caller holds in use; the object is gone afterwards.
std::uint32_t CloseDevice(CKELBaseLLD* device);

}  // namespace pw::lld
