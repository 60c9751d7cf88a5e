// CopyMetaToRasterBlock and its text-to-enum parsers: one read's metadata document into a descriptor.
#pragma once

#include <string_view>

#include "support/log/log_block.h"
#include "support/xml/msxml6_store_stl.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::hal {

// The enum values of the descriptor's text properties; -1 for an unknown text
// (Interleave: 2).
std::int32_t ParseCompression(std::u16string_view text);
std::int32_t ParsePixels(std::u16string_view text);
std::int32_t ParseInterleave(std::u16string_view text);
std::int32_t ParseLineOrder(std::u16string_view text);
std::int32_t ParsePixelOrder(std::u16string_view text);
std::int32_t ParsePixelGender(std::u16string_view text);
std::int32_t ParseBitOrder(std::u16string_view text);
std::int32_t ParseSide(std::u16string_view text);

// Fills `descriptor` from the metadata document in `store`; false (logged on
// `log`) when a required text element is missing. `duplex` receives whether
// the read's ScanMode is "Duplex".
bool CopyMetaToRasterBlock(support::LogBlock& log, support::MSXML6StoreSTL& store,
                           vbuffer::IRasterBlockDescriptor* descriptor, bool first_in_block, bool& duplex);

}  // namespace pw::hal
