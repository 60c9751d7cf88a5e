// The ten scanner coclasses of the HAL service, one per program copy.
#pragma once

#include <array>

#include "platform/com/guid.h"

namespace pw::hal {

inline constexpr const char16_t* kScannerModel = u"PW5150";

// KELHALPW5150_0 to KELHALPW5150_9, by index.
inline constexpr std::array<com::CLSID, 10> kScannerCoclasses = {
    com::GuidLiteral("{66AF9EA9-2B39-4E42-BC90-D414C75F743C}"),
    com::GuidLiteral("{D939AC5E-86F6-46AF-A91A-81425AD4F812}"),
    com::GuidLiteral("{6CB84923-12AC-4C1C-BA9C-40188D4CFA34}"),
    com::GuidLiteral("{D4CB0009-B6E6-46A8-8E8D-A3CB83A4F83A}"),
    com::GuidLiteral("{99814110-AC29-4061-9405-72EB4E9EF0B3}"),
    com::GuidLiteral("{4954062F-44BF-4099-A8A5-A3E72B6EA307}"),
    com::GuidLiteral("{EB378D11-9B3F-45CB-B127-AD9DBBD74B2B}"),
    com::GuidLiteral("{F61CA539-769C-40E8-A916-65AAC999C69C}"),
    com::GuidLiteral("{C6DAF00C-2E9F-4648-A4CD-7BCDE8D0C3D9}"),
    com::GuidLiteral("{EDA6FAAB-5D77-48DC-B96A-7110A8CFA29A}"),
};

}  // namespace pw::hal
