// The result document that every Control and Read call hands back.
#pragma once

#include <cstdint>
#include <string>

#include "lld/kel_base_lld.h"

namespace pw::lld {

// The builder of ResultXml: "<Result><ErrorCode>code</ErrorCode><Description>text</Description></Result>".
// The text: the driver's own code's text; else, with a device object, the
// device's text for the code; else "Unknown Error Code".
std::u16string GetLastError(CKELBaseLLD* device, std::uint32_t code);

}  // namespace pw::lld
