// The endorser's INQUIRY data as the engine keeps it for tags 16, 17, 22 and 23.
//
// Loading a scanner fills it through the transport's EndorserInquiry when the
// transport reports an endorser; it stays all zero otherwise (the USB transport
// has none).
#pragma once

#include <array>
#include <cstdint>

namespace pw::engine::tagged_data {

inline constexpr std::size_t kEndorserInquirySize = 96;
using EndorserInquiry = std::array<std::uint8_t, kEndorserInquirySize>;

EndorserInquiry& KeptEndorserInquiry();

}  // namespace pw::engine::tagged_data
