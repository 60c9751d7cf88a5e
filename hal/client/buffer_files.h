// Shared buffers crossing the bus as memory-file descriptors, on either side of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/com_ptr.h"
#include "vbuffer/vbuffer_interfaces.h"
#include "wire.h"

namespace pw::hal::bus {

// The buffer of that name in `space` as an attachment; nothing when there is none.
std::optional<WireBuffer> ExportBuffer(const std::u16string& name, std::uint64_t space);

// Files an attachment under its name in `space` (nothing to do when the name is
// already there). Refused with E_INVALIDARG when the memory file is not sealed,
// its size is not the one declared, or smaller than `minimum_size`. `keep`
// holds the buffer for as long as the caller needs the name to stay.
com::HRESULT ImportBuffer(const WireBuffer& buffer, std::uint64_t space, std::uint64_t minimum_size,
                          com::ComPtr<vbuffer::IVBuffer>& keep);

// One text value of an XML document (empty when absent).
std::u16string DocumentValue(const com::BSTR document, const char16_t* xpath);
std::int64_t DocumentNumber(const com::BSTR document, const char16_t* xpath);

}  // namespace pw::hal::bus
